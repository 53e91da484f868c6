#include "platform/MainFrame.h"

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
