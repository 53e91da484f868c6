#include "platform/MainFrame.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

#include "common/Rounding.h"
#include "platform/AppContext.h"

MainFrameInfo* MainFrame()
{
    return App().frame;
}

int ComputeRowHeight(int screenHeight)
{
    return RoundHalfEven(screenHeight * 0.0625 - 1.5);
}

QPoint CentredOnFrame(const QSize& windowSize)
{
    QSize frameSize;
    if (const MainFrameInfo* frame = MainFrame()) {
        frameSize = QSize(frame->FrameWidth(), frame->FrameHeight());
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        frameSize = screen->geometry().size();
    }
    QPoint corner(RoundHalfEven(0.5 * frameSize.width() - 0.5 * windowSize.width()),
                  RoundHalfEven(0.5 * frameSize.height() - 0.5 * windowSize.height()));
    // A frame smaller than the window (a small screen, or a frame that has
    // not reached its full size yet) would put the title bar above or left
    // of the screen, out of the user's reach.
    QPoint least(0, 0);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        least = screen->availableGeometry().topLeft();
    corner.setX(std::max(corner.x(), least.x()));
    corner.setY(std::max(corner.y(), least.y()));
    return corner;
}
