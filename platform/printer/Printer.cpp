#include "platform/printer/Printer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "common/Errors.h"
#include "platform/AppContext.h"
#include "platform/Clock.h"
#include "platform/printer/PainterCanvas.h"

namespace {

// The base of the PDF file's name when the document has no title.
const QString kUntitledBase = QStringLiteral("EME-Table");

// Unprintable border of our PDF pages, as a typical office printer has one.
constexpr double kPdfMarginMm = 5.0;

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

// The PDF file of a job, written under a temporary name beside its final one
// and renamed only when every byte is on disk. Every write is checked (a
// short write is retried, so a full disk shows as such), the first failure
// is kept and reported, and the temporary file is removed on any failure.
class CheckedPdfFile : public QIODevice {
public:
    explicit CheckedPdfFile(QString finalPath)
        : finalPath_(std::move(finalPath))
    {
    }
    ~CheckedPdfFile() override { Discard(); }

    // Creates the temporary file; false with Failure() set when it cannot be.
    bool Create()
    {
        // Hidden, so that the user sees no second file during the job.
        const QFileInfo target(finalPath_);
        QByteArray pattern =
            QFile::encodeName(target.absoluteDir().filePath(QLatin1Char('.') + target.fileName())) + ".part-XXXXXX";
        fd_ = ::mkstemp(pattern.data());
        if (fd_ < 0) {
            Record(errno);
            return false;
        }
        ::fchmod(fd_, 0644);
        tempPath_ = pattern;
        return open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

    // Why writing failed, empty while every write succeeded.
    QString Failure() const { return failure_; }

    // Syncs and closes the file and gives it its final name; returns the
    // cause of a failure (the temporary file is then gone), empty on success.
    QString Commit()
    {
        if (fd_ >= 0 && failure_.isEmpty() && ::fsync(fd_) != 0)
            Record(errno);
        CloseFd();
        if (failure_.isEmpty() && ::rename(tempPath_.constData(), QFile::encodeName(finalPath_).constData()) != 0)
            Record(errno);
        if (!failure_.isEmpty()) {
            Discard();
            return failure_;
        }
        tempPath_.clear();
        return {};
    }

    // Closes and removes the temporary file.
    void Discard()
    {
        CloseFd();
        if (!tempPath_.isEmpty())
            ::unlink(tempPath_.constData());
        tempPath_.clear();
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override
    {
        if (fd_ < 0 || !failure_.isEmpty())
            return -1;
        qint64 done = 0;
        while (done < length) {
            const ssize_t n = ::write(fd_, data + done, static_cast<size_t>(length - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                Record(n < 0 ? errno : ENOSPC);
                return -1;
            }
            done += n;
        }
        return done;
    }

private:
    void Record(int error)
    {
        if (failure_.isEmpty())
            failure_ = QString::fromLocal8Bit(std::strerror(error));
    }
    void CloseFd()
    {
        if (isOpen())
            QIODevice::close();
        if (fd_ < 0)
            return;
        if (::close(fd_) != 0)
            Record(errno);
        fd_ = -1;
    }

    QString finalPath_;
    QByteArray tempPath_;
    int fd_ = -1;
    QString failure_;
};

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
    // Destroyed in reverse order: canvas, painter, device, then the file.
    std::unique_ptr<CheckedPdfFile> pdfFile;
    std::unique_ptr<QPagedPaintDevice> device;
    std::unique_ptr<QPainter> painter;
    std::unique_ptr<TPainterCanvas> canvas;

    bool Open() const { return painter != nullptr; }

    // Why the PDF file could not be written so far, empty while all is well.
    QString PdfWriteError() const
    {
        return pdfFile == nullptr ? QString() : pdfFile->Failure();
    }

    // Ends the open document: the painter, then (for a PDF) the file, which
    // takes its name only when every byte was written. Returns the cause of
    // a failure, empty on success; the document is closed either way, and a
    // PDF that failed leaves neither its temporary nor its reserved file.
    QString Finish()
    {
        const bool painted = painter->end();
        canvas.reset();
        painter.reset();
        device.reset();
        if (pdfFile == nullptr)
            return painted ? QString() : QStringLiteral("the printer did not accept the end of the document");
        QString cause = PdfWriteError();
        if (cause.isEmpty() && !painted)
            cause = QStringLiteral("the PDF writer did not finish the document");
        if (cause.isEmpty())
            cause = pdfFile->Commit();
        if (!cause.isEmpty()) {
            pdfFile->Discard();
            QFile::remove(lastOutputFile);
        }
        pdfFile.reset();
        return cause;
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

    std::unique_ptr<QPagedPaintDevice> device;
    std::unique_ptr<CheckedPdfFile> pdfFile;
    QString outputFile;
    const QPageLayout::Orientation orientation =
        impl_->orientation == Orientation::Portrait ? QPageLayout::Portrait : QPageLayout::Landscape;
    if (name == PdfPrinterName()) {
        outputFile = ReserveOutputFile(impl_->title);
        pdfFile = std::make_unique<CheckedPdfFile>(outputFile);
        if (!pdfFile->Create()) {
            const QString cause = pdfFile->Failure();
            pdfFile.reset();
            QFile::remove(outputFile);
            Fail(QStringLiteral("Cannot write the PDF file %1: %2").arg(outputFile, cause));
        }
        auto writer = std::make_unique<QPdfWriter>(pdfFile.get());
        writer->setResolution(1200);
        writer->setPageSize(QPageSize(QPageSize::A4));
        writer->setPageMargins(QMarginsF(kPdfMarginMm, kPdfMarginMm, kPdfMarginMm, kPdfMarginMm),
                               QPageLayout::Millimeter);
        writer->setPageOrientation(orientation);
        writer->setTitle(impl_->title);
        device = std::move(writer);
    } else {
        const QPrinterInfo info = QPrinterInfo::printerInfo(name);
        if (info.isNull())
            Fail(QStringLiteral("The printer \"%1\" is not available").arg(name));
        auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        printer->setPageOrientation(orientation);
        printer->setDocName(impl_->title);
        device = std::move(printer);
    }

    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(device.get())) {
        if (!outputFile.isEmpty()) {
            device.reset();
            pdfFile.reset();
            QFile::remove(outputFile);
        }
        Fail(outputFile.isEmpty() ? QStringLiteral("Cannot start printing on \"%1\"").arg(name)
                                  : QStringLiteral("Cannot write the PDF file %1").arg(outputFile));
    }
    impl_->canvas = std::make_unique<TPainterCanvas>(*painter);
    impl_->pdfFile = std::move(pdfFile);
    impl_->device = std::move(device);
    impl_->painter = std::move(painter);
    impl_->lastOutputFile = outputFile;
}

void TPrinter::NewPage()
{
    if (!Printing())
        Fail(QStringLiteral("No document is being printed"));
    const bool started = impl_->device->newPage();
    // The page just ended has been written out: a full disk shows here.
    const QString cause = impl_->PdfWriteError();
    if (!cause.isEmpty())
        Fail(QStringLiteral("Cannot write the PDF file %1: %2").arg(impl_->lastOutputFile, cause));
    if (!started)
        Fail(QStringLiteral("Cannot start a new page on \"%1\"").arg(impl_->chosenName));
}

void TPrinter::EndDoc()
{
    if (!Printing())
        Fail(QStringLiteral("No document is being printed"));
    const bool pdf = impl_->pdfFile != nullptr;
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
    return *impl_->canvas;
}

QString TPrinter::LastOutputFile() const
{
    return impl_->lastOutputFile;
}

std::unique_ptr<TPrinter> SetPrinter(std::unique_ptr<TPrinter> printer)
{
    return std::exchange(App().printer, std::move(printer));
}
