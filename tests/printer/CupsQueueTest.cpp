// A short table printed through a real print queue: the queue of the private
// scheduler that scripts/with-cups runs (a PDF queue, that scheduler's
// default) is found in the printer list, chosen by default, and the PDF it
// writes holds the pages we drew. Without such a queue the test skips: it
// never prints on the machine's own printers.
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

#include "PdfTools.h"
#include "ephemeris/Ephemeris.h"
#include "platform/AppContext.h"
#include "platform/printer/Printer.h"
#include "print/TablePage.h"

namespace {

// The newest PDF in dir that pdfinfo can read, waiting up to timeoutMs for
// the queue to finish the job.
QString WaitForPdf(const QString& dir, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        const QFileInfoList files =
            QDir(dir).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time);
        if (!files.isEmpty() && ReadPdfInfo(files.first().absoluteFilePath()).Ok)
            return files.first().absoluteFilePath();
        QThread::msleep(250);
    }
    return {};
}

TEST(CupsQueueTest, ShortTablePrintsThroughTheDefaultQueue)
{
    const QString queue = qEnvironmentVariable("QUELMAR_CUPS_QUEUE");
    const QString outDir = qEnvironmentVariable("QUELMAR_CUPS_OUTDIR");
    if (queue.isEmpty() || outDir.isEmpty() || qEnvironmentVariable("CUPS_SERVER").isEmpty())
        GTEST_SKIP() << "no private print queue was set up: run it as "
                        "scripts/with-cups bash -c 'cd build && ctest -L cups'";
    ASSERT_TRUE(QDir(outDir).entryList({QStringLiteral("*.pdf")}, QDir::Files).isEmpty());

    TPrinter printer;
    const QStringList names = printer.Printers();
    const int index = names.indexOf(queue);
    ASSERT_GE(index, 0) << "queue not listed: " << names.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(printer.PrinterIndex(), index) << "the system default is the first choice";

    printer.SetTitle(QStringLiteral("EME queue check"));
    printer.SetOrientation(TPrinter::Orientation::Portrait);
    printer.BeginDoc();
    for (int page = 1; page <= 2; ++page) {
        if (page > 1)
            printer.NewPage();
        TCanvas& canvas = printer.Canvas();
        PrintPageHeader(canvas, EphemerisState{});
        canvas.SetPenWidth(2);
        canvas.SetFontHeight(42);
        for (int line = 0; line < 5; ++line) {
            const int top = TableAreaTop + line * TableLineHeight;
            canvas.TextOut(130, -(top + 10), QStringLiteral("%1:00").arg(line + 10 * (page - 1), 2, 10, QLatin1Char('0')));
            canvas.MoveTo(100, -(top + TableLineHeight));
            canvas.LineTo(1950, -(top + TableLineHeight));
        }
    }
    printer.EndDoc();
    EXPECT_TRUE(printer.LastOutputFile().isEmpty()) << "a queue, not our PDF file";

    const QString pdf = WaitForPdf(outDir, 90000);
    ASSERT_FALSE(pdf.isEmpty()) << "the queue wrote no PDF into " << outDir.toStdString();
    const PdfInfo info = ReadPdfInfo(pdf);
    ASSERT_TRUE(info.Ok) << info.Error.toStdString();
    EXPECT_EQ(info.Pages, 2);
    EXPECT_GT(info.HeightPt, info.WidthPt) << "portrait";
}

} // namespace
