#pragma once

#include <QPageLayout>
#include <QString>
#include <memory>

#include "platform/printer/Canvas.h"

// Where a PDF document's bytes go.
enum class PdfTarget {
    // A new file at the path, all or nothing: the bytes go to a hidden
    // ".NAME.part-XXXXXX" beside it, which takes the name only when every
    // byte is on the disk; a document that fails or is abandoned leaves no
    // file of either name. An existing file at the path is replaced.
    NewFile,
    // The path is an existing file of the caller's (its own temporary file,
    // which it puts in place or removes): the document fills it.
    CallersFile,
};

// A PDF document of A4 pages with 5 mm margins at 1200 dpi, drawn through a
// TPainterCanvas, written with every write checked: a short write is
// retried, and the first failure (a full disk, a file size limit) is kept,
// stops the document and is reported with its cause. Needs a
// QGuiApplication (for the fonts); no print support.
//
// Failures raise PrinterError whose text is the cause alone ("File too
// large"), so that callers name the file in their own words.
class TPdfDocument : public TPageDocument {
public:
    // Opens the document at path and begins its first page.
    TPdfDocument(const QString& path, PdfTarget target, const QString& title,
                 QPageLayout::Orientation orientation = QPageLayout::Portrait);
    // A document not finished is abandoned (see PdfTarget).
    ~TPdfDocument() override;
    TPdfDocument(const TPdfDocument&) = delete;
    TPdfDocument& operator=(const TPdfDocument&) = delete;

    // Ends the current page (its bytes are written then, so a failed write
    // shows here) and begins the next.
    void NewPage() override;
    TCanvas& Canvas() override;

    // Ends the document, syncs the file to the disk and closes it (and for a
    // NewFile gives it its name). The document is closed either way; on a
    // failure it is abandoned. Once only.
    void Finish();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
