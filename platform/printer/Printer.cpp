#include "platform/printer/Printer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <memory>
#include <utility>

#include "common/Errors.h"
#include "platform/AppContext.h"
#include "platform/Clock.h"
#include "platform/printer/PainterCanvas.h"
#include "platform/printer/PdfDocument.h"

namespace {

// The base of the PDF file's name when the document has no title.
const QString kUntitledBase = QStringLiteral("EME-Table");

[[noreturn]] void Fail(const QString& message)
{
    throw PrinterError(message.toStdString());
}

// A title made safe to stand in a file name.
QString FileNameBase(const QString& title)
{
    QString base = title.trimmed();
    for (QChar& c : base) {
        if (c.unicode() < 32 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    }
    return base.isEmpty() ? kUntitledBase : base;
}

// Creates a new empty file for the job in the working directory and returns
// its absolute path. Creating it at once reserves the name and reports a
// directory that cannot be written to before any page is drawn.
QString ReserveOutputFile(const QString& title)
{
    const QString stamp = CurrentClock().LocalNow().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    const QString base = FileNameBase(title) + QLatin1Char(' ') + stamp;
    // Without a working directory (it was removed) a relative name would
    // land in the file system's root.
    const QString workingDir = QDir::currentPath();
    if (workingDir.isEmpty())
        Fail(QStringLiteral("Cannot create the PDF file: the working directory is not available"));
    const QDir dir(workingDir);
    for (int n = 1; n <= 9999; ++n) {
        const QString name = n == 1 ? base + QStringLiteral(".pdf")
                                    : QStringLiteral("%1 (%2).pdf").arg(base).arg(n);
        const QString path = dir.absoluteFilePath(name);
        if (QFileInfo::exists(path))
            continue;
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return path;
        if (QFileInfo::exists(path))
            continue; // taken between the test and the open
        Fail(QStringLiteral("Cannot create the PDF file %1: %2").arg(path, file.errorString()));
    }
    Fail(QStringLiteral("Cannot create the PDF file %1.pdf: too many files of that name").arg(dir.absoluteFilePath(base)));
}

} // namespace

struct TPrinter::Impl {
    bool chosen = false;  // a printer was chosen or the default was read
    QString chosenName;
    Orientation orientation = Orientation::Portrait;
    QString title;
    QString lastOutputFile;
    // A PDF document is written to a temporary file beside the reserved
    // name and takes that name only once complete, so a failed or
    // interrupted job never leaves a broken file under the table's name.
    std::unique_ptr<TPdfDocument> pdf;
    // A document on a system queue. Destroyed in reverse order: canvas,
    // painter, device.
    std::unique_ptr<QPrinter> device;
    std::unique_ptr<QPainter> painter;
    std::unique_ptr<TPainterCanvas> canvas;

    bool Open() const { return pdf != nullptr || painter != nullptr; }

