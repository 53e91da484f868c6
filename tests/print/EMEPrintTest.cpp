// The print-table window: its controls, the job driven tick by tick, the
// times and dates of the rows, the pages, and the ways a job starts, fails
// and ends. Ticks are driven by calling Timer1Timer directly.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHelpEvent>
#include <QListWidget>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>
#include <map>
#include <memory>

#include "RecordingPrinter.h"
#include "ephemeris/Ephemeris.h"
#include "platform/AppContext.h"
#include "platform/Clock.h"
#include "platform/ErrorBox.h"
#include "platform/MainFrame.h"
#include "platform/MaskEdit.h"
#include "platform/Panel.h"
#include "print/EMEPrint.h"
#include "print/PrxPrin2.h"

#include "FakeClock.h"
#include "FakeFrame.h"
#include "QStringPrinter.h"
#include "ScopedAppState.h"

namespace {

// A printer whose documents go to a file, as the PDF printer's do.
class FilePrinter : public RecordingPrinter {
public:
    // Left empty it stands for a printer that feeds a queue; filled, for one that writes a file.
    // The window words its notice at the end of the job accordingly.
    QString File;
    QString LastOutputFile() const override { return File; }
};

// A printer that runs out of paper at its first page break.
class FailingPrinter : public RecordingPrinter {
public:
    // BeginDoc still works, so the failure comes in the middle of a running job and not at its
    // start.
    void NewPage() override { throw PrinterError("The printer is out of paper"); }
};

// One printed row as the window showed it.
struct Row {
    QString Date;
    QString Time;
};

// Sets up a print window with a recording printer, a fixed clock and a fake frame, and collects
// error messages and print notices in lists instead of showing boxes. Tests type with Enter(),
// start with SpeedButton1Click() and then drive the job through RunJob() or single ticks. The
// event loop does not run the timer, so the number of ticks is exact.
class TForm7Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The working directory is temporary, so file names built from the current directory stay
        // out of the source tree.
        ASSERT_TRUE(workDir_.isValid());
        QDir::setCurrent(workDir_.path());
        // Dates are entered and compared in the German order, such as 15.03.2024, so the result
        // must not depend on the machine's locale.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // 15 March 2024, 10:30 in the morning, wherever the test runs.
        clock_.utc = QDateTime(QDate(2024, 3, 15), QTime(10, 30), QTimeZone::utc());
        clock_.local = QDateTime(QDate(2024, 3, 15), QTime(10, 30));
        saved_.Context().clock = &clock_;
        frame_.width = 1280;
        frame_.height = 1024;
        frame_.rowHeight = 63;
        frame_.caption = QStringLiteral("S/N");
        saved_.Context().frame = &frame_;
        saved_.Context().errorReporter = [this](const QString& m) { errors << m; };
        saved_.Context().printNoticeReporter = [this](const QString& m) { notices << m; };
        saved_.Context().ephemeris.Latitude1 = 50;
        saved_.Context().ephemeris.Longitude1 = -10;
        saved_.Context().ephemeris.Latitude2 = 0;
        saved_.Context().ephemeris.Longitude2 = 0;
        // The printer has to be in place before the window is created, since the tip of the start
        // button names it from the beginning.
        UsePrinter(new RecordingPrinter);
        form = std::make_unique<TForm7>(nullptr, saved_.Context());
    }

    void TearDown() override
    {
        // The clock and frame are declared after the window and would be destroyed before it.
        // Deleting the window here makes sure it goes while everything it uses still exists.
        form.reset();
    }

    // Installs printer as the global one for this test.
    template <typename P>
    P* UsePrinter(P* printer)
    {
        // The context takes ownership and deletes the printer it held, so a pointer from an
        // earlier call must not be used after this. printer_ keeps the recorder's type for the
        // checks.
        saved_.Context().printer.reset(printer);
        printer_ = printer;
        return printer;
    }
    RecordingPrinter& printer() { return *printer_; }

    // The texts are laid over the masks position by position, so a blank in an argument stands for
    // a position the user left untyped.
    void Enter(const QString& date, const QString& time, const QString& hours, const QString& minutes)
    {
        form->MaskEdit1->SetText(date);
        form->MaskEdit2->SetText(time);
        form->MaskEdit3->SetText(hours);
        form->MaskEdit4->SetText(minutes);
    }

    // Ticks until the job ends; the rows as the window showed them.
    std::vector<Row> RunJob(int maxTicks = 5000)
    {
        std::vector<Row> rows;
        // The limit turns a job that does not end into a failed check instead of a test that
        // hangs.
        for (int tick = 0; tick < maxTicks && form->JobRunning(); ++tick) {
            form->Timer1Timer();
            // The tick that ends the job prints no row and leaves the labels of the last one
            // standing. Collecting after it would count that row twice.
            if (form->JobRunning())
                rows.push_back({form->Label1->text(), form->Label2->text()});
        }
        EXPECT_FALSE(form->JobRunning()) << "the job did not end";
        return rows;
    }

    // Asks isHidden() and not isVisible(), because most tests do not show the window, and a child
    // of an unshown window is not visible in any case.
    bool FieldsShown() const
    {
        for (TMaskEdit* edit : {form->MaskEdit1, form->MaskEdit2, form->MaskEdit3, form->MaskEdit4})
            if (edit->isHidden())
                return false;
        for (QLabel* label : {form->Label1, form->Label2, form->Label3, form->Label4})
            if (!label->isHidden())
                return false;
        return true;
    }
    // Not the opposite of FieldsShown(): if some fields are shown together with labels, both
    // return false, so a half-done switch is caught by either check.
    bool FieldsHidden() const
    {
        for (TMaskEdit* edit : {form->MaskEdit1, form->MaskEdit2, form->MaskEdit3, form->MaskEdit4})
            if (!edit->isHidden())
                return false;
        for (QLabel* label : {form->Label1, form->Label2, form->Label3, form->Label4})
            if (label->isHidden())
                return false;
        return true;
    }

    // Texts drawn at x 260 right after "Date:": the dates of the date lines.
    QStringList DateLines(size_t from = 0) const
    {
        QStringList dates;
        const auto& calls = printer_->Recorder.Calls;
        // Stops one call early because the date is read from the call after the match. The start
        // index lets a test look past the calls of an earlier job on the same printer.
        for (size_t i = from; i + 1 < calls.size(); ++i)
            if (calls[i].Op == "TextOut" && calls[i].Text == "Date:")
                dates << calls[i + 1].Text;
        return dates;
    }

    // Declared before the window, so the guarded program state is there longer than the window
    // that works on it.
    ScopedAppState saved_;
    std::unique_ptr<TForm7> form;
    QStringList errors;
    QStringList notices;

