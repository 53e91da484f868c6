#pragma once

#include <QString>
#include <QStringList>
#include <memory>

// Our stand-in for the classic global printer object: a list of printers
// (the system's print queues plus one that writes a PDF file), the chosen
// printer, orientation, document title, the document calls and a canvas.
// Failures raise PrinterError.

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

class TPrinter {
public:
    enum class Orientation { Portrait, Landscape };

    TPrinter();
    // Ends a document still open, so that its pages are not lost.
    virtual ~TPrinter();
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;

    // The name of our printer that writes a PDF file into the working
    // directory; always the last entry of Printers().
    static QString PdfPrinterName();

    // Names of the installed printers: the system's queues, then ours that
    // writes a PDF file.
    virtual QStringList Printers() const;
    // The chosen printer; reading it picks the system default (or the PDF
    // printer when the system has none) when none is chosen yet. PrinterError
    // when the chosen queue has disappeared from the system.
    virtual int PrinterIndex();
    // -1 selects the default. Refused while a document is open, and for an
    // index outside Printers().
    virtual void SetPrinterIndex(int index);

    virtual void SetOrientation(Orientation orientation); ///< refused while a document is open
    virtual Orientation PrinterOrientation() const;
    virtual void SetTitle(const QString& title);
    virtual QString Title() const;

    // Opens a document on the chosen printer. On the PDF printer the file is
    // "<title or EME-Table> yyyy-MM-dd HH-mm-ss.pdf" in the working directory
    // (local time of the job from the installed Clock), with " (2)", " (3)"
    // ... added rather than overwriting a file; A4. PrinterError when a
    // document is already open, the file cannot be created or the device
    // refuses to start.
    virtual void BeginDoc();
    virtual void NewPage();  ///< PrinterError without an open document
    virtual void EndDoc();   ///< PrinterError without an open document
    virtual bool Printing() const;

    // The canvas of the open document; PrinterError when none is open.
    virtual TCanvas& Canvas();

    // The PDF file (absolute path) of the last document begun, empty when it
    // went to a queue or none was begun yet.
    virtual QString LastOutputFile() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Installs printer as the global one of the current application context
// and returns the previous one (null when none was made yet).
std::unique_ptr<TPrinter> SetPrinter(std::unique_ptr<TPrinter> printer);
