/*
 * Paints a bevelled, captioned rectangle and turns a left press and release on it into a click.
 * Setters store a value and ask for a repaint; paintEvent then works from the outside in, each
 * frame helper returning the rectangle left for the next step. FrameWidth and ClientRect compute
 * the same inset without painting, so a change to the frames must be made in both places.
 */
#include "platform/Panel.h"

#include "platform/Colors.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <utility>

namespace {

// Draws a one-pixel frame just inside rect and returns the rectangle within.
QRect DrawFrame(QPainter& painter, const QRect& rect, const QColor& topLeft, const QColor& bottomRight)
{
    if (rect.width() <= 0 || rect.height() <= 0) {
        return rect;
    }
    const int left = rect.left();
    const int top = rect.top();
    // QRect's right() and bottom() are the last pixels inside, so a 10 by 10 rectangle at 0 has
    // its right edge at 9 and leaves 8 by 8 within.
    const int right = rect.right();
    const int bottom = rect.bottom();
    painter.fillRect(QRect(left, top, rect.width(), 1), topLeft);
    painter.fillRect(QRect(left, top, 1, rect.height()), topLeft);
    // Drawn after the top and left lines, these two take the shared corners at bottom left and top
    // right.
    painter.fillRect(QRect(left, bottom, rect.width(), 1), bottomRight);
    painter.fillRect(QRect(right, top, 1, rect.height()), bottomRight);
    return rect.adjusted(1, 1, -1, -1);
}

QRect DrawBevel(QPainter& painter, const QRect& rect, TPanel::Bevel bevel)
{
    switch (bevel) {
    case TPanel::Bevel::Raised:
        return DrawFrame(painter, rect, TPanel::HighlightColor(), TPanel::ShadowColor());
    case TPanel::Bevel::Lowered:
        return DrawFrame(painter, rect, TPanel::ShadowColor(), TPanel::HighlightColor());
    case TPanel::Bevel::None:
        break;
    }
    // No bevel uses no pixel, so the next one starts at the same edge.
    return rect;
}

} // namespace

TPanel::TPanel(QWidget* parent)
    : QWidget(parent)
{
    // Every pixel is painted here; nothing of the parent shows through.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QString());
}

QString TPanel::Caption() const
{
    return caption_;
}

void TPanel::SetCaption(const QString& caption)
{
    if (caption == caption_) {
        return;
    }
    caption_ = caption;
    setAccessibleName(caption_);
    update();
}

void TPanel::SetBevelOuter(Bevel bevel)
{
    bevelOuter_ = bevel;
    update();
}

void TPanel::SetBevelInner(Bevel bevel)
{
    bevelInner_ = bevel;
    update();
}

void TPanel::SetSingleBorder(bool on)
{
    singleBorder_ = on;
    update();
}

TPanel::Bevel TPanel::BevelOuter() const
{
    return bevelOuter_;
}

TPanel::Bevel TPanel::BevelInner() const
{
    return bevelInner_;
}

bool TPanel::SingleBorder() const
{
    return singleBorder_;
}

void TPanel::SetColor(const QColor& background)
{
    color_ = background;
    update();
}

QColor TPanel::Color() const
{
    if (color_.isValid()) {
        return color_;
    }
    // Looked up on each call, so a new system palette shows at the next paint. The Active group
    // keeps the face the same in an inactive window.
    return QApplication::palette().color(QPalette::Active, QPalette::Button);
}

void TPanel::SetFontColor(const QColor& color)
{
    fontColor_ = color;
    update();
}

QColor TPanel::FontColor() const
{
    return fontColor_;
}

void TPanel::SetCaptionAlignment(Qt::Alignment alignment)
{
    alignment_ = alignment;
    update();
}

Qt::Alignment TPanel::CaptionAlignment() const
{
    return alignment_;
}

void TPanel::SetHint(const QString& hint)
{
    hint_ = hint;
    setToolTip(hint);
    setAccessibleDescription(hint);
}

QString TPanel::Hint() const
{
    return hint_;
}

int TPanel::FrameWidth() const
{
    // With the border on and the default bevels this is 2, so a 100 by 40 panel has a client
    // rectangle of 96 by 36 at (2,2).
    return (singleBorder_ ? 1 : 0) + (bevelOuter_ != Bevel::None ? 1 : 0) + (bevelInner_ != Bevel::None ? 1 : 0);
}

QRect TPanel::ClientRect() const
{
    const int margin = FrameWidth();
    return rect().adjusted(margin, margin, -margin, -margin);
}

QColor TPanel::HighlightColor()
{
    return ClassicColor::White;
}

QColor TPanel::ShadowColor()
{
    return ClassicColor::Gray;
}

QColor TPanel::BorderColor()
{
    return ClassicColor::Black;
}

void TPanel::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    // Bevels are whole pixels; only the caption is smoothed.
    painter.setRenderHint(QPainter::Antialiasing, false);

    QRect inside = rect();
    if (singleBorder_) {
        inside = DrawFrame(painter, inside, BorderColor(), BorderColor());
    }
    inside = DrawBevel(painter, inside, bevelOuter_);
    inside = DrawBevel(painter, inside, bevelInner_);
    // Frames may use up a tiny panel: a width of 1 becomes -1 after one frame.
    if (inside.width() <= 0 || inside.height() <= 0) {
        return;
    }
    painter.fillRect(inside, Color());

    if (!caption_.isEmpty()) {
        // The clip keeps a long caption off the bevels.
        painter.setClipRect(inside);
        painter.setFont(font());
        painter.setPen(fontColor_);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        Qt::Alignment alignment = alignment_;
        // Qt puts text at the top when no vertical flag is given, so AlignLeft alone is completed
        // to left and vertically centred.
        if ((alignment & Qt::AlignVertical_Mask) == 0) {
            alignment |= Qt::AlignVCenter;
        }
        painter.drawText(inside, static_cast<int>(alignment) | Qt::TextSingleLine, caption_);
    }
}

void TPanel::mousePressEvent(QMouseEvent* event)
{
    // Accepting the press makes this panel the receiver of the release.
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void TPanel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // The flag is cleared wherever the button is released, and before clicked runs its slots.
        // Dragging off the panel before releasing thus cancels the click.
        const bool wasPressed = std::exchange(pressed_, false);
        event->accept();
        // QWidget passes a double click on to mousePressEvent, so it emits clicked twice.
        if (wasPressed && rect().contains(event->position().toPoint())) {
            emit clicked();
        }
        return;
    }
    QWidget::mouseReleaseEvent(event);
}
