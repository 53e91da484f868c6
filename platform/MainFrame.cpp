#include "platform/MainFrame.h"

#include <QGuiApplication>
#include <QScreen>

#include "common/Rounding.h"

namespace {
MainFrameInfo* registeredFrame = nullptr;
}

MainFrameInfo* MainFrame()
{
    return registeredFrame;
}

void SetMainFrame(MainFrameInfo* frame)
{
    registeredFrame = frame;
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
    return {RoundHalfEven(0.5 * frameSize.width() - 0.5 * windowSize.width()),
            RoundHalfEven(0.5 * frameSize.height() - 0.5 * windowSize.height())};
}
