#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "platform/AppContext.h"
#include "platform/Form.h"
#include "print/TablePage.h"

class QAction;
class QLabel;
class QPushButton;
class QTimer;
class TMaskEdit;
class TPanel;

// The print-table window: starting date, UTC time, duration and step are
// entered; Start prints the table of Moon positions on the printer of the
// window's application context, one row per timer tick, while the window
// shows the row being printed. Closing the window only hides it; a running
// job goes on.
class TForm7 : public TForm {
    Q_OBJECT
public:
    TForm7(QWidget* parent, AppContext& context);
    ~TForm7() override;

    void FormCreate();
    void SpeedButton1Click(); ///< "Start Print-Out"
    void SpeedButton2Click(); ///< "Enter New Value"
    void Timer1Timer();       ///< one row of the running job
    void ChoosePrinter();     ///< "Choose printer…" of the context menu: the printer choice dialog

    // The tip of "Start Print-Out": the printer the table goes to and the
    // series it is computed with.
    QString PrinterTip() const;

    // The page layout on the context's printer: the header with the
    // context's stations, and a row of this window's job.
    void PrintPageHeader();
    void PrintTableRow(const TableRow& row);

    const TableJobState& JobState() const { return Job; }
    bool JobRunning() const;

    // Caption cells.
    TPanel* Panel5;
    TPanel* Panel6;
    TPanel* Panel7;
    TPanel* Panel8;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label7;
    QLabel* Label8;
    // Value cells: display labels under the entry fields.
    TPanel* Panel1;
    TPanel* Panel2;
    TPanel* Panel3;
    TPanel* Panel4;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    TMaskEdit* MaskEdit1; ///< starting date
    TMaskEdit* MaskEdit2; ///< starting time, UTC
    TMaskEdit* MaskEdit3; ///< duration, hours
    TMaskEdit* MaskEdit4; ///< step, minutes
    // Button bar.
    TPanel* Panel9;
    QPushButton* SpeedButton1;
    QPushButton* SpeedButton2;
    QTimer* Timer1;
    QAction* ChoosePrinterAction; ///< context menu entry "Choose printer…"

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowEntryFields(bool visible);
    void SetDefaultEntries();
    void EndJob();
    void UpdatePrinterTip();

    TableJobState Job;
    std::optional<TableJob> Table; ///< the rows of the running or last job
};

extern TForm7* Form7;

// Where the window tells the user which file a finished job went to (the
// PDF printer): the context's printNoticeReporter. Empty: a message box that
// does not wait for an answer; tests set a recorder.
using PrintNoticeReporter = NoticeReporter;
