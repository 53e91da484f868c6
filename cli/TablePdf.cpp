// The table as PDF pages: the print window's page drawing on a PDF device
// at a path of our choosing. Qt's GUI module only; no window is opened.

#include "cli/TablePdf.h"

#include "cli/CliError.h"
#include "common/Errors.h"
#include "platform/printer/PainterCanvas.h"
#include "platform/printer/Printer.h"
#include "print/TablePage.h"

#include <QGuiApplication>
#include <QMarginsF>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// The same A4 page and margins as the print window's PDF printer.
constexpr double PdfMarginMm = 5.0;

// A printer whose one document is a PDF file at a given path.
class PdfFilePrinter : public TPrinter {
public:
    explicit PdfFilePrinter(const std::string& path) : path_(QString::fromStdString(path)) {}

    void BeginDoc() override
    {
        device_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        device_->setOutputFormat(QPrinter::PdfFormat);
        device_->setPageSize(QPageSize(QPageSize::A4));
        device_->setPageMargins(QMarginsF(PdfMarginMm, PdfMarginMm, PdfMarginMm, PdfMarginMm), QPageLayout::Millimeter);
        device_->setPageOrientation(QPageLayout::Portrait);
        device_->setDocName(QStringLiteral("EME-Table"));
        device_->setOutputFileName(path_);
        painter_ = std::make_unique<QPainter>();
        if (!painter_->begin(device_.get())) {
            throw WorkError("--output: cannot write the PDF file " + path_.toStdString());
        }
        canvas_ = std::make_unique<TPainterCanvas>(*painter_);
    }
    void NewPage() override
    {
        if (!device_->newPage()) {
            throw WorkError("--output: cannot start a new page of the PDF file");
        }
    }
    void EndDoc() override
    {
        canvas_.reset();
        const bool finished = painter_->end();
        painter_.reset();
        device_.reset();
        if (!finished) {
            throw WorkError("--output: the PDF file could not be finished");
        }
    }
    bool Printing() const override { return painter_ != nullptr; }
    TCanvas& Canvas() override { return *canvas_; }
    QString LastOutputFile() const override { return path_; }

private:
    QString path_;
    std::unique_ptr<QPrinter> device_;
    std::unique_ptr<QPainter> painter_;
    std::unique_ptr<TPainterCanvas> canvas_;
};

// Fonts and the PDF device need a GUI application object; the command line
// makes one for the offscreen platform, so no display is needed.
void EnsureGuiApplication()
{
    if (QCoreApplication::instance() != nullptr) {
        return;
    }
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
    // Qt's own notes (a missing runtime directory and the like) are not the
    // command's messages; its stderr carries only those.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg) {
            std::fprintf(stderr, "quelmar-cli: %s\n", message.toLocal8Bit().constData());
        }
    });
    static int argc = 1;
    static char name[] = "quelmar-cli";
    static char* argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);
}

} // namespace

bool TablePdfAvailable()
{
    return true;
}

void WriteTablePdf(const TableJobRequest& request, const std::string& path)
try {
    EnsureGuiApplication();
    PdfFilePrinter printer(path);
    printer.BeginDoc();
    try {
        // The first page's header shows the job's stations.
        EphemerisState stations;
        stations.Latitude1 = request.Latitude1;
        stations.Longitude1 = request.Longitude1;
        stations.Latitude2 = request.Latitude2;
        stations.Longitude2 = request.Longitude2;
        PrintPageHeader(printer.Canvas(), stations);
        TableJob job(request);
        while (const std::optional<TableRow> row = job.Next()) {
            PrintTableRow(printer, *row);
        }
    } catch (...) {
        // The first failure is the one to report.
        try {
            printer.EndDoc();
        } catch (const std::exception&) {
        }
        throw;
    }
    printer.EndDoc();
} catch (const PrinterError& error) {
    throw WorkError(std::string("--output: ") + error.what());
}