private:
    QTemporaryDir workDir_;
    FakeClock clock_;
    FakeFrame frame_;
    RecordingPrinter* printer_ = nullptr;
};

TEST_F(TForm7Test, CreationSetsCaptionsMasksDefaultsPlacesAndAnIdleTimer)
{
    EXPECT_EQ(form->windowTitle(), "EME Preview Print-Out");
    EXPECT_TRUE(form->isWindow());
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(form->minimumSize(), form->maximumSize()) << "the size is fixed";
    // Centred on the 1280 x 1024 frame by its 364 x 280 outer size.
    EXPECT_EQ(form->pos(), QPoint(458, 372));

    struct Control {
        const char* Name;
        QRect Geometry;
        QString Text;
    };
    // An empty rectangle means that the place is not checked, and texts are compared for labels
    // and buttons. Neighbouring cells overlap by one pixel and so share an edge: Panel5 covers
    // rows 0 to 49, and Panel6 starts at 49.
    const Control controls[] = {
        {"Panel5", {0, 0, 208, 50}, {}},      {"Label5", {}, "Starting Date"},
        {"Panel6", {0, 49, 208, 50}, {}},     {"Label6", {}, "Starting Time"},
        {"Panel7", {0, 98, 208, 51}, {}},     {"Label7", {}, "Duration - Hrs"},
        {"Panel8", {0, 148, 208, 51}, {}},    {"Label8", {}, "Time Step - Min"},
        {"Panel1", {207, 0, 149, 50}, {}},    {"Panel2", {207, 49, 149, 50}, {}},
        {"Panel3", {207, 98, 149, 51}, {}},   {"Panel4", {207, 148, 149, 51}, {}},
        {"Panel9", {0, 199, 356, 52}, {}},
        {"SpeedButton1", {10, 10, 159, 31}, "Start Print-Out"},
        {"SpeedButton2", {187, 10, 159, 31}, "Enter New Value"},
        {"Label1", {}, ""}, {"Label2", {}, ""}, {"Label3", {}, ""}, {"Label4", {}, ""},
    };
    for (const Control& c : controls) {
        SCOPED_TRACE(c.Name);
        // Controls are found by object name, so renaming one in the window breaks this lookup.
        QWidget* widget = form->findChild<QWidget*>(QString::fromLatin1(c.Name));
        ASSERT_NE(widget, nullptr);
        if (!c.Geometry.isNull()) {
            EXPECT_EQ(widget->geometry(), c.Geometry);
        }
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            EXPECT_EQ(label->text(), c.Text);
        }
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            EXPECT_EQ(button->text(), c.Text);
        }
    }

    struct Entry {
        TMaskEdit* Edit;
        const char* Mask;
        const char* Text;
    };
    // The date comes from the fake clock. The step starts at "00", which the job refuses, so the
    // user has to enter at least a step before a table can be printed.
    const Entry entries[] = {
        {form->MaskEdit1, "00.00.0000;1", "15.03.2024"},
        {form->MaskEdit2, "00:00;1", "00:00"},
        {form->MaskEdit3, "00;1", "00"},
        {form->MaskEdit4, "00;1", "00"},
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.Mask);
        EXPECT_EQ(e.Edit->EditMask(), e.Mask);
        EXPECT_EQ(e.Edit->Text(), e.Text);
        // The field fills its value cell inside the bevels.
        EXPECT_TRUE(e.Edit->parentWidget()->rect().contains(e.Edit->geometry()));
        // The 8 pixels leave room for the cell's bevels on both sides.
        EXPECT_GE(e.Edit->width(), e.Edit->parentWidget()->width() - 8);
    }
    EXPECT_TRUE(FieldsShown());
    // The timer is set up but must not run before a job starts.
    EXPECT_EQ(form->Timer1->interval(), 100);
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_TRUE(form->SpeedButton1->isEnabled());
    EXPECT_EQ(form->JobState().TableElapsed, 0);
    EXPECT_EQ(form->JobState().TableLineOffset, 0);
}

