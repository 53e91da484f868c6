#pragma once

// The frame as the windows see it, with every reading settable. The defaults
// are a 1024 x 768 frame on a 768-pixel screen.

#include <QMdiArea>
#include <QString>

#include "platform/MainFrame.h"

class FakeFrame : public MainFrameInfo {
public:
    int FrameWidth() const override { return width; }
    int FrameHeight() const override { return height; }
    int RowHeight() const override { return rowHeight; }
    QString SpeedButton2Caption() const override { return caption; }
    QMdiArea* ClientArea() const override { return clientArea; }

    int width = 1024;
    int height = 768;
    int rowHeight = 46;
    QString caption = QStringLiteral("S/N Calculator");
    QMdiArea* clientArea = nullptr;
};
