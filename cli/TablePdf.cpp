// The table as PDF pages: the print window's page drawing on the checked PDF
// document, into the output's temporary file. Qt's GUI module only; no
// window is opened.

#include "cli/TablePdf.h"

#include "cli/CliError.h"
#include "common/Errors.h"
#include "platform/printer/PdfDocument.h"
#include "print/TablePage.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

namespace {

// Fonts and the PDF device need a GUI application object; the command line
// makes one for the offscreen platform.
void EnsureGuiApplication()
{
    if (QCoreApplication::instance() != nullptr) {
        return;
    }
    // Never a display: the command runs the same on a headless computer.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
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

void WriteTablePdf(const TableJobRequest& request, const std::string& path, const std::string& shownPath)
try {
    EnsureGuiApplication();
    TPdfDocument document(QString::fromStdString(path), PdfTarget::CallersFile, QStringLiteral("EME-Table"));
    // The first page's header shows the job's stations.
    EphemerisState stations;
    stations.Latitude1 = request.Latitude1;
    stations.Longitude1 = request.Longitude1;
    stations.Latitude2 = request.Latitude2;
    stations.Longitude2 = request.Longitude2;
    PrintPageHeader(document.Canvas(), stations);
    TableJob job(request);
    while (const std::optional<TableRow> row = job.Next()) {
        PrintTableRow(document, *row);
    }
    document.Finish();
} catch (const PrinterError& error) {
    throw WorkError("--output: cannot write " + shownPath + ": " + error.what());
}
