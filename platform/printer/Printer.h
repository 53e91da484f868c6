#pragma once

#include <QString>
#include <QStringList>

// Our stand-in for the classic global printer object: a list of printers
// (the system's print queues plus one that writes a PDF file), the chosen
// printer, orientation, document title, the document calls and a canvas.
// Failures raise PrinterError.

// Drawing surface of the open document. Coordinates are device units until
// SetMetricMapping() selects 0.1 mm units, in which y grows upward: callers
// pass negated y (200 below the top is -200). The point given to TextOut is
// the top-left corner of the text cell; text is never drawn mirrored.
class TCanvas {
public:
    virtual ~TCanvas() = default;

    virtual void SetMetricMapping() = 0;
    virtual void SetPenWidth(int width) = 0;          ///< logical units
    virtual void SetFontHeight(int cellHeight) = 0;   ///< cell height, logical units
    virtual void SetFontName(const QString& face) = 0;
    virtual void SetFontSizePoints(int points) = 0;
    virtual void SetFontPlain() = 0;                  ///< no bold, italic, underline
    virtual void SetBrushClear(bool clear) = 0;       ///< clear: no background, shapes unfilled
    virtual void Rectangle(int x1, int y1, int x2, int y2) = 0;
    virtual void MoveTo(int x, int y) = 0;
    virtual void LineTo(int x, int y) = 0;
    virtual void TextOut(int x, int y, const QString& text) = 0;
    virtual int TextWidth(const QString& text) = 0;   ///< logical units
    virtual int PixelsPerInchX() const = 0;
    virtual int PixelsPerInchY() const = 0;
};

class TPrinter {
public:
    enum class Orientation { Portrait, Landscape };

    TPrinter();
    virtual ~TPrinter();
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;

    // Names of the installed printers: the system's queues, then ours that
    // writes a PDF file.
    virtual QStringList Printers() const;
    // The chosen printer; reading it picks the system default (or the PDF
    // printer when the system has none) when none is chosen yet.
    virtual int PrinterIndex();
    // -1 selects the default. Refused while a document is open.
    virtual void SetPrinterIndex(int index);

    virtual void SetOrientation(Orientation orientation); ///< refused while a document is open
    virtual void SetTitle(const QString& title);
    virtual QString Title() const;

    virtual void BeginDoc();
    virtual void NewPage();
    virtual void EndDoc();
    virtual bool Printing() const;

    // The canvas of the open document.
    virtual TCanvas& Canvas();

    // The PDF file the last document went to, empty when it went to a queue.
    virtual QString LastOutputFile() const;

private:
    struct Impl;
    Impl* impl_;
};

// The global printer object.
TPrinter* Printer();
// Installs printer as the global one (taking ownership) and returns the
// previous one, which the caller now owns.
TPrinter* SetPrinter(TPrinter* printer);
