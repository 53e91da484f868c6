#pragma once

#include <QString>
#include <array>
#include <string>
#include <vector>

#include "azel/WindowClock.h"
#include "platform/AppContext.h"
#include "platform/Form.h"
#include "platform/MinimiseOnClose.h"

class AzElMenu;
class QLineEdit;
class QTimer;
class TMaskEdit;
class TPanel;

// The AZ/EL window: the live display of where the Moon and the Sun stand for
// two stations, following its clock every second. Fifteen rows of panels:
// the top bar with date, title and time; for each station its place, the
// Moon's and the Sun's azimuth and elevation, the observer-Moon distance and
// the Moon-Sun spacing; then the hour angles, declinations, the Moon's
// semi-diameter and its distance from the Earth's centre.
//
// The window works on the ephemeris state of its application context
// (Context().ephemeris), which the table printer and the planner share: the
// stations and the clock values there are its own. The stations are kept in the station file
// in the working directory, read at every activation and written at every
// deactivation and close.
class TForm2 : public TForm {
    Q_OBJECT
public:
    TForm2(QWidget* parent, AppContext& context);
    ~TForm2() override;

    void FormActivate() override;
    void FormDeactivate() override;
    // Values that did not reach the station file (a failed save) are saved
    // now; raises when that fails again.
    void FormCloseQuery() override;

    // Takes the station entries and writes the station file. A failure is
    // shown in the error box; the values in memory then stay in force at the
    // next activation instead of the older file's, until a save succeeds.
    // A station file that could not be read completely is not written until
    // the user has entered every value it did not give.
    void SaveStations();
    // As SaveStations, but a failure raises the error instead of showing it
    // (FormDeactivate: the caller decides, e.g. the frame cancels its close).
    void StoreStations();

    // The update cycle: every value for the last clock reading and the two
    // stations, into its panel.
    void UpdatePositions();
    // Fixed captions, station captions and the widths of all panels.
    void LayoutPanels();
    // Hides the six entry fields without taking anything.
    void HideEntries();
    // The four station entry texts into the four station values, then their
    // captions. Raises ConversionError naming a bad text (the values before it
    // are stored).
    void ApplyStationEntries();
    // The station file into the station values, or the defaults without one.
    // A value the file does not give in a readable form takes its default;
    // returns what the user is to be told about that (empty when the file
    // was read completely). Reads nothing while values in memory have not
    // reached the file.
    std::string LoadStations();

    // The title shown while the window follows the UTC clock, and while it
    // runs on a date and time set by hand.
    static const QString LiveTitle;
    static const QString SetTimeTitle;
    // Added to the title while the precise model fills the panels.
    static const QString PreciseTitleMark;

    // Panels, in the rows top to bottom; Panel1 to Panel15 are the rows.
    TPanel *Panel1, *Panel2, *Panel3, *Panel4, *Panel5, *Panel6, *Panel7, *Panel8, *Panel9,
        *Panel10, *Panel11, *Panel12, *Panel13, *Panel14, *Panel15;
    TPanel *Panel16, *Panel17, *Panel18, *Panel19, *Panel20;
    TPanel *Panel21, *Panel22, *Panel23, *Panel24, *Panel25;
    TPanel *Panel26, *Panel27, *Panel28, *Panel29, *Panel30;
    TPanel *Panel31, *Panel32, *Panel33, *Panel34, *Panel35;
    TPanel *Panel36, *Panel37, *Panel38, *Panel72, *Panel73;
    TPanel *Panel39, *Panel40, *Panel41, *Panel42, *Panel43;
    TPanel *Panel44, *Panel45, *Panel46, *Panel47, *Panel48;
    TPanel *Panel49, *Panel50, *Panel51, *Panel52, *Panel53;
    TPanel *Panel54, *Panel55, *Panel56, *Panel74, *Panel75;
    TPanel *Panel57, *Panel58, *Panel59, *Panel60, *Panel61;
    TPanel *Panel62, *Panel63, *Panel64, *Panel65, *Panel66;
    TPanel *Panel67, *Panel68, *Panel69, *Panel70, *Panel71;

    QLineEdit *Edit1, *Edit2, *Edit3, *Edit4; ///< station entries
    TMaskEdit* MaskEdit1;                     ///< date entry, dd.mm.yyyy
    TMaskEdit* MaskEdit2;                     ///< time entry, hh:mm:ss
    QTimer* Timer1;                           ///< the one-second clock tick
    AzElMenu* ContextMenu = nullptr;          ///< right mouse button: the model and further entries

    // Handlers.
    void Timer1Timer();
    void Panel16Click();
    void Panel17Click();
    void Panel18Click();
    void Panel19Click();
    void Panel20Click();
    void Panel22Click();
    void Panel24Click();
    void Panel40Click();
    void Panel42Click();
    void Panel21Click();
    void Panel23Click();
    void Panel39Click();
    void Panel41Click();
    void Panel2Click();
    void Panel7Click();
    void Panel12Click();
    void FormClose();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    enum class Kind;
    enum class Side { Left, Right, Fill };
    struct Cell {
        TPanel* panel;
        Kind kind;
        Side side;
        int width; ///< px, set by LayoutPanels; Fill cells take what is left
    };
    struct Row {
        TPanel* panel;
        std::vector<Cell> cells;
    };
    struct EntryPanel {
        QLineEdit* entry;
        TPanel* panel;
    };

    TPanel* MakePanel(QWidget* parent, const char* name, Kind kind, const QString& caption);
    void BuildPanels();
    void BuildEntries();
    void ConnectHandlers();
    // Places the rows and their panels from the widths and the row height.
    void ArrangePanels();

    // Steps 1 to 5 of a clock tick: one reading into ClockDate and ClockTime
    // and the date and time panels.
    void ReadClock();
    void ShowTitle();
    // Takes the date and time entries, the date first or the time first, and
    // sets the window's clock from them.
    void TakeDateAndTime(bool dateFirst);
    void OpenStationEntry(std::size_t index);
    void TakeStationEntries();
    void ShowStationCaptions();

    std::vector<Row> rows_;
    std::vector<EntryPanel> entryPanels_;
    std::array<QLineEdit*, 4> stationEntries_{};
    std::array<TPanel*, 4> stationPanels_{};
    int rowHeight_ = 0;

    WindowClock clock_;
    bool dateEdited_ = false; ///< MaskEdit1 typed into since it was filled or taken
    bool timeEdited_ = false; ///< MaskEdit2 likewise
    bool unsaved_ = false; ///< the station values in memory have not reached the file
    std::array<bool, 4> known_{true, true, true, true}; ///< each station value came from the file or the user
    std::array<bool, 4> entered_{}; ///< the user opened that station entry since the last load
    bool userApplied_ = false; ///< a station value of the user's has not been saved yet
    /// Inside the frame the close box belongs to the child window around us:
    /// it saves and minimises.
    MinimiseOnClose minimiseOnClose_{this, [this] { FormClose(); }};
};

// The program's AZ/EL window, created once at start-up.
extern TForm2* Form2;
