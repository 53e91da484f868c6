// The rows of a table job: instants with their carries, where the job ends,
// which rows print, where date lines and page breaks fall, and the figures
// of each row against a computation apart from the job.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/Calendar.h"
#include "ephemeris/Ephemeris.h"
#include "print/core/TableJob.h"

namespace {

// Builds a request with fixed stations, so the cases vary only in time. Longitudes count west as
// positive: -10 is 10 degrees east. The date is a day number, and hours and minutes may exceed 23
// and 59. Nothing is checked here; TableJob's constructor refuses a bad duration or step.
TableJobRequest Request(double date, double hours, double minutes, double duration, double step)
{
    TableJobRequest request;
    request.StartDate = date;
    request.StartHours = hours;
    request.StartMinutes = minutes;
    request.DurationHours = duration;
    request.StepMinutes = step;
    request.Latitude1 = 50;
    request.Longitude1 = -10;
    request.Latitude2 = 0;
    request.Longitude2 = 0;
    return request;
}

// Runs the job to its end and returns its rows. The job is taken by reference so that the caller
// can ask it for End() and RowsDone() afterwards. The limit keeps a job that never ends from
// hanging the test; the longest job run through here has 850 rows.
std::vector<TableRow> AllRows(TableJob& job, std::size_t limit = 200000)
{
    std::vector<TableRow> rows;
    while (rows.size() < limit) {
        std::optional<TableRow> row = job.Next();
        if (!row)
            break;
        rows.push_back(*row);
    }
    return rows;
}

// "dd.mm.yyyy hh:mm" of a row, to compare instants as a reader would.
std::string Instant(const TableRow& row)
{
    char text[32];
    std::snprintf(text, sizeof text, " %02d:%02d", static_cast<int>(row.Hours), static_cast<int>(row.Minutes));
    return FormatDate(row.Date) + text;
}

// CarryTableClock changes date, hours and minutes in place. For 99:99 the minutes give 1 hour and
// 39 minutes, the resulting 100 hours give 4 days and 4 hours, and the clock reads 04:39 four days
// later.
TEST(TableClock, CarriesAsOftenAsNeeded)
{
    struct Case {
        const char* Name;
        double Hours, Minutes;
        double ExpectHours, ExpectMinutes;
        double ExpectDays;
    };
    // 23:60 needs its carries in order: the minutes first make hour 24, and only then can the
    // hours carry into the next day. 525600 minutes are 8760 hours or 365 days, which a single
    // carry of each kind could not reach.
    const Case cases[] = {
        {"in range", 23, 59, 23, 59, 0},
        {"minutes carry into midnight", 23, 60, 0, 0, 1},
        {"one carry of each", 10, 75, 11, 15, 0},
        {"two hours of minutes", 10, 150, 12, 30, 0},
        {"hours 25", 25, 0, 1, 0, 1},
        {"hours 49: two days", 49, 30, 1, 30, 2},
        {"hours 99 with 99 minutes", 99, 99, 4, 39, 4},
        {"a year of minutes", 0, 525600, 0, 0, 365},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Fresh copies for each case, since the call overwrites all three variables.
        double date = 36526;
        double hours = c.Hours;
        double minutes = c.Minutes;
        CarryTableClock(date, hours, minutes);
        EXPECT_NEAR(hours, c.ExpectHours, 1e-12);
        EXPECT_NEAR(minutes, c.ExpectMinutes, 1e-12);
        EXPECT_NEAR(date, 36526 + c.ExpectDays, 1e-12);
    }
}

// The expected count is the number of whole steps that fit in the duration, plus the starting row,
// plus one row beyond. One hour at 30 minutes gives rows at 0, 30, 60 and 90 minutes, hence 4; 24
// hours at 99 minutes gives 14 + 2 = 16.
TEST(TableJob, LastRowIsOneStepPastTheDurationWhateverTheStep)
{
    struct Case {
        const char* Name;
        double Duration, Step;
        long Rows;
    };
    // Ten minutes is a sixth of an hour, which binary cannot hold exactly. A sum of such steps may
    // miss the full hour by a rounding error, and a comparison with the duration could then give
    // one row too many or too few; exactly 8 are required.
    const Case cases[] = {
        {"1 h at 30 min", 1, 30, 4},
        {"0 h at 30 min", 0, 30, 2},
        {"1 h at 10 min (not a binary fraction)", 1, 10, 8},
        {"24 h at 5 min", 24, 5, 290},
        {"99 h at 7 min", 99, 7, 99 * 60 / 7 + 2},
        {"24 h at 99 min", 24, 99, 24 * 60 / 99 + 2},
        {"1 h at 1 min", 1, 1, 62},
        {"more than 99 h: 1000 h at 120 min", 1000, 120, 502},
        {"a step of more than 99 min: 48 h at 720 min", 48, 720, 6},
        {"a step longer than the duration", 1, 1440, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TableJob job(Request(36526, 0, 0, c.Duration, c.Step));
        const std::vector<TableRow> rows = AllRows(job);
        EXPECT_EQ(static_cast<long>(rows.size()), c.Rows);
        EXPECT_EQ(job.End(), TableJobEnd::Duration);
        EXPECT_EQ(job.RowsDone(), c.Rows);
        // Once ended, the job stays ended.
        EXPECT_FALSE(job.Next().has_value());
        // An assertion that stops the test, because calling back() on an empty vector is
        // undefined.
        ASSERT_FALSE(rows.empty());
        // Elapsed counts hours from the job's start, so the last row of a 1-hour job at 30 minutes
        // stands at 3 * 30 / 60 = 1.5.
        EXPECT_NEAR(rows.back().Elapsed, (c.Rows - 1) * c.Step / 60, 1e-9);
    }
}

// Compares whole lists of instants, so a wrong carry, a missing row and a surplus row all show up.
TEST(TableJob, InstantsCarryIntoHoursAndDates)
{
    struct Case {
        const char* Name;
        CivilDate Date;
        double Hours, Minutes, Duration, Step;
        std::vector<std::string> Instants;
    };
    // A duration of 0 still gives two rows, the start and one step past it. A start of 49:30 on 15
    // March is 01:30 on 17 March, since 48 of the hours become two days.
    const Case cases[] = {
        {"over midnight and the year", {2023, 12, 31}, 23, 30, 1, 30,
         {"31.12.2023 23:30", "01.01.2024 00:00", "01.01.2024 00:30", "01.01.2024 01:00"}},
        {"minutes carry into the hour", {2024, 3, 15}, 10, 45, 0, 15, {"15.03.2024 10:45", "15.03.2024 11:00"}},
        {"hours 25", {2024, 3, 15}, 25, 0, 0, 30, {"16.03.2024 01:00", "16.03.2024 01:30"}},
        {"minutes 75", {2024, 3, 15}, 10, 75, 0, 20, {"15.03.2024 11:15", "15.03.2024 11:35"}},
        {"hours 49", {2024, 3, 15}, 49, 30, 0, 45, {"17.03.2024 01:30", "17.03.2024 02:15"}},
        {"step of 90 over midnight", {2024, 3, 15}, 23, 0, 3, 90,
         {"15.03.2024 23:00", "16.03.2024 00:30", "16.03.2024 02:00", "16.03.2024 03:30"}},
        {"a step of a day over a leap day", {2024, 2, 28}, 6, 0, 24, 1440,
         {"28.02.2024 06:00", "29.02.2024 06:00", "01.03.2024 06:00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TableJob job(Request(DayNumberFromCivil(c.Date.Year, c.Date.Month, c.Date.Day), c.Hours, c.Minutes,
                             c.Duration, c.Step));
        std::vector<std::string> instants;
        for (const TableRow& row : AllRows(job)) {
            instants.push_back(Instant(row));
            // TimeOfDay is a fraction of a day: 01:30 gives 1/24 + 30/1440 = 0.0625. The date must
            // stay whole, or that fraction would be counted twice when both go into the ephemeris.
            EXPECT_NEAR(row.TimeOfDay, row.Hours / 24 + row.Minutes / 1440, 1e-15);
            EXPECT_LT(row.Hours, 24);
            EXPECT_LT(row.Minutes, 60);
            EXPECT_EQ(row.Date, std::floor(row.Date)) << "a whole day number";
        }
        EXPECT_EQ(instants, c.Instants);
    }
}

// At station 1 (50 N, 10 E) on 1 January 2000 the Moon is up at 12:00 and
// down from 00:00 to 00:40 and at 18:00 (see the preconditions of the page
// test); here the layout is given whether the row prints.
TEST(TableRowLayout, DateAndDataLinesFollowTheRowAndThePage)
{
    struct Case {
        const char* Name;
        int Hours, Minutes;
        double Step;
        bool FirstRow;
        int LinesBefore;
        bool Printed;
        bool NewPage, DateLine;
        int FirstLine, LinesAfter;
    };
    // A page holds 38 lines. With 37 used, one more line fits, but a date line and a data line
    // need 39 and move together to a new page. A row less than one step past midnight is the first
    // of its date: 00:20 at a step of 30 is, 00:40 is not, and 00:01 at a step of 1 is not,
    // because 00:00 came before it.
    const Case cases[] = {
        {"mid-page row, printed: data line only", 12, 0, 30, false, 10, true, false, false, 10, 11},
        {"first row of the job: date line first", 12, 0, 30, true, 10, true, false, true, 10, 12},
        {"first line of a page: date line first", 12, 0, 30, false, 0, true, false, true, 0, 2},
        {"not printed, mid-page: nothing", 18, 0, 30, false, 10, false, false, false, 10, 10},
        {"not printed at midnight: the date line still", 0, 0, 30, false, 10, false, false, true, 10, 11},
        {"not printed, first row: the date line still", 18, 0, 30, true, 10, false, false, true, 10, 11},
        {"first row of a date off midnight: date line", 0, 20, 30, false, 10, false, false, true, 10, 11},
        {"second row of a date: no date line", 0, 40, 30, false, 10, false, false, false, 10, 10},
        {"a step of 1 min: 00:01 is the second row of the date", 0, 1, 1, false, 10, true, false, false, 10, 11},
        {"last line of a page takes a data line", 12, 0, 30, false, 37, true, false, false, 37, 38},
        {"full page, not printed: no new page", 18, 0, 30, false, 38, false, false, false, 38, 38},
        {"full page, printed: new page, date and data", 12, 0, 30, false, 38, true, true, true, 0, 2},
        {"two lines with one left: new page first", 0, 0, 30, false, 37, true, true, true, 0, 2},
        {"date line alone with one left fits", 0, 0, 30, false, 37, false, false, true, 37, 38},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The divisors are written as 24.0 and 1440.0 because hours and minutes are integers here;
        // integer division would turn every time of day into 0.
        const TableRowLines lines =
            LayOutTableRow(c.LinesBefore, c.FirstRow, c.Hours / 24.0 + c.Minutes / 1440.0, c.Step, c.Printed);
        EXPECT_EQ(lines.NewPage, c.NewPage);
        EXPECT_EQ(lines.DateLine, c.DateLine);
        EXPECT_EQ(lines.DataLine, c.Printed);
        EXPECT_EQ(lines.FirstLine, c.FirstLine);
        EXPECT_EQ(lines.LinesAfter, c.LinesAfter);
    }
}

// Follows the job with its own page and line count, built only from each row's layout flags, and
// checks the job's figures against that count.
TEST(TableJob, PagesHoldAtMost38LinesAndEachBeginsWithADateLine)
{
    struct Case {
        const char* Name;
        bool EveryRow;
    };
    for (const Case c : {Case{"rows while the Moon is up", false}, Case{"every row", true}}) {
        SCOPED_TRACE(c.Name);
        // Four days at a 5-minute step: the Moon rises and sets.
        TableJobRequest request = Request(DayNumberFromCivil(2000, 1, 1), 0, 0, 96, 5);
        request.EveryRow = c.EveryRow;
        TableJob job(request);
        int page = 1;
        int linesOnPage = 0;
        int printed = 0;
        int dateLines = 0;
        long rows = 0;
        // Lower than any date in the job, so the first row counts as a new date.
        double lastDate = -1;
        while (std::optional<TableRow> row = job.Next()) {
            ++rows;
            const TableRowLines& lines = row->Lines;
            // Unless every row is asked for, only the Moon's elevation at station 1 decides
            // whether a row prints; exactly 0 counts as up, and station 2 plays no part.
            EXPECT_EQ(lines.DataLine, c.EveryRow || row->Figures.MoonElevation1 >= 0) << Instant(*row);
            if (lines.NewPage) {
                // A page is left only when the row does not fit on it.
                EXPECT_GT(linesOnPage + (lines.DateLine ? 1 : 0) + (lines.DataLine ? 1 : 0), TableLinesPerPage);
                // A row takes at most two lines, so a page can only be left with 37 or 38 lines
                // used. Both checks need the old page's count and must come before the reset
                // below.
                EXPECT_GE(linesOnPage, TableLinesPerPage - 1);
                ++page;
                linesOnPage = 0;
                EXPECT_TRUE(lines.DateLine) << Instant(*row);
            }
            if (linesOnPage == 0 && (lines.DateLine || lines.DataLine)) {
                EXPECT_TRUE(lines.DateLine) << "a page begins with a date line: " << Instant(*row);
            }
            if (row->Date != lastDate) {
                EXPECT_TRUE(lines.DateLine) << "a new date is marked: " << Instant(*row);
                lastDate = row->Date;
            }
            EXPECT_EQ(row->Page, page);
            EXPECT_EQ(lines.FirstLine, linesOnPage);
            linesOnPage = lines.LinesAfter;
            EXPECT_LE(linesOnPage, TableLinesPerPage);
            printed += lines.DataLine ? 1 : 0;
            dateLines += lines.DateLine ? 1 : 0;
        }
        // 96 hours at 12 rows an hour, plus the starting row and the one past the duration: 1154.
        EXPECT_EQ(rows, 96 * 12 + 2);
        EXPECT_EQ(job.Pages(), page);
        if (c.EveryRow) {
            EXPECT_EQ(printed, rows);
            // The data lines alone fill this many pages: 1154 / 38 rounds down to 30, and date
            // lines can only add to it.
            EXPECT_GE(job.Pages(), static_cast<int>(rows / TableLinesPerPage));
        } else {
            EXPECT_GT(printed, 300);
            EXPECT_LT(printed, rows);
            EXPECT_GE(job.Pages(), 10);
        }
        // The job touches five dates, as its last two rows fall at 00:00 and 00:05 on 5 January.
        // The first date shares its line with the top of page 1; the other four add lines of their
        // own unless one happens to open a page, and the bound allows for one such overlap.
        EXPECT_GE(dateLines, job.Pages() + 3);
    }
}

TEST(TableJob, FiguresAreTheStationsAndBodiesOfTheRowsInstant)
{
    TableJobRequest request = Request(DayNumberFromCivil(2000, 1, 1), 11, 0, 2, 30);
    request.Latitude1 = 48.1375;
    request.Longitude1 = -11.575;
    request.Latitude2 = -33.9;
    request.Longitude2 = 118.25;
    TableJob job(request);
    int checked = 0;
    while (std::optional<TableRow> row = job.Next()) {
        SCOPED_TRACE(Instant(*row));
        EphemerisState probe;
        probe.Latitude1 = 48.1375;
        probe.Longitude1 = -11.575;
        probe.Latitude2 = -33.9;
        probe.Longitude2 = 118.25;
        // DayCount is the whole date measured from day number 36526.5, so it stays at -0.5 all
        // through 1 January 2000, while the time within the day is passed separately. Both must be
        // set before ComputeStationsAndBodies reads them.
        probe.DayCount = row->Date - 36526.5;
        probe.TimeOfDay = row->TimeOfDay;
        ComputeStationsAndBodies(probe);
        const EphemerisState& f = row->Figures;
        EXPECT_NEAR(f.DayCount, probe.DayCount, 1e-12);
        EXPECT_NEAR(f.TimeOfDay, probe.TimeOfDay, 1e-15);
        EXPECT_NEAR(f.MoonElevation1, probe.MoonElevation1, 1e-9);
        EXPECT_NEAR(f.MoonAzimuth1, probe.MoonAzimuth1, 1e-9);
        EXPECT_NEAR(f.MoonElevation2, probe.MoonElevation2, 1e-9);
        EXPECT_NEAR(f.MoonAzimuth2, probe.MoonAzimuth2, 1e-9);
        EXPECT_NEAR(f.Spacing1, probe.Spacing1, 1e-9);
        EXPECT_NEAR(f.Spacing2, probe.Spacing2, 1e-9);
        // A wider tolerance than for the angles, as the distance is in kilometres and runs to
        // hundreds of thousands.
        EXPECT_NEAR(f.Distance, probe.Distance, 1e-6);
        EXPECT_NEAR(f.MoonSemiDiameter, probe.MoonSemiDiameter, 1e-9);
        EXPECT_NEAR(f.MoonDeclination, probe.MoonDeclination, 1e-9);
        ++checked;
    }
    // Two hours at 30 minutes give 4 + 2 rows; without this check a job that yields no rows would
    // pass the loop untested.
    EXPECT_EQ(checked, 6);

    // 1 January 2000, 12:00 UTC: the figures the live window shows.
    TableJob noon(Request(DayNumberFromCivil(2000, 1, 1), 12, 0, 0, 30));
    const std::optional<TableRow> row = noon.Next();
    ASSERT_TRUE(row.has_value());
    EXPECT_NEAR(row->Figures.DayCount, -0.5, 1e-12);
    EXPECT_NEAR(row->Figures.TimeOfDay, 0.5, 1e-15);
    EXPECT_NEAR(row->Figures.MoonElevation1, 4.36, 0.005);
    EXPECT_NEAR(row->Figures.MoonAzimuth1, 246.16, 0.005);
    EXPECT_NEAR(row->Figures.Spacing2, 87.16, 0.005);
}

TEST(TableJob, StopsBeforeARowPastTheLastDate)
{
    // From 31.12.9999 22:00 for 5 hours at 30 minutes: the rows up to 23:30,
    // then the job ends instead of reaching a date it cannot write.
    TableJob job(Request(LastTableDate, 22, 0, 5, 30));
    const std::vector<TableRow> rows = AllRows(job);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(Instant(rows.back()), "31.12.9999 23:30");
    EXPECT_EQ(job.End(), TableJobEnd::CalendarEnd);
    EXPECT_FALSE(job.Next().has_value());
    EXPECT_NEAR(DayNumberFromCivil(9999, 12, 31), LastTableDate, 1e-9);

    // A start already past the last date gives no row at all.
    TableJob late(Request(LastTableDate, 24, 0, 1, 30));
    EXPECT_FALSE(late.Next().has_value());
    EXPECT_EQ(late.End(), TableJobEnd::CalendarEnd);
}

// The constructor itself must throw, before any row is asked for. A step of 0 or less would never
// bring the job past its duration, and an infinite duration has no end to reach.
TEST(TableJob, RequestsWithoutAnEndAreRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* Name;
        double Duration, Step;
    };
    // NaN needs cases of its own because every ordered comparison with it is false: a test such as
    // step <= 0 would let it through.
    const Case cases[] = {
        {"step 0", 1, 0},
        {"negative step", 1, -5},
        {"step not a number", 1, nan},
        {"infinite step", 1, inf},
        {"negative duration", -1, 10},
        {"duration not a number", nan, 10},
        {"infinite duration", inf, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_THROW(TableJob(Request(36526, 0, 0, c.Duration, c.Step)), std::invalid_argument);
    }
}

} // namespace