TEST_F(TForm7Test, RowsRunFromTheStartToOneStepPastTheDuration)
{
    struct Case {
        const char* Name;
        const char* Date;
        const char* Time;
        const char* Hours;
        const char* Step;
        std::vector<std::pair<QString, QString>> Rows;  // date and time of each row
        QStringList DateLines;
        QString DurationLabel, StepLabel;
    };
    // Rows are printed until one lies past the duration: one hour at 30 minutes gives the offsets
    // 0, 30, 60 and 90. Times beyond the clock carry over, so 10:75 starts at 11:15 and 49:30 two
    // days later at 01:30. Ten minutes have no exact binary fraction of an hour; the sums must
    // neither lose the row at 60 minutes nor add one after 70. A case without rows checks the
    // labels and then breaks off.
    const Case cases[] = {
        {"over midnight", "31.12.2023", "23:30", "01", "30",
         {{"31.12.2023", "23:30"}, {"01.01.2024", "00:00"}, {"01.01.2024", "00:30"}, {"01.01.2024", "01:00"}},
         {"31.12.2023", "01.01.2024"}, "1", "30"},
        {"minutes carry into the hour", "15.03.2024", "10:45", "00", "15",
         {{"15.03.2024", "10:45"}, {"15.03.2024", "11:00"}}, {"15.03.2024"}, "0", "15"},
        {"hours 25", "15.03.2024", "25:00", "00", "30",
         {{"16.03.2024", "01:00"}, {"16.03.2024", "01:30"}}, {"16.03.2024"}, "0", "30"},
        {"duration 0", "15.03.2024", "12:00", "00", "30",
         {{"15.03.2024", "12:00"}, {"15.03.2024", "12:30"}}, {"15.03.2024"}, "0", "30"},
        {"labels without leading zeros", "15.03.2024", "12:00", "05", "10", {}, {}, "5", "10"},
        {"step of 90 over midnight", "15.03.2024", "23:00", "03", "90",
         {{"15.03.2024", "23:00"}, {"16.03.2024", "00:30"}, {"16.03.2024", "02:00"}, {"16.03.2024", "03:30"}},
         {"15.03.2024", "16.03.2024"}, "3", "90"},
        {"minutes 75", "15.03.2024", "10:75", "00", "20",
         {{"15.03.2024", "11:15"}, {"15.03.2024", "11:35"}}, {"15.03.2024"}, "0", "20"},
        {"hours 49", "15.03.2024", "49:30", "00", "45",
         {{"17.03.2024", "01:30"}, {"17.03.2024", "02:15"}}, {"17.03.2024"}, "0", "45"},
        {"a step that is no binary fraction of an hour", "15.03.2024", "12:00", "01", "10",
         {{"15.03.2024", "12:00"}, {"15.03.2024", "12:10"}, {"15.03.2024", "12:20"}, {"15.03.2024", "12:30"},
          {"15.03.2024", "12:40"}, {"15.03.2024", "12:50"}, {"15.03.2024", "13:00"}, {"15.03.2024", "13:10"}},
         {"15.03.2024"}, "1", "10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh recorder per case, so that its events and calls hold this job alone.
        RecordingPrinter* recorder = UsePrinter(new RecordingPrinter);
        // Must come before Enter(): it brings the fields back after the previous job but also
        // resets them to their defaults, which would wipe the new entries.
        form->SpeedButton2Click();
        Enter(c.Date, c.Time, c.Hours, c.Step);
        form->SpeedButton1Click();
        ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        ASSERT_TRUE(form->JobRunning());
        EXPECT_TRUE(FieldsHidden());

        // The first tick prints the first row and fills the labels. It is made here so that the
        // labels can be checked while the job runs.
        form->Timer1Timer();
        EXPECT_EQ(form->Label3->text(), c.DurationLabel);
        EXPECT_EQ(form->Label4->text(), c.StepLabel);
        if (c.Rows.empty()) {
            form->SpeedButton2Click();
            continue;
        }
        // RunJob() collects the rows of its own ticks, so the row of the tick made above is put in
        // front by hand.
        std::vector<Row> rows = {{form->Label1->text(), form->Label2->text()}};
        for (const Row& row : RunJob())
            rows.push_back(row);

        ASSERT_EQ(rows.size(), c.Rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].Date, c.Rows[i].first) << "row " << i;
            EXPECT_EQ(rows[i].Time, c.Rows[i].second) << "row " << i;
        }
        // A date line appears at the start and when the day changes, not on each row.
        EXPECT_EQ(DateLines(), c.DateLines);
        // The exact list also shows that a table this short stays on one page within one document,
        // begun and ended once.
        EXPECT_EQ(recorder->Events, QStringList({"Orientation Portrait", "BeginDoc", "EndDoc"}));
        // Finished: the labels keep the last row.
        EXPECT_TRUE(FieldsHidden());
        EXPECT_EQ(form->Label2->text(), c.Rows.back().second);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(TForm7Test, PagesHoldAtMost38LinesAndEachBeginsWithADateLine)
{
    // Four days at a 5-minute step: the Moon rises and sets, so pages hold
    // date lines at midnight, at their top and between data lines.
    Enter("01.01.2000", "00:00", "96", "05");
    form->SpeedButton1Click();
    RunJob();
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    // Each line of each page: its top (offset in the table area) and kind.
    std::map<int, std::vector<std::pair<int, char>>> pages;
    int dataLines = 0;
    for (const CanvasCall& call : printer().Recorder.Calls) {
        // Arguments come as x and y in turn, so the odd ones are heights. They grow more negative
        // down the page, and -2780 is the lower edge of the table: 500 + 38 lines of 60.
        for (size_t i = 1; i < call.Args.size(); i += 2)
            ASSERT_GE(call.Args[i], -2780) << call.Line().toStdString() << " below the frame";
        // A date line is recognised by its box; the one rectangle at -200 is not part of the
        // table. The first line of the page starts at -500, which becomes offset 0.
        if (call.Op == "Rectangle" && call.Args[1] != -200)
            pages[call.Page].push_back({-call.Args[1] - 500, 'D'});
        // A data line is recognised by the thick rule that closes it 60 units below its top.
        // Subtracting 560 therefore gives the top: a rule at -620 belongs to the line at offset
        // 60.
        if (call.Op == "LineTo" && call.Args[0] == 1950 && call.PenWidth == 2) {
            pages[call.Page].push_back({-call.Args[1] - 560, 'R'});
            ++dataLines;
        }
    }
    // Each page the printer counted must have received table lines, so no page is blank.
    ASSERT_EQ(static_cast<int>(pages.size()), printer().Pages);
    ASSERT_GE(pages.size(), 10u);
    EXPECT_GT(dataLines, 300);
    for (const auto& [page, lines] : pages) {
        SCOPED_TRACE("page " + std::to_string(page));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), std::make_pair(0, 'D'));
        EXPECT_LE(lines.size(), 38u);
        // Lines follow each other without gap or overlap.
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i].first, static_cast<int>(i) * 60);
        // A page is left only when the next row does not fit on it.
        if (page != printer().Pages) {
            // 37 is enough because the next row may need a date line as well: 37 + 2 would be 39
            // lines, one more than fits.
            EXPECT_GE(lines.size(), 37u);
        }
    }
    // Every page has its own header.
    EXPECT_EQ(static_cast<int>(printer().Recorder.CallsOf("MetricMapping").size()), printer().Pages);
}

