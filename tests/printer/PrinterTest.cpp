// The printer object on our PDF printer: its list, its choice, its document
// calls, the files it writes and the errors it raises. Every file goes to a
// temporary working directory; the job time comes from a fake clock.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "PdfTools.h"
#include "common/Errors.h"
#include "platform/Clock.h"
#include "platform/printer/Printer.h"
#include "FakeClock.h"
#include "FileSizeLimit.h"
#include "ScopedAppState.h"

namespace {

// Darker than mid-grey counts as dark, so the pale fringe of a smoothed edge does not. The point
// must lie inside the image.
bool Dark(const QImage& image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 128;
}

// Any dark pixel within radius of (x, y).
bool DarkNear(const QImage& image, int x, int y, int radius)
{
    // Scans a square of side 2 * radius + 1: radius 1 looks at 9 pixels. The whole square must lie
    // inside the image.
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (Dark(image, x + dx, y + dy))
                return true;
    return false;
}

class PdfPrinterTest : public ::testing::Test {
protected:
    // The working directory is changed before a printer exists, because the PDF files go to the
    // current directory. The fake clock is in place before the first job, so the file names below
    // can be written out in full.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        clock.SetLocal(QDateTime(QDate(2026, 12, 16), QTime(14, 3, 22)));
        saved.Context().clock = &clock;
        printer = std::make_unique<TPrinter>();
        // Our PDF printer, whatever queues the machine has.
        printer->SetPrinterIndex(printer->Printers().indexOf(TPrinter::PdfPrinterName()));
    }

    void TearDown() override
    {
        // A document that a failed test left open is finished here, while the temporary directory
        // and the fake clock still exist.
        printer.reset();
    }

    QString InDir(const QString& name) const { return QDir(dir.path()).absoluteFilePath(name); }

    ScopedAppState saved;
    QTemporaryDir dir;
    FakeClock clock;
    std::unique_ptr<TPrinter> printer;
};

// Expected values are worked out from QPrinterInfo, so the test holds on a machine with queues and
// on one without.
TEST(PrinterListTest, OurPdfPrinterComesLastAndIsTheDefaultWithoutASystemDefault)
{
    TPrinter printer;
    const QStringList names = printer.Printers();
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names.last(), TPrinter::PdfPrinterName());
    EXPECT_EQ(names.count(TPrinter::PdfPrinterName()), 1);
    EXPECT_EQ(names.mid(0, names.size() - 1), QPrinterInfo::availablePrinterNames());

    const QString systemDefault = QPrinterInfo::defaultPrinterName();
    // With two queues and no system default the list has three names, and the expected index is 2,
    // our own printer.
    const int expected = systemDefault.isEmpty() ? names.size() - 1 : names.indexOf(systemDefault);
    EXPECT_EQ(printer.PrinterIndex(), expected);
    // -1 asks for the default again. It is stored as the real index, so PrinterIndex() does not
    // give -1 back.
    printer.SetPrinterIndex(-1);
    EXPECT_EQ(printer.PrinterIndex(), expected);
}

// The rows depend on their order: the files of earlier jobs stay in the directory, and that is
// what forces the (2) and (3) on the jobs of the same second.
TEST_F(PdfPrinterTest, FileIsNamedAfterTitleAndJobTimeAndNeverOverwritten)
{
    struct Job {
        const char* name;
        QString title;
        QDateTime time;
        QString expectedFile;
    };
    const QDateTime first(QDate(2026, 12, 16), QTime(14, 3, 22));
    // An empty or blank title falls back to "EME-Table". In "Moon: 50/-10" the colon and the slash
    // each become "_", while blanks and the minus sign stay, which gives "Moon_ 50_-10".
    const Job jobs[] = {
        {"first job", QString(), first, QStringLiteral("EME-Table 2026-12-16 14-03-22.pdf")},
        {"same second", QString(), first, QStringLiteral("EME-Table 2026-12-16 14-03-22 (2).pdf")},
        {"same second again", QString(), first, QStringLiteral("EME-Table 2026-12-16 14-03-22 (3).pdf")},
        {"title with path characters", QStringLiteral("Moon: 50/-10"), first,
         QStringLiteral("Moon_ 50_-10 2026-12-16 14-03-22.pdf")},
        {"blank title", QStringLiteral("   "), QDateTime(QDate(2027, 1, 2), QTime(9, 5, 7)),
         QStringLiteral("EME-Table 2027-01-02 09-05-07.pdf")},
    };
    for (const Job& job : jobs) {
        SCOPED_TRACE(job.name);
        clock.SetLocal(job.time);
        printer->SetTitle(job.title);
        printer->BeginDoc();
        printer->Canvas().TextOut(100, 100, QStringLiteral("x"));
        printer->EndDoc();
        EXPECT_EQ(printer->LastOutputFile(), InDir(job.expectedFile));
        const PdfInfo info = ReadPdfInfo(InDir(job.expectedFile));
        ASSERT_TRUE(info.Ok) << info.Error.toStdString();
        EXPECT_EQ(info.Pages, 1);
    }
    // Five jobs, five files: a job that replaced an earlier file would lower the count, and a
    // visible leftover would raise it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 5);
}

