#pragma once

#include <QFont>
#include <QPointF>

#include "platform/printer/Canvas.h"

class QPainter;
class QPaintDevice;

// TCanvas over an active QPainter on any device (a printer, a PDF writer, an
// image). The painter's own transform stays the identity: logical
// coordinates are mapped to device pixels here, so that text can be placed
// by its cell corner and always drawn upright.
class TPainterCanvas : public TCanvas {
public:
    // painter must be active; it is not owned and must outlive the canvas.
    explicit TPainterCanvas(QPainter& painter);

    // The canvas face used until SetFontName chooses another.
    static QString DefaultFace();

    void SetMetricMapping() override;
    void SetPenWidth(int width) override;
    void SetFontHeight(int cellHeight) override;
    void SetFontName(const QString& face) override;
    void SetFontSizePoints(int points) override;
    void SetFontPlain() override;
    void SetBrushClear(bool clear) override;
    void Rectangle(int x1, int y1, int x2, int y2) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void TextOut(int x, int y, const QString& text) override;
    int TextWidth(const QString& text) override;
    int PixelsPerInchX() const override;
    int PixelsPerInchY() const override;

    // Device pixels per logical unit, horizontally and vertically.
    double ScaleX() const;
    double ScaleY() const;
    // A logical point in device pixels.
    QPointF ToDevice(int x, int y) const;

private:
    void ApplyPen();
    void ApplyFont();

    QPainter& painter_;
    QPaintDevice* device_;
    bool metric_ = false;
    int penWidth_ = 1;
    bool brushClear_ = false;
    QFont font_;
    // The font size is kept as given (cell height in logical units, or
    // points) and turned into device pixels when applied, so that a later
    // change of the mapping mode is honoured.
    enum class SizeBy { CellHeight, Points } sizeBy_ = SizeBy::Points;
    int cellHeight_ = 0;
    int points_ = 10;
    int penX_ = 0;
    int penY_ = 0;
};
