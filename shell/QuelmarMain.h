#pragma once

#include <QMainWindow>
#include <QString>
#include <array>

#include "platform/AppContext.h"
#include "platform/MainFrame.h"

class QMdiArea;
class QMdiSubWindow;
class QToolButton;
class TForm;
class TPanel;

// Sizes the frame derives from the screen and from its button bar, in pixels,
// rounded half to even.

// Width of each of the five bar buttons: a fifth of the bar.
int ComputeButtonWidth(int barWidth);
// Cell height of the bar buttons' font: the bar width / 42.
int ComputeButtonFontHeight(int barWidth);

// The frame's optional icon, looked up in the working directory.
inline constexpr const char* FrameIconFile = "Quelmar.ICO";

// The main frame: a maximised window whose client area holds the child
// windows, with a bar of five buttons across its top that show the working
// windows. It tells the program which of its child forms is active, and
// closing it ends the program.
class TForm1 : public QMainWindow, public MainFrameInfo {
    Q_OBJECT
public:
    TForm1(QWidget* parent, AppContext& context);
    ~TForm1() override;

    // What the other windows read of the frame.
    int FrameWidth() const override;
    int FrameHeight() const override;
    int RowHeight() const override;
    QString SpeedButton2Caption() const override;
    QMdiArea* ClientArea() const override;

    // Puts form into a new child window of the client area and returns it.
    QMdiSubWindow* AddChildForm(QWidget* form);

    // The sizes computed by the last frame set-up (0 where it stopped early).
    int ButtonWidth() const { return buttonWidth_; }
    int ButtonFontHeight() const { return buttonFontHeight_; }

    void FormCreate();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();

    TPanel* Panel1 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QToolButton* SpeedButton4 = nullptr;
    QToolButton* SpeedButton5 = nullptr;
    QMdiArea* MdiArea = nullptr;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildDesign();
    void LayoutButtons();
    void MdiChildActivated(QMdiSubWindow* window);
    std::array<QToolButton*, 5> Buttons() const;

    AppContext& context_; ///< the frame registers itself here
    int rowHeight_ = 0;
    int buttonWidth_ = 0;
    int buttonFontHeight_ = 0;
};

extern TForm1* Form1;

// The platform's show: visible, in front, active. A child form of the frame
// is brought back from its minimised state first, maximised as designed.
void ShowForm(QWidget* form);