TEST_F(TForm7Test, ASecondJobWithoutEnterNewValuePrintsTheSameTable)
{
    Enter("01.01.2000", "10:00", "03", "15");
    form->SpeedButton1Click();
    RunJob();
    const QStringList first = printer().Recorder.Lines();
    // Makes sure there is something to compare; two empty tables would be equal as well.
    ASSERT_GT(first.size(), 100);

    EXPECT_TRUE(FieldsHidden());
    // The fields are hidden but still hold the entries, and the job reads them again. Its elapsed
    // time and line position have to start from zero, or the second table would differ.
    form->SpeedButton1Click();
    ASSERT_TRUE(form->JobRunning());
    RunJob();

    const QStringList all = printer().Recorder.Lines();
    // Both jobs record into the same printer, so the second table follows the first and must
    // repeat it call for call.
    ASSERT_EQ(all.size(), 2 * first.size());
    EXPECT_EQ(all.mid(first.size()), first);
    EXPECT_EQ(printer().Documents, 2);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(TForm7Test, EntriesThatCannotBeReadStartNothing)
{
    struct Case {
        const char* Name;
        const char* Date;
        const char* Time;
        const char* Hours;
        const char* Step;
        const char* ErrorPart;
    };
    // Blanks stand for positions left untyped. The first seven cases look for the cause in the
    // message, the last five for the name of the field. A step of 0 has to be refused because the
    // table would not get past its first row and the job would not end.
    const Case cases[] = {
        {"impossible date", "31.02.2024", "12:00", "01", "10", "31.02.2024"},
        {"blank date", "  .  .    ", "12:00", "01", "10", "not a valid date"},
        {"blank hours", "15.03.2024", "  :00", "01", "10", "not a valid"},
        {"blank minutes", "15.03.2024", "12:  ", "01", "10", "not a valid"},
        {"blank duration", "15.03.2024", "12:00", "  ", "10", "not a valid"},
        {"blank step", "15.03.2024", "12:00", "01", "  ", "not a valid"},
        {"step of 0 minutes", "15.03.2024", "12:00", "01", "00", "time step"},
        // Every message names the field at fault.
        {"blank date names its field", "  .  .    ", "12:00", "01", "10", "Starting Date"},
        {"partial year names its field", "15.03.202 ", "12:00", "01", "10", "Starting Date"},
        {"blank time names its field", "15.03.2024", "  :  ", "01", "10", "Starting Time"},
        {"blank duration names its field", "15.03.2024", "12:00", "  ", "10", "Duration - Hrs"},
        {"blank step names its field", "15.03.2024", "12:00", "01", "  ", "Time Step - Min"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        errors.clear();
        Enter(c.Date, c.Time, c.Hours, c.Step);
        form->SpeedButton1Click();
        // Exactly one message: reading stops at the first field that fails.
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors.front().contains(QString::fromLatin1(c.ErrorPart))) << errors.front().toStdString();
        EXPECT_TRUE(FieldsShown());
        EXPECT_FALSE(form->JobRunning());
        EXPECT_TRUE(form->SpeedButton1->isEnabled());
        // The entries are read before the printer is touched, so a wrong entry leaves no empty
        // document behind.
        EXPECT_TRUE(printer().Events.isEmpty()) << printer().Events.join(", ").toStdString();
        EXPECT_EQ(form->JobState().TableElapsed, 0);
        EXPECT_EQ(form->JobState().TableLineOffset, 0);
    }
}

TEST_F(TForm7Test, OneDigitEntriesReadAsThatDigit)
{
    struct Case {
        const char* Name;
        const char* Date;
        const char* Time;
        const char* Hours;
        const char* Step;
        QString FirstDate, FirstTime, DurationLabel, StepLabel;
    };
    // In a two-digit field the blank may stand on either side of the digit, so "5 " and " 5" both
    // mean 5. The year is stricter: with a digit missing it is refused, as in the test above.
    const Case cases[] = {
        {"duration 1_", "15.03.2024", "12:00", "1 ", "30", "15.03.2024", "12:00", "1", "30"},
        {"step _5", "15.03.2024", "12:00", "00", " 5", "15.03.2024", "12:00", "0", "5"},
        {"step 5_", "15.03.2024", "12:00", "00", "5 ", "15.03.2024", "12:00", "0", "5"},
        {"hours and minutes of one digit", "15.03.2024", "1 :3 ", "00", "10", "15.03.2024", "01:03", "0", "10"},
        {"day and month of one digit", "5 .3 .2024", "12:00", "00", "10", "05.03.2024", "12:00", "0", "10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        errors.clear();
        Enter(c.Date, c.Time, c.Hours, c.Step);
        form->SpeedButton1Click();
        ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        ASSERT_TRUE(form->JobRunning());
        form->Timer1Timer();
        EXPECT_EQ(form->Label1->text(), c.FirstDate);
        EXPECT_EQ(form->Label2->text(), c.FirstTime);
        EXPECT_EQ(form->Label3->text(), c.DurationLabel);
        EXPECT_EQ(form->Label4->text(), c.StepLabel);
        // Ends the job after its first row, so that the next case can enter its values.
        form->SpeedButton2Click();
    }
}

TEST_F(TForm7Test, AJobEndsBeforeTheFirstRowAfterTheLastDate)
{
    Enter("31.12.9999", "22:00", "05", "30");
    form->SpeedButton1Click();
    ASSERT_TRUE(form->JobRunning());
    std::vector<Row> rows = RunJob();

    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // A duration of 5 hours at 30 minutes would give 12 rows. The rows 22:00, 22:30, 23:00 and
    // 23:30 still lie on the last date, and the fifth would fall on the day after it.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows.back().Date, "31.12.9999");
    EXPECT_EQ(rows.back().Time, "23:30");
    EXPECT_EQ(form->Label2->text(), "23:30");
    EXPECT_EQ(DateLines(), QStringList({"31.12.9999"}));
    EXPECT_EQ(printer().Events.back(), "EndDoc");
    // Told why the table stops, then where it went.
    ASSERT_EQ(notices.size(), 2);
    EXPECT_TRUE(notices.front().contains("31.12.9999")) << notices.front().toStdString();
    EXPECT_EQ(notices.back(), "1 page sent to printer Recording printer.");
    // Every data line was drawn whole: its rule under it closes it.
    const auto rules = printer().Recorder.CallsOf("LineTo");
    const auto times = std::count_if(printer().Recorder.Calls.begin(), printer().Recorder.Calls.end(),
                                     [](const CanvasCall& call) { return call.Op == "TextOut" && call.Args[0] == 130; });
    int rowRules = 0;
    for (const CanvasCall& rule : rules)
        rowRules += rule.Args[0] == 1950 && rule.PenWidth == 2 ? 1 : 0;
    EXPECT_EQ(rowRules, times);
}

TEST_F(TForm7Test, ContextMenuChoosesThePrinterAndTheStartTipNamesIt)
{
    ASSERT_NE(form->ChoosePrinterAction, nullptr);
    EXPECT_EQ(form->ChoosePrinterAction->text(), QString::fromUtf8("Choose printer\u2026"));
    EXPECT_EQ(form->contextMenuPolicy(), Qt::ActionsContextMenu);
    EXPECT_TRUE(form->actions().contains(form->ChoosePrinterAction));

    const auto tipFor = [](const QString& name) {
        return QStringLiteral("Prints on: %1. The table is computed with the classic series.").arg(name);
    };
    EXPECT_EQ(form->SpeedButton1->toolTip(), tipFor("Recording printer"));

    // The PDF printer is put last, so choosing the last entry below changes the printer.
    printer().Names = {QStringLiteral("Laser im Flur"), TPrinter::PdfPrinterName()};
    const QStringList printers = printer().Printers();

    // The action opens the printer choice dialog; choosing the last entry
    // (the PDF printer) and OK makes it the printer of the next job.
    QString seenTitle;
    // trigger() does not return before the dialog is closed, so the answer has to be queued
    // beforehand. It runs inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        // If some other window or none is open, nothing is clicked and seenTitle stays empty,
        // which fails the check of the title.
        auto* dialog = qobject_cast<TFrmDruckerWahl*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        seenTitle = dialog->windowTitle();
        dialog->LB_Drucker->setCurrentRow(dialog->LB_Drucker->count() - 1);
        dialog->ButtonOKClick();
    });
    form->ChoosePrinterAction->trigger();
    EXPECT_EQ(seenTitle, QString::fromUtf8("W\u00e4hlen Sie einen Drucker aus"));
    EXPECT_EQ(printer().PrinterIndex(), printers.size() - 1);
    EXPECT_EQ(form->SpeedButton1->toolTip(), tipFor(printers.back()));

    // A printer chosen elsewhere shows when the tip is asked for.
    printer().SetPrinterIndex(0);
    QHelpEvent tip(QEvent::ToolTip, QPoint(5, 5), form->SpeedButton1->mapToGlobal(QPoint(5, 5)));
    // The tip is brought up to date when it is asked for, so the event is sent and the text read
    // afterwards. No other signal tells the window of the change.
    QApplication::sendEvent(form->SpeedButton1, &tip);
    EXPECT_EQ(form->SpeedButton1->toolTip(), tipFor(printers.front()));

    // While a job prints, the printer stays as it is.
    Enter("15.03.2024", "12:00", "01", "30");
    form->SpeedButton1Click();
    // Nothing is queued to answer a dialog here: the refusal has to come as a message before one
    // opens.
    form->ChoosePrinterAction->trigger();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().contains("while the table is being printed")) << errors.front().toStdString();
    RunJob();
}