TEST_F(PdfPrinterTest, ExistingFileOfTheSameNameIsKept)
{
    // This is exactly the name that an untitled job gets at the time set in SetUp, so the job
    // below is bound to meet it.
    QFile existing(InDir(QStringLiteral("EME-Table 2026-12-16 14-03-22.pdf")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("the user's own file");
    existing.close();

    printer->BeginDoc();
    printer->EndDoc();

    EXPECT_EQ(printer->LastOutputFile(), InDir(QStringLiteral("EME-Table 2026-12-16 14-03-22 (2).pdf")));
    // Looking at the new name is not enough; the old content is read back to show that the file
    // was not touched.
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("the user's own file"));
}

TEST_F(PdfPrinterTest, PagesAndPaperFollowTheDocument)
{
    // A4 is 210 x 297 mm, and a point is 1/72 inch: 210 / 25.4 * 72 = 595.276 and 297 / 25.4 * 72
    // = 841.89. Landscape swaps the two.
    constexpr double kA4ShortPt = 595.276;
    constexpr double kA4LongPt = 841.89;
    struct Case {
        const char* name;
        TPrinter::Orientation orientation;
        int newPages;
        double widthPt;
        double heightPt;
    };
    const Case cases[] = {
        {"one portrait page", TPrinter::Orientation::Portrait, 0, kA4ShortPt, kA4LongPt},
        {"three portrait pages", TPrinter::Orientation::Portrait, 2, kA4ShortPt, kA4LongPt},
        {"landscape", TPrinter::Orientation::Landscape, 1, kA4LongPt, kA4ShortPt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clock.Advance(1);
        printer->SetOrientation(c.orientation);
        printer->BeginDoc();
        for (int i = 0; i < c.newPages; ++i)
            printer->NewPage();
        printer->EndDoc();
        const PdfInfo info = ReadPdfInfo(printer->LastOutputFile());
        ASSERT_TRUE(info.Ok) << info.Error.toStdString();
        // BeginDoc opens the first page itself, so two NewPage calls make three pages.
        EXPECT_EQ(info.Pages, c.newPages + 1);
        // Half a point is about 0.18 mm, enough for rounding in the file but far too little to
        // hide another paper size.
        EXPECT_NEAR(info.WidthPt, c.widthPt, 0.5);
        EXPECT_NEAR(info.HeightPt, c.heightPt, 0.5);
    }
}

// After a refused call the printer must be as it was: same state, orientation, file name and
// index. The cases share one printer, so damage done by one would also show in the next.
TEST_F(PdfPrinterTest, RefusesWhatCannotBeDoneAndStaysUsable)
{
    struct Case {
        const char* name;
        bool withOpenDocument;
        // The call that must throw PrinterError. It gets the printer as an argument, so the table
        // can be built without naming the fixture's object.
        std::function<void(TPrinter&)> action;
    };
    // Printers().size() is the first index past the end. Of the negative indexes -1 has a meaning,
    // the default, so -2 is the nearest one that must be refused.
    const Case cases[] = {
        {"orientation while printing", true,
         [](TPrinter& p) { p.SetOrientation(TPrinter::Orientation::Landscape); }},
        {"printer change while printing", true, [](TPrinter& p) { p.SetPrinterIndex(0); }},
        {"second BeginDoc", true, [](TPrinter& p) { p.BeginDoc(); }},
        {"index past the list", false, [](TPrinter& p) { p.SetPrinterIndex(static_cast<int>(p.Printers().size())); }},
        {"negative index other than -1", false, [](TPrinter& p) { p.SetPrinterIndex(-2); }},
        {"NewPage without a document", false, [](TPrinter& p) { p.NewPage(); }},
        {"EndDoc without a document", false, [](TPrinter& p) { p.EndDoc(); }},
        {"canvas without a document", false, [](TPrinter& p) { p.Canvas(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int indexBefore = printer->PrinterIndex();
        if (c.withOpenDocument)
            printer->BeginDoc();
        // With an open document this is already the name of the file being written, and it is read
        // back under that name below. Without one it is still the name from an earlier case, or
        // empty.
        const QString fileBefore = printer->LastOutputFile();
        EXPECT_THROW(c.action(*printer), PrinterError);
        EXPECT_EQ(printer->Printing(), c.withOpenDocument);
        // Portrait is the orientation the printer starts with; the landscape request in the first
        // case must leave no trace.
        EXPECT_EQ(printer->PrinterOrientation(), TPrinter::Orientation::Portrait);
        EXPECT_EQ(printer->LastOutputFile(), fileBefore);
        if (c.withOpenDocument) {
            // The open document goes on normally.
            printer->NewPage();
            printer->EndDoc();
            const PdfInfo info = ReadPdfInfo(fileBefore);
            ASSERT_TRUE(info.Ok) << info.Error.toStdString();
            EXPECT_EQ(info.Pages, 2);
        }
        // On a machine without queues index 0 is the PDF printer itself. There the refused printer
        // change shows in the exception alone, not in this comparison.
        EXPECT_EQ(printer->PrinterIndex(), indexBefore);
        clock.Advance(1);
    }
}

TEST_F(PdfPrinterTest, FileThatCannotBeCreatedIsAPrinterError)
{
    struct Case {
        const char* name;
        std::function<QString()> enter;  // makes the working directory, returns where nothing may appear
    };
    const QString gone = InDir(QStringLiteral("gone"));
    const Case cases[] = {
        // Nothing can be created in a removed directory, whatever the
        // user's rights; a relative name must not fall back to the root.
        {"removed working directory",
         [&] {
             // The order matters: the directory is made, entered and then removed, so the process
             // stands in a place that no longer exists. A file that slipped to the root would show
             // up in "/", hence the return value.
             QDir().mkpath(gone);
             QDir::setCurrent(gone);
             QDir().rmdir(gone);
             return QStringLiteral("/");
         }},
        // No file can be created in /proc, not even by the superuser.
        {"directory that refuses new files",
         [] {
             QDir::setCurrent(QStringLiteral("/proc"));
             return QStringLiteral("/proc");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString watched = c.enter();
        // The listing before is compared with the one after, since neither place is empty to begin
        // with. Plain files are listed without directories, so processes that come and go under
        // /proc do not disturb the comparison.
        const QStringList before = QDir(watched).entryList(QDir::Files);
        // A try block instead of EXPECT_THROW, because the message is examined as well.
        try {
            printer->BeginDoc();
            FAIL() << "BeginDoc succeeded; file " << printer->LastOutputFile().toStdString();
        } catch (const PrinterError& error) {
            EXPECT_NE(std::string(error.what()).find("Cannot create the PDF file"), std::string::npos)
                << error.what();
        }
        EXPECT_FALSE(printer->Printing());
        EXPECT_EQ(QDir(watched).entryList(QDir::Files), before);

        // Back to the temporary directory before the same printer object is tried again: the
        // failed BeginDoc must not have left it half open. Both cases do this in the same second,
        // so the second one gets a name with "(2)".
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        printer->BeginDoc();
        EXPECT_TRUE(printer->Printing());
        printer->EndDoc();
    }
}

// A job of pages full of text, as large as a printed table.
void DrawPages(TPrinter& printer, int pages)
{
    // The first page comes with BeginDoc, so NewPage is called from the second page on; calling it
    // for page 0 too would put a blank sheet in front.
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            printer.NewPage();
        TCanvas& canvas = printer.Canvas();
        // The mapping and the font are set again on every page, so no page relies on what the one
        // before it left behind.
        canvas.SetMetricMapping();
        canvas.SetFontHeight(42);
        // Y runs downwards as negative tenths of a millimetre. The last line starts at -(500 + 60
        // * 37) = -2720, still inside the 2870 units between the 5 mm borders of an A4 page.
        for (int line = 0; line < 38; ++line)
            canvas.TextOut(120, -(500 + 60 * line),
                           QStringLiteral("%1 %2  12:%3  -10,86  246,16  58,62  402460  14,847").arg(page).arg(line).arg(line));
    }
}

// Unhindered jobs are measured first, and the limits are derived from their sizes, so the test
// does not depend on how large a PDF the installed libraries happen to write.
TEST_F(PdfPrinterTest, AFileThatCannotBeWrittenWhollyIsReportedAndLeavesNothing)
{
    // The size of each job when nothing stops it.
    const auto sizeOf = [&](int pages) {
        printer->BeginDoc();
        DrawPages(*printer, pages);
        printer->EndDoc();
        const QString complete = printer->LastOutputFile();
        const qint64 size = QFileInfo(complete).size();
        EXPECT_TRUE(ReadPdfInfo(complete).Ok);
        // The measured file is removed again, because the cases below expect an empty directory
        // after a failed job.
        EXPECT_TRUE(QFile::remove(complete));
        clock.Advance(1);
        return size;
    };
    const qint64 onePage = sizeOf(1);
    const qint64 fullSize = sizeOf(12);
    // These two conditions make the limits meaningful: onePage - 200 stays well above zero, and
    // half of the long job is more than a whole page, so that job fails after real output.
    ASSERT_GT(onePage, 1000);
    ASSERT_GT(fullSize, 2 * onePage);

    struct Case {
        const char* name;
        qint64 limit;
        int pages;
    };
    // If one page took 5000 bytes, the first limit would be 4800: nearly everything fits and only
    // the end is lost. The second stops a twelve-page job halfway.
    const Case cases[] = {
        {"a one-page job whose last bytes do not fit", onePage - 200, 1},
        {"the disk fills in the middle of the job", fullSize / 2, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stays empty if no exception comes, which is how a job wrongly reported as complete is
        // recognised below.
        std::string failure;
        QString file;
        {
            // The limit lives in this inner block only. The checks and the new job after it need
            // to write files of normal size.
            FileSizeLimit limit(static_cast<rlim_t>(c.limit));
            try {
                printer->BeginDoc();
                // Taken while the job is open, so the path can be checked after the failure. If
                // BeginDoc itself throws, it stays empty, and an empty name does not exist either.
                file = printer->LastOutputFile();
                DrawPages(*printer, c.pages);
                printer->EndDoc();
            } catch (const PrinterError& error) {
                // The first error is the one kept. If drawing failed, the document is still open
                // and EndDoc has to close it; what that call throws is dropped, so it cannot
                // replace the original cause.
                failure = error.what();
                // The job ends as the window ends one: the document is closed.
                if (printer->Printing()) {
                    try {
                        printer->EndDoc();
                    } catch (const PrinterError&) {
                    }
                }
            }
        }
        ASSERT_FALSE(failure.empty()) << "the job was reported as written";
        EXPECT_NE(failure.find("Cannot write the PDF file"), std::string::npos) << failure;
        // The cause, as the system gives it.
        EXPECT_NE(failure.find("too large"), std::string::npos) << failure;
        EXPECT_FALSE(printer->Printing());
        // No broken file under the table's name, nor a temporary one.
        EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
        // Hidden files are included because a temporary file whose name starts with a dot would
        // otherwise go unnoticed.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList()) << "files left behind";

        // With room again the printer writes complete files.
        clock.Advance(1);
        printer->BeginDoc();
        DrawPages(*printer, 2);
        printer->EndDoc();
        const PdfInfo info = ReadPdfInfo(printer->LastOutputFile());
        ASSERT_TRUE(info.Ok) << info.Error.toStdString();
        EXPECT_EQ(info.Pages, 2);
        // Leaves the directory empty for the next case, which again expects to find no files.
        ASSERT_TRUE(QFile::remove(printer->LastOutputFile()));
        clock.Advance(1);
    }
}

TEST_F(PdfPrinterTest, DestroyingThePrinterFinishesAnOpenDocument)
{
    printer->BeginDoc();
    printer->NewPage();
    // The name has to be fetched before the reset, as the printer that knows it is gone
    // afterwards. TearDown then resets an empty pointer, which does nothing.
    const QString file = printer->LastOutputFile();
    printer.reset();
    const PdfInfo info = ReadPdfInfo(file);
    ASSERT_TRUE(info.Ok) << info.Error.toStdString();
    EXPECT_EQ(info.Pages, 2);
}

TEST_F(PdfPrinterTest, PageIsDrawnInTenthsOfMillimetresFromThePrintableCorner)
{
    // Rendered at 254 dpi one pixel is 0.1 mm; our PDF pages keep a 5 mm
    // unprintable border, so logical (x, -y) lands on pixel (x + 50, y + 50).
    printer->BeginDoc();
    TCanvas& canvas = printer->Canvas();
    canvas.SetMetricMapping();
    canvas.SetPenWidth(5);
    // The frame's corners land on pixels (150, 250) and (2000, 2830). The pen is 5 units wide and
    // reaches about 2.5 pixels to either side, so the blank probe at x = 140 is clear of it.
    canvas.Rectangle(100, -200, 1950, -2780);
    canvas.MoveTo(100, -300);
    canvas.LineTo(1950, -300);
    canvas.SetPenWidth(2);
    // The column rule lies at pixel x = 490 and starts at y = 425. That is why the probe at (490,
    // 400) must be blank and the one at (490, 2000) dark.
    canvas.MoveTo(440, -375);
    canvas.LineTo(440, -2780);
    canvas.SetFontHeight(300);
    canvas.TextOut(600, -1000, QStringLiteral("L"));
    printer->EndDoc();

    const QImage page = RenderPdfPage(printer->LastOutputFile(), 1, 254);
    ASSERT_FALSE(page.isNull()) << "pdftoppm could not render the page";
    // 254 dpi is 10 pixels per millimetre, so 210 x 297 mm gives 2100 x 2970 pixels; the tolerance
    // of 2 takes up the rounding of the page size.
    EXPECT_NEAR(page.width(), 2100, 2);
    EXPECT_NEAR(page.height(), 2970, 2);

    struct Probe {
        const char* name;
        int x, y;
        bool dark;
    };
    const Probe probes[] = {
        {"frame left edge", 150, 1500, true},
        {"frame right edge", 2000, 1500, true},
        {"frame top edge", 1000, 250, true},
        {"frame bottom edge", 1000, 2830, true},
        {"outside the frame on the left", 140, 1500, false},
        {"below the frame", 1000, 2840, false},
        {"rule 30 mm down", 1000, 350, true},
        {"between frame top and rule", 1000, 300, false},
        {"thin column rule", 490, 2000, true},
        {"beside the column rule", 497, 2000, false},
        {"column rule starts below the band", 490, 400, false},
    };
    // Lines may land one pixel (0.1 mm) off their ideal centre through the
    // rasteriser's rounding; places expected blank are further away.
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.name);
        // The leeway of one pixel is given to dark probes alone. A blank probe looks at its exact
        // pixel.
        const bool dark = p.dark ? DarkNear(page, p.x, p.y, 1) : Dark(page, p.x, p.y);
        EXPECT_EQ(dark, p.dark) << "pixel " << p.x << "," << p.y;
    }

    // The L stands upright in the cell hanging from (650, 1050).
    int top = 0, bottom = 0, left = 0, right = 0;
    // The cell runs from y = 1050 over the font height of 300 to 1350 and is split at its middle,
    // 1200. The foot of an upright L puts more ink into the lower half; an upside-down one would
    // fill the upper half.
    for (int y = 1050; y < 1350; ++y)
        for (int x = 650; x < 900; ++x)
            if (Dark(page, x, y)) {
                (y < 1200 ? top : bottom) += 1;
                (x < 720 ? left : right) += 1;
            }
    EXPECT_GT(top + bottom, 1000) << "no text where it belongs";
    EXPECT_GT(bottom, top);
    EXPECT_GT(left, 0);
    int above = 0;
    // The strip ends two pixels short of the cell's top edge at 1050, so rounding there is not
    // taken for text above the cell.
    for (int y = 1000; y < 1048; ++y)
        for (int x = 650; x < 900; ++x)
            above += Dark(page, x, y) ? 1 : 0;
    EXPECT_EQ(above, 0) << "text reaches above its cell";
}

TEST(GlobalPrinterTest, SetPrinterInstallsAndReturnsThePrevious)
{
    ScopedAppState saved;
    auto owned = std::make_unique<TPrinter>();
    // Kept as a plain pointer for the comparisons, because owned is empty after the move.
    TPrinter* mine = owned.get();
    EXPECT_EQ(SetPrinter(std::move(owned)), nullptr) << "none made yet";
    EXPECT_EQ(saved.Context().Printer(), mine);

    // Without one installed, a plain printer is made on first use.
    const std::unique_ptr<TPrinter> back = SetPrinter(nullptr);
    // back keeps the old printer alive to the end of the test. Its address cannot be used again,
    // so the comparison of made with mine below is reliable.
    EXPECT_EQ(back.get(), mine);
    TPrinter* made = saved.Context().Printer();
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, mine);
    // A second request returns the same object: the printer is made once and then kept.
    EXPECT_EQ(saved.Context().Printer(), made);
}

} // namespace
