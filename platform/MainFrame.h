#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

class QMdiArea;

// What the main frame offers the other windows. The frame implements it and
// registers itself; tests register a stand-in.
class MainFrameInfo {
public:
    virtual ~MainFrameInfo() = default;
    virtual int FrameWidth() const = 0;      ///< current width of the frame window, px
    virtual int FrameHeight() const = 0;     ///< current height of the frame window, px
    virtual int RowHeight() const = 0;       ///< button bar and AZ/EL row height, px
    virtual QString SpeedButton2Caption() const = 0;
    virtual QMdiArea* ClientArea() const = 0; ///< where child windows live; may be null in tests
};

// The frame registered in the current application context (its frame
// field), or nullptr before one exists.
MainFrameInfo* MainFrame();

// Height of the frame's button bar and of every AZ/EL row for a screen of
// screenHeight pixels: screen height / 16 - 1.5, rounded half to even.
int ComputeRowHeight(int screenHeight);

// Top-left corner that centres a window of windowSize on the frame, rounded
// half to even; without a frame, on the primary screen (the frame's place).
// Never above or left of the primary screen's available area, so the title
// bar stays within reach when the window is larger than the frame.
QPoint CentredOnFrame(const QSize& windowSize);
