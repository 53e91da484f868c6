/*
 * Draws on a QPainter in logical units, converting each coordinate to device pixels itself. Pen
 * width, font size and pen position are kept as logical values, so the pen and font are applied
 * anew whenever they or the mapping change.
 */
#include "platform/printer/PainterCanvas.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QRectF>
#include <algorithm>
#include <cmath>

#include "platform/Fonts.h"

namespace {

// 0.1 mm per logical unit in the metric mapping: 254 units to the inch.
constexpr double kUnitsPerInch = 254.0;

} // namespace

TPainterCanvas::TPainterCanvas(QPainter& painter)
    : painter_(painter)
    , device_(painter.device())
    , font_(DefaultFace())
{
    painter_.setRenderHint(QPainter::Antialiasing, false);
    // A transform left in the painter would act on top of the conversion in ToDevice.
    painter_.setWorldTransform(QTransform());
    ApplyFont();
    ApplyPen();
}

QString TPainterCanvas::DefaultFace()
{
    return QStringLiteral("Arial");
}

double TPainterCanvas::ScaleX() const
{
    // At 1200 dpi this is 1200 / 254, about 4.72 pixels per 0.1 mm.
    return metric_ ? device_->logicalDpiX() / kUnitsPerInch : 1.0;
}

double TPainterCanvas::ScaleY() const
{
    return metric_ ? device_->logicalDpiY() / kUnitsPerInch : 1.0;
}

QPointF TPainterCanvas::ToDevice(int x, int y) const
{
    // In the metric mapping y grows upward; the device's grows downward.
    return metric_ ? QPointF(x * ScaleX(), -y * ScaleY()) : QPointF(x, y);
}

void TPainterCanvas::SetMetricMapping()
{
    metric_ = true;
    // The scales have just changed, and pen and font still have their old device size.
    ApplyPen();
    ApplyFont();
}

void TPainterCanvas::SetPenWidth(int width)
{
    penWidth_ = std::max(0, width);
    ApplyPen();
}

void TPainterCanvas::SetFontHeight(int cellHeight)
{
    sizeBy_ = SizeBy::CellHeight;
    // The sign is dropped, so -40 and 40 give the same font.
    cellHeight_ = std::abs(cellHeight);
    ApplyFont();
}

void TPainterCanvas::SetFontName(const QString& face)
{
    font_.setFamily(face);
    ApplyFont();
}

void TPainterCanvas::SetFontSizePoints(int points)
{
    sizeBy_ = SizeBy::Points;
    points_ = std::max(1, points);
    ApplyFont();
}

void TPainterCanvas::SetFontPlain()
{
    font_.setBold(false);
    font_.setItalic(false);
    font_.setUnderline(false);
    font_.setStrikeOut(false);
    ApplyFont();
}

void TPainterCanvas::SetBrushClear(bool clear)
{
    brushClear_ = clear;
}

void TPainterCanvas::ApplyPen()
{
    // Width 0 is the thinnest line the device can draw.
    const double width = penWidth_ == 0 ? 0.0 : penWidth_ * (ScaleX() + ScaleY()) / 2.0;
    QPen pen(Qt::black, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter_.setPen(pen);
}

void TPainterCanvas::ApplyFont()
{
    if (sizeBy_ == SizeBy::CellHeight) {
        // At least one pixel, because QFont takes no pixel size of zero.
        const double target = std::max(1.0, cellHeight_ * ScaleY());
        font_.setPixelSize(PixelSizeForCellHeight(font_, target, device_));
    } else {
        font_.setPointSize(points_);
    }
    painter_.setFont(font_);
}

void TPainterCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    // Corners may come in any order, and the y flip can swap them; normalized() makes width and
    // height positive.
    const QRectF rect = QRectF(ToDevice(x1, y1), ToDevice(x2, y2)).normalized();
    painter_.setBrush(brushClear_ ? QBrush(Qt::NoBrush) : QBrush(Qt::white));
    painter_.drawRect(rect);
    painter_.setBrush(Qt::NoBrush);
}

void TPainterCanvas::MoveTo(int x, int y)
{
    penX_ = x;
    penY_ = y;
}

void TPainterCanvas::LineTo(int x, int y)
{
    painter_.drawLine(ToDevice(penX_, penY_), ToDevice(x, y));
    penX_ = x;
    penY_ = y;
}

void TPainterCanvas::TextOut(int x, int y, const QString& text)
{
    const QFontMetricsF metrics(font_, device_);
    const QPointF corner = ToDevice(x, y);
    // The white cell goes first, as it would cover the text.
    if (!brushClear_) {
        const QRectF cell(corner, QSizeF(metrics.horizontalAdvance(text), metrics.height()));
        painter_.fillRect(cell, Qt::white);
    }
    // Qt places text by its baseline, so the ascent is added to the top of the cell.
    painter_.drawText(QPointF(corner.x(), corner.y() + metrics.ascent()), text);
    MoveTo(x + TextWidth(text), y);
}

int TPainterCanvas::TextWidth(const QString& text)
{
    // Metrics are taken for the output device, whose resolution may differ from the screen's.
    const QFontMetricsF metrics(font_, device_);
    // Rounded to whole logical units: 472 pixels at 1200 dpi are 99.9, returned as 100.
    return static_cast<int>(std::lround(metrics.horizontalAdvance(text) / ScaleX()));
}

int TPainterCanvas::PixelsPerInchX() const
{
    return device_->logicalDpiX();
}

int TPainterCanvas::PixelsPerInchY() const
{
    return device_->logicalDpiY();
}
