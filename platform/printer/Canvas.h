#pragma once

#include <QString>

// Drawing surface of the open document. Coordinates are device units until
// SetMetricMapping() selects 0.1 mm units, in which y grows upward: callers
// pass negated y (200 below the top is -200). The origin is the top-left
// corner of the printable area. The point given to TextOut is the top-left
// corner of the text cell; text is never drawn mirrored.
//
// Defaults: pen width 1, solid black; brush solid white (rectangles are
// filled white and text is written on a white cell); font the canvas face
// ("Arial") at 10 points.
class TCanvas {
public:
    virtual ~TCanvas() = default;

    virtual void SetMetricMapping() = 0;
    virtual void SetPenWidth(int width) = 0;          ///< logical units; 0 is one device pixel
    virtual void SetFontHeight(int cellHeight) = 0;   ///< cell height, logical units
    virtual void SetFontName(const QString& face) = 0;
    virtual void SetFontSizePoints(int points) = 0;
    virtual void SetFontPlain() = 0;                  ///< no bold, italic, underline
    virtual void SetBrushClear(bool clear) = 0;       ///< clear: no background, shapes unfilled
    virtual void Rectangle(int x1, int y1, int x2, int y2) = 0;
    virtual void MoveTo(int x, int y) = 0;
    virtual void LineTo(int x, int y) = 0;            ///< draws from the pen position, then moves it
    virtual void TextOut(int x, int y, const QString& text) = 0; ///< moves the pen position to the text's end
    virtual int TextWidth(const QString& text) = 0;   ///< logical units, current font
    virtual int PixelsPerInchX() const = 0;
    virtual int PixelsPerInchY() const = 0;
};

// An open document as page drawing sees it: the canvas of its current page
// and the step to the next page. Both the printer (any queue, or its PDF
// file) and a PDF document at a path of the caller's choosing are one.
class TPageDocument {
public:
    virtual ~TPageDocument() = default;

    virtual void NewPage() = 0;        ///< PrinterError when the page cannot be started
    virtual TCanvas& Canvas() = 0;     ///< PrinterError when there is nothing to draw on
};
