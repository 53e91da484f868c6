#include "platform/printer/PdfDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QMarginsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "common/Errors.h"
#include "platform/printer/PainterCanvas.h"

namespace {

// Unprintable border of our PDF pages, as a typical office printer has one.
constexpr double kPdfMarginMm = 5.0;
constexpr int kPdfDpi = 1200;

[[noreturn]] void Fail(const QString& cause)
{
    throw PrinterError(cause.toStdString());
}

// The file under a PDF writer. Every write is checked (a short write is
// retried, so a full disk shows as such) and the first failure is kept;
// Commit syncs and closes the file, and for a new file renames it into place.
class CheckedPdfFile : public QIODevice {
public:
    CheckedPdfFile(QString path, PdfTarget target)
        : path_(std::move(path))
        , target_(target)
    {
    }
    ~CheckedPdfFile() override { Discard(); }
    CheckedPdfFile(const CheckedPdfFile&) = delete;
    CheckedPdfFile& operator=(const CheckedPdfFile&) = delete;

    // Creates (or for the caller's file opens) the file to write; false with
    // Failure() set when it cannot be.
    bool Open()
    {
        if (target_ == PdfTarget::NewFile) {
            // Hidden, so that the user sees no second file during the job.
            const QFileInfo final(path_);
            QByteArray pattern =
                QFile::encodeName(final.absoluteDir().filePath(QLatin1Char('.') + final.fileName())) + ".part-XXXXXX";
            fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
            if (fd_ >= 0) {
                ::fchmod(fd_, 0644);
                tempPath_ = pattern;
            }
        } else {
            fd_ = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        }
        if (fd_ < 0) {
            Record(errno);
            return false;
        }
        return open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

    // Why writing failed, empty while every write succeeded.
    QString Failure() const { return failure_; }

    // Syncs and closes the file and gives a new file its name; returns the
    // cause of a failure (a new file is then gone), empty on success.
    QString Commit()
    {
        if (fd_ >= 0 && failure_.isEmpty() && ::fsync(fd_) != 0)
            Record(errno);
        CloseFd();
        if (failure_.isEmpty() && target_ == PdfTarget::NewFile
            && ::rename(tempPath_.constData(), QFile::encodeName(path_).constData()) != 0)
            Record(errno);
        if (!failure_.isEmpty()) {
            Discard();
            return failure_;
        }
        tempPath_.clear();
        return {};
    }

    // Closes the file; a new file's temporary is removed, the caller's file
    // is left to the caller.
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

    QString path_;
    PdfTarget target_;
    QByteArray tempPath_; ///< a new file's temporary name while it is written
    int fd_ = -1;
    QString failure_;
};

} // namespace

// Destroyed in reverse order: canvas, painter, writer, then the file.
struct TPdfDocument::Impl {
    Impl(const QString& path, PdfTarget target)
        : file(path, target)
    {
    }

    CheckedPdfFile file;
    std::unique_ptr<QPdfWriter> writer;
    std::unique_ptr<QPainter> painter;
    std::unique_ptr<TPainterCanvas> canvas;

    // Ends the painter and lets go of the writer; whether the writer ended
    // the document.
    bool Close()
    {
        canvas.reset();
        const bool painted = painter->end();
        painter.reset();
        writer.reset();
        return painted;
    }
};

TPdfDocument::TPdfDocument(const QString& path, PdfTarget target, const QString& title,
                           QPageLayout::Orientation orientation)
    : impl_(std::make_unique<Impl>(path, target))
{
    if (!impl_->file.Open())
        Fail(impl_->file.Failure());
    impl_->writer = std::make_unique<QPdfWriter>(&impl_->file);
    impl_->writer->setResolution(kPdfDpi);
    impl_->writer->setPageSize(QPageSize(QPageSize::A4));
    impl_->writer->setPageMargins(QMarginsF(kPdfMarginMm, kPdfMarginMm, kPdfMarginMm, kPdfMarginMm),
                                  QPageLayout::Millimeter);
    impl_->writer->setPageOrientation(orientation);
    impl_->writer->setTitle(title);
    impl_->painter = std::make_unique<QPainter>();
    if (!impl_->painter->begin(impl_->writer.get())) {
        const QString cause = impl_->file.Failure();
        Fail(cause.isEmpty() ? QStringLiteral("the PDF writer did not start the document") : cause);
    }
    impl_->canvas = std::make_unique<TPainterCanvas>(*impl_->painter);
}

TPdfDocument::~TPdfDocument()
{
    if (impl_->painter != nullptr)
        impl_->Close();
    impl_->file.Discard();
}

void TPdfDocument::NewPage()
{
    if (impl_->painter == nullptr)
        Fail(QStringLiteral("the document is finished"));
    const bool started = impl_->writer->newPage();
    // The page just ended has been written out: a full disk shows here.
    const QString cause = impl_->file.Failure();
    if (!cause.isEmpty())
        Fail(cause);
    if (!started)
        Fail(QStringLiteral("the PDF writer did not start a new page"));
}

TCanvas& TPdfDocument::Canvas()
{
    if (impl_->canvas == nullptr)
        Fail(QStringLiteral("the document is finished"));
    return *impl_->canvas;
}

void TPdfDocument::Finish()
{
    if (impl_->painter == nullptr)
        Fail(QStringLiteral("the document is finished"));
    const bool painted = impl_->Close();
    QString cause = impl_->file.Failure();
    if (cause.isEmpty() && !painted)
        cause = QStringLiteral("the PDF writer did not finish the document");
    if (cause.isEmpty())
        cause = impl_->file.Commit();
    if (!cause.isEmpty()) {
        impl_->file.Discard();
        Fail(cause);
    }
}