TEST_F(TForm7Test, ASmallFrameNeverPutsTheWindowOffScreen)
{
    FakeFrame small;
    // The frame is smaller than the window: centring 364 x 280 on 202 x 148 would give (-81, -66),
    // which has to be limited to the screen.
    small.width = 202;
    small.height = 148;
    small.rowHeight = 8;
    small.caption = QStringLiteral("S/N");
    MainFrameInfo* previous = MainFrame();
    saved_.Context().frame = &small;
    TForm7 window(nullptr, saved_.Context());
    // The place is worked out during construction, so the fixture's frame can be put back at once.
    // The small one must not stay in the context, as it ends with this test.
    saved_.Context().frame = previous;
    EXPECT_GE(window.pos().x(), 0);
    EXPECT_GE(window.pos().y(), 0);
}

TEST_F(TForm7Test, APrinterThatCannotStartLeavesNoJob)
{
    // A text here makes the recording printer's BeginDoc fail with that message.
    printer().FailBeginDoc = QStringLiteral("The printer is not ready");
    Enter("15.03.2024", "12:00", "01", "10");
    form->SpeedButton1Click();

    ASSERT_EQ(errors, QStringList({"The printer is not ready"}));
    EXPECT_FALSE(form->JobRunning());
    // The failed start must leave neither a running job nor an open document, or the next start
    // would be refused.
    EXPECT_FALSE(printer().Printing());
    EXPECT_TRUE(form->SpeedButton1->isEnabled());
    // No job ran: the fields are back with what the user entered, not the
    // labels of an earlier job.
    EXPECT_TRUE(FieldsShown());
    EXPECT_EQ(form->MaskEdit1->Text(), "15.03.2024");
    EXPECT_EQ(form->MaskEdit4->Text(), "10");
    // Once the printer is ready, Start runs the job from the same entries.
    printer().FailBeginDoc.clear();
    form->SpeedButton1Click();
    EXPECT_TRUE(form->JobRunning());
    RunJob();
    // Still the one message from the first attempt; the second start and its job added none.
    EXPECT_EQ(errors.size(), 1);
}