    // Ends the open document. Returns the cause of a failure, empty on
    // success; the document is closed either way, and a PDF that failed
    // leaves neither its temporary nor its reserved file.
    QString Finish()
    {
        if (pdf != nullptr) {
            QString cause;
            try {
                pdf->Finish();
            } catch (const PrinterError& error) {
                cause = QString::fromStdString(error.what());
            }
            pdf.reset();
            if (!cause.isEmpty())
                QFile::remove(lastOutputFile);
            return cause;
        }
        const bool painted = painter->end();
        canvas.reset();
        painter.reset();
        device.reset();
        return painted ? QString() : QStringLiteral("the printer did not accept the end of the document");
    }
};

TPrinter::TPrinter()
    : impl_(std::make_unique<Impl>())
{
}

TPrinter::~TPrinter()
{
    if (impl_->Open())
        impl_->Finish();
}

QString TPrinter::PdfPrinterName()
{
    return QStringLiteral("PDF file");
}

QStringList TPrinter::Printers() const
{
    QStringList names = QPrinterInfo::availablePrinterNames();
    names.removeAll(PdfPrinterName());
    names.append(PdfPrinterName());
    return names;
}

int TPrinter::PrinterIndex()
{
    const QStringList names = Printers();
    if (impl_->chosen) {
        const int index = names.indexOf(impl_->chosenName);
        if (index < 0)
            Fail(QStringLiteral("The printer \"%1\" is no longer installed").arg(impl_->chosenName));
        return index;
    }
    if (names.isEmpty())
        Fail(QStringLiteral("There is no printer installed"));
    int index = names.indexOf(QPrinterInfo::defaultPrinterName());
    if (index < 0 || QPrinterInfo::defaultPrinterName().isEmpty())
        index = names.indexOf(PdfPrinterName());
    if (index < 0)
        Fail(QStringLiteral("There is no default printer"));
    impl_->chosen = true;
    impl_->chosenName = names.at(index);
    return index;
}

void TPrinter::SetPrinterIndex(int index)
{
    if (Printing())
        Fail(QStringLiteral("Cannot change the printer while a document is being printed"));
    if (index == -1) {
        impl_->chosen = false;
        impl_->chosenName.clear();
        return;
    }
    const QStringList names = Printers();
    if (index < 0 || index >= names.size())
        Fail(QStringLiteral("Printer index %1 out of range (%2 printers)").arg(index).arg(names.size()));
    impl_->chosen = true;
    impl_->chosenName = names.at(index);
}

void TPrinter::SetOrientation(Orientation orientation)
{
    if (Printing())
        Fail(QStringLiteral("Cannot change the orientation while a document is being printed"));
    impl_->orientation = orientation;
}

TPrinter::Orientation TPrinter::PrinterOrientation() const
{
    return impl_->orientation;
}

void TPrinter::SetTitle(const QString& title)
{
    impl_->title = title;
}

QString TPrinter::Title() const
{
    return impl_->title;
}

void TPrinter::BeginDoc()
{
    if (Printing())
        Fail(QStringLiteral("A document is already being printed"));
    const QString name = Printers().at(PrinterIndex());
    const QPageLayout::Orientation orientation =
        impl_->orientation == Orientation::Portrait ? QPageLayout::Portrait : QPageLayout::Landscape;

    if (name == PdfPrinterName()) {
        const QString outputFile = ReserveOutputFile(impl_->title);
        try {
            impl_->pdf = std::make_unique<TPdfDocument>(outputFile, PdfTarget::NewFile, impl_->title, orientation);
        } catch (const PrinterError& error) {
            QFile::remove(outputFile);
            Fail(QStringLiteral("Cannot write the PDF file %1: %2").arg(outputFile, QString::fromStdString(error.what())));
        }
        impl_->lastOutputFile = outputFile;
        return;
    }

    const QPrinterInfo info = QPrinterInfo::printerInfo(name);
    if (info.isNull())
        Fail(QStringLiteral("The printer \"%1\" is not available").arg(name));
    auto device = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    device->setPageOrientation(orientation);
    device->setDocName(impl_->title);
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(device.get()))
        Fail(QStringLiteral("Cannot start printing on \"%1\"").arg(name));
    impl_->canvas = std::make_unique<TPainterCanvas>(*painter);
    impl_->device = std::move(device);
    impl_->painter = std::move(painter);
    impl_->lastOutputFile.clear();
}

void TPrinter::NewPage()
{
    if (!Printing())
        Fail(QStringLiteral("No document is being printed"));
    if (impl_->pdf != nullptr) {
        try {
            impl_->pdf->NewPage();
        } catch (const PrinterError& error) {
            Fail(QStringLiteral("Cannot write the PDF file %1: %2")
                     .arg(impl_->lastOutputFile, QString::fromStdString(error.what())));
        }
        return;
    }
    if (!impl_->device->newPage())
        Fail(QStringLiteral("Cannot start a new page on \"%1\"").arg(impl_->chosenName));
}

void TPrinter::EndDoc()
{
    if (!Printing())
        Fail(QStringLiteral("No document is being printed"));
    const bool pdf = impl_->pdf != nullptr;
    const QString cause = impl_->Finish();
    if (cause.isEmpty())
        return;
    if (pdf)
        Fail(QStringLiteral("Cannot write the PDF file %1: %2. No file was left under that name.")
                 .arg(impl_->lastOutputFile, cause));
    Fail(QStringLiteral("The document could not be finished on \"%1\"").arg(impl_->chosenName));
}

bool TPrinter::Printing() const
{
    return impl_->Open();
}

TCanvas& TPrinter::Canvas()
{
    if (!Printing())
        Fail(QStringLiteral("No document is being printed: there is nothing to draw on"));
    return impl_->pdf != nullptr ? impl_->pdf->Canvas() : *impl_->canvas;
}

QString TPrinter::LastOutputFile() const
{
    return impl_->lastOutputFile;
}

std::unique_ptr<TPrinter> SetPrinter(std::unique_ptr<TPrinter> printer)
{
    return std::exchange(App().printer, std::move(printer));
}
