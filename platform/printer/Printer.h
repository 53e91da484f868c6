#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "platform/printer/Canvas.h"

// Our stand-in for the classic global printer object: a list of printers
// (the system's print queues plus one that writes a PDF file), the chosen
// printer, orientation, document title, the document calls and a canvas.
// Failures raise PrinterError.

class TPrinter : public TPageDocument {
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
    void NewPage() override; ///< PrinterError without an open document
    virtual void EndDoc();   ///< PrinterError without an open document
    virtual bool Printing() const;

    // The canvas of the open document; PrinterError when none is open.
    TCanvas& Canvas() override;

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