TEST_F(TForm7Test, StartIsRefusedWhileAJobRuns)
{
    Enter("15.03.2024", "12:00", "01", "10");
    form->SpeedButton1Click();
    ASSERT_TRUE(form->JobRunning());
    EXPECT_FALSE(form->SpeedButton1->isEnabled());
    for (int i = 0; i < 3; ++i)
        form->Timer1Timer();
    // A copy of the state after three rows, so that a restart or a reset by the refused click
    // would show.
    const TableJobState before = form->JobState();

    // Calling the handler directly goes round the disabled button, so the refusal must be in the
    // handler as well.
    form->SpeedButton1Click();

    EXPECT_EQ(printer().Documents, 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_NEAR(form->JobState().TableElapsed, before.TableElapsed, 1e-12);
    EXPECT_EQ(form->JobState().TableLineOffset, before.TableLineOffset);
    RunJob();
    EXPECT_TRUE(form->SpeedButton1->isEnabled());
}

TEST_F(TForm7Test, EnterNewValueEndsARunningJobWithThePagesSoFar)
{
    Enter("01.01.2000", "00:00", "24", "05");
    form->SpeedButton1Click();
    // 200 rows are enough to get past the first page, while a day at 5 minutes has well over 200,
    // so the job is still running.
    for (int i = 0; i < 200; ++i)
        form->Timer1Timer();
    ASSERT_TRUE(form->JobRunning());
    ASSERT_GE(printer().Pages, 2);
    const int pages = printer().Pages;

    form->SpeedButton2Click();

    EXPECT_FALSE(form->JobRunning());
    EXPECT_FALSE(printer().Printing());
    EXPECT_EQ(printer().Events.back(), "EndDoc");
    // Ending early closes the document as it stands and starts no further page.
    EXPECT_EQ(printer().Pages, pages);
    EXPECT_TRUE(form->SpeedButton1->isEnabled());
    EXPECT_TRUE(FieldsShown());
    // The fields come back with their defaults, not with the entries of the job that was broken
    // off.
    EXPECT_EQ(form->MaskEdit1->Text(), "15.03.2024");
    EXPECT_EQ(form->MaskEdit2->Text(), "00:00");
    EXPECT_EQ(form->MaskEdit3->Text(), "00");
    EXPECT_EQ(form->MaskEdit4->Text(), "00");

    // A stray tick after the end draws nothing.
    const size_t calls = printer().Recorder.Calls.size();
    // A timeout may already be waiting when the timer is stopped, so a tick without a job has to
    // do nothing.
    form->Timer1Timer();
    EXPECT_EQ(printer().Recorder.Calls.size(), calls);

    // The next job is a document of its own, its first page from the top.
    Enter("01.01.2000", "12:00", "00", "30");
    form->SpeedButton1Click();
    RunJob();
    EXPECT_EQ(printer().Documents, 2);
    // The first call after the old ones sets up the mapping, which happens once for each page: the
    // new job starts a page of its own instead of going on at the old position.
    EXPECT_EQ(printer().Recorder.Calls[calls].Line(), "MetricMapping");
    EXPECT_EQ(DateLines(calls), QStringList({"01.01.2000"}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(TForm7Test, TheUserLearnsWhereThePdfWent)
{
    struct Case {
        const char* Name;
        QString File;
        const char* Hours;
        QStringList Notices;
        int Pages;
    };
    const QString file = QDir(QDir::currentPath()).filePath("EME-Table 2024-03-15 10-30-00.pdf");
    // With an output file the notice names the file; without one it counts the pages and names the
    // printer, with "page" in the singular for one. 72 hours at 30 minutes fill three pages.
    const Case cases[] = {
        {"to a file", file, "00", {QStringLiteral("The table was written to the file\n") + QDir::toNativeSeparators(file)},
         1},
        {"one page to a print queue", {}, "00", {QStringLiteral("1 page sent to printer Laser im Flur.")}, 1},
        {"pages to a print queue", {}, "72", {QStringLiteral("3 pages sent to printer Laser im Flur.")}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        notices.clear();
        // The previous case's printer is deleted here, so its output file and page count cannot
        // reach this one.
        FilePrinter* target = UsePrinter(new FilePrinter);
        target->File = c.File;
        target->Names = {QStringLiteral("Laser im Flur"), TPrinter::PdfPrinterName()};
        Enter("15.03.2024", "12:00", c.Hours, "30");
        form->SpeedButton1Click();
        form->Timer1Timer();
        // The first row is already printed at this point, but the notice has to wait until the
        // document is closed.
        EXPECT_TRUE(notices.isEmpty()) << "told before the job ended";
        RunJob();
        EXPECT_EQ(notices, c.Notices);
        EXPECT_EQ(target->Pages, c.Pages) << "the pages the notice counts are the pages printed";
    }
    // A job ended by Enter New Value is told too.
    notices.clear();
    // The new printer gets the file name straight away. The entries of the last case are still in
    // the fields, so the job starts without entering them again.
    UsePrinter(new FilePrinter)->File = file;
    form->SpeedButton1Click();
    form->Timer1Timer();
    form->SpeedButton2Click();
    EXPECT_EQ(notices.size(), 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(TForm7Test, APrinterFailureDuringTheJobEndsItOnce)
{
    UsePrinter(new FailingPrinter);
    Enter("01.01.2000", "00:00", "24", "05");
    form->SpeedButton1Click();
    ASSERT_TRUE(form->JobRunning());

    // A day at 5 minutes has 290 rows, so 400 ticks are more than the whole job needs. The loop
    // normally ends at the first page break, where NewPage() throws.
    for (int i = 0; i < 400 && form->JobRunning(); ++i)
        form->Timer1Timer();

    EXPECT_FALSE(form->JobRunning());
    EXPECT_EQ(errors, QStringList({"The printer is out of paper"}));
    // The document has to be closed after a failure too; otherwise the printer would stay busy and
    // refuse the next job.
    EXPECT_FALSE(printer().Printing()) << "the document was left open";
    EXPECT_TRUE(form->SpeedButton1->isEnabled());
    // A further tick must not run into the same failure and report it a second time.
    form->Timer1Timer();
    EXPECT_EQ(errors.size(), 1);
}

TEST_F(TForm7Test, ClosingTheWindowOnlyHidesItAndTheJobGoesOn)
{
    // Turns null if closing deletes the window, so the test can fail cleanly instead of using a
    // dead pointer.
    QPointer<TForm7> watched = form.get();
    form->show();
    Enter("15.03.2024", "12:00", "01", "30");
    form->SpeedButton1Click();
    form->Timer1Timer();

    form->close();

    ASSERT_FALSE(watched.isNull());
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form->JobRunning());
    // The hidden window still takes its ticks and finishes the document, so the user may close it
    // while the table is printing.
    RunJob();
    EXPECT_EQ(printer().Events.back(), "EndDoc");
}

} // namespace
