// quelmar-cli table: the rows are the print job's rows (instants, the Moon-up
// rule, midnight, month end, pages), the machine formats' keys and numbers,
// the printed texts, the output file, and the errors of the command line.

#include "CliRun.h"

#include "cli/TablePdf.h"
#include "common/Calendar.h"
#include "common/DisplayPattern.h"
#include "print/core/TableJob.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <charconv>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using nlohmann::json;

// A separator at the very end adds no empty part: "a\nb\n" gives two lines. The row counts below
// rely on this, since the output ends with a line break.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, separator);) {
        parts.push_back(part);
    }
    return parts;
}

// Reads with a decimal point whatever the locale is, and reports text left over after the number,
// so a decimal comma or a unit in a cell does not slip through.
double Number(const std::string& text)
{
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_EQ(result.ptr, text.data() + text.size()) << text;
    return value;
}

// Year first and padded with zeros, as the CSV's date column has it.
std::string DateText(double dayNumber)
{
    const CivilDate d = CivilFromDayNumber(dayNumber);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", d.Year, d.Month, d.Day);
    return buffer;
}

// The row's hours and minutes are converted because %02d needs an int.
std::string TimeText(const TableRow& row)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d", static_cast<int>(row.Hours), static_cast<int>(row.Minutes));
    return buffer;
}

// The job the print window runs for the same entries.
struct SpanCase {
    // Start, duration and step stand here twice, as text for the command line and as numbers for
    // the job. Both must say the same, or the test compares two different tables.
    const char* Name;
    const char* Start; ///< --start
    int Year, Month, Day, Hour, Minute;
    const char* Hours;
    double DurationHours;
    const char* Step;
    double StepMinutes;
    // True passes --all to the command and sets EveryRow in the job; false leaves out the rows
    // without the Moon up.
    bool All;
};

// Other tests pick entries by index: Spans[2] for the JSON comparison and Spans[4] for the PDF's
// pages. Add new cases at the end, or adjust those indexes.
const SpanCase Spans[] = {
    {"over midnight into a new year", "2023-12-31T23:30", 2023, 12, 31, 23, 30, "1", 1, "30", 30, true},
    {"step of 90 over midnight", "2024-03-15T23:00", 2024, 3, 15, 23, 0, "3", 3, "90", 90, true},
    {"month end of a leap February", "2024-02-28T20:00", 2024, 2, 28, 20, 0, "30", 30, "45", 45, true},
    {"Moon-up rows only, a day", "2026-12-16T00:00", 2026, 12, 16, 0, 0, "24", 24, "10", 10, false},
    {"pages: four days at five minutes", "2024-01-10T00:00", 2024, 1, 10, 0, 0, "96", 96, "5", 5, false},
    {"long step, odd start", "2025-06-30T07:13", 2025, 6, 30, 7, 13, "50", 50, "97", 97, false},
};

TableJobRequest RequestOf(const SpanCase& c)
{
    TableJobRequest request;
    request.StartDate = DayNumberFromCivil(c.Year, c.Month, c.Day);
    request.StartHours = c.Hour;
    request.StartMinutes = c.Minute;
    request.DurationHours = c.DurationHours;
    request.StepMinutes = c.StepMinutes;
    request.Latitude1 = 52.8125;
    request.Longitude1 = -6.875;
    request.Latitude2 = -33.9;
    request.Longitude2 = -151.2;
    request.EveryRow = c.All;
    return request;
}

// Builds the command line from the text half of a case. Its two stations must stay the same places
// as in RequestOf.
std::vector<std::string> Args(const SpanCase& c, const char* format)
{
    std::vector<std::string> args = {"table", "--start", c.Start, "--hours", c.Hours, "--step", c.Step,
                                     "--station1", "JO32kt", "--station2", "33.9S,151.2E", "--format", format};
    if (c.All) {
        args.push_back("--all");
    }
    return args;
}

constexpr double Same = 1e-12; // shortest round-trip text: the doubles come back exactly

// Runs the print job beside the command's output and moves through both together, so a missing,
// extra or shifted row shows at the line where it occurs.
TEST(TableCommand, CsvRowsAreThePrintJobsRows)
{
    CliSandbox sandbox;
    for (const SpanCase& c : Spans) {
        SCOPED_TRACE(c.Name);
        const CliResult result = sandbox.Run(Args(c, "csv"));
        ASSERT_EQ(result.Status, 0) << result.Err;
        const std::vector<std::string> lines = Split(result.Out, '\n');
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], "date,time,moon_el1,moon_az1,spacing1,moon_el2,moon_az2,spacing2,distance_km,"
                            "semi_diameter_arcmin,declination,range_rate1_km_s,range_rate2_km_s");
        const TableJobRequest request = RequestOf(c);
        TableJob job(request);
        std::size_t line = 1;
        std::size_t printed = 0;
        while (const std::optional<TableRow> row = job.Next()) {
            // The job also returns rows without a data line, for which the CSV has no line, so the
            // line counter must not advance.
            if (!row->Lines.DataLine) {
                continue;
            }
            ++printed;
            ASSERT_LT(line, lines.size()) << "fewer rows than the job";
            SCOPED_TRACE(lines[line]);
            const std::vector<std::string> cells = Split(lines[line++], ',');
            ASSERT_EQ(cells.size(), 13u);
            EXPECT_EQ(cells[0], DateText(row->Date));
            EXPECT_EQ(cells[1], TimeText(*row));
            const EphemerisState& s = row->Figures;
            // In the order of the header from moon_el1 to declination, so expected[i] belongs to
            // cells[i + 2], after date and time.
            const double expected[] = {s.MoonElevation1, s.MoonAzimuth1, s.Spacing1, s.MoonElevation2, s.MoonAzimuth2,
                                       s.Spacing2, s.Distance, s.MoonSemiDiameter, s.MoonDeclination};
            for (std::size_t i = 0; i < std::size(expected); ++i) {
                EXPECT_NEAR(Number(cells[i + 2]), expected[i], Same) << "column " << i + 2;
            }
            // The range rates are those of azel at the row's instant.
            ModelOptions withRates;
            // The job's figures are not used for these two columns. The rates are computed here
            // for the row's date and time of day, with both stations at height 0.
            withRates.RangeRates = true;
            const Sky sky = ComputeSky(withRates, {row->Date, row->TimeOfDay},
                                       {Station{request.Latitude1, request.Longitude1, 0},
                                        Station{request.Latitude2, request.Longitude2, 0}});
            EXPECT_NEAR(Number(cells[11]), sky.Stations[0].Moon.RangeRateKmS, Same);
            EXPECT_NEAR(Number(cells[12]), sky.Stations[1].Moon.RangeRateKmS, Same);
        }
        // Both counters must end together: header plus data rows. A larger size means that the
        // command printed rows the job does not have.
        EXPECT_EQ(line, lines.size()) << "more rows than the job";
        EXPECT_GT(printed, 0u);
        if (c.All) {
            // With every row asked for, no row may lack its data line, so the rows printed equal
            // the rows the job counted.
            EXPECT_EQ(static_cast<std::int64_t>(printed), job.RowsDone());
        }
    }
}

// Runs the same table in both formats, with --freq to add the Doppler columns, and looks up each
// JSON value under the key the CSV header gives.
TEST(TableCommand, JsonHasTheCsvKeysAndNumbers)
{
    CliSandbox sandbox;
    const SpanCase& c = Spans[2];
    std::vector<std::string> csvArgs = Args(c, "csv");
    std::vector<std::string> jsonArgs = Args(c, "json");
    // Goes through pointers so that the option lands in the two vectors themselves and not in
    // copies.
    for (auto* args : {&csvArgs, &jsonArgs}) {
        args->insert(args->end(), {"--freq", "432"});
    }
    const CliResult csv = sandbox.Run(csvArgs);
    const CliResult js = sandbox.Run(jsonArgs);
    ASSERT_EQ(csv.Status, 0) << csv.Err;
    ASSERT_EQ(js.Status, 0) << js.Err;
    const std::vector<std::string> lines = Split(csv.Out, '\n');
    const std::vector<std::string> keys = Split(lines[0], ',');
    // The printed table's header stays a prefix; the Doppler columns follow.
    EXPECT_EQ(keys.size(), 16u);
    // Thirteen columns of the plain table, 0 to 12, then the three for Doppler, so a reader that
    // goes by position still finds the first thirteen.
    EXPECT_EQ(keys[13], "doppler_echo1_hz");
    EXPECT_EQ(keys[14], "doppler_echo2_hz");
    EXPECT_EQ(keys[15], "doppler_between_hz");
    const json rows = json::parse(js.Out);
    // One object per CSV line, the header not counted.
    ASSERT_EQ(rows.size(), lines.size() - 1);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::vector<std::string> cells = Split(lines[r + 1], ',');
        ASSERT_EQ(rows[r].size(), keys.size());
        EXPECT_EQ(rows[r]["date"], cells[0]);
        EXPECT_EQ(rows[r]["time"], cells[1]);
        for (std::size_t k = 2; k < keys.size(); ++k) {
            EXPECT_NEAR(rows[r][keys[k]].get<double>(), Number(cells[k]), Same) << keys[k];
        }
        const double rate1 = rows[r]["range_rate1_km_s"].get<double>();
        const double rate2 = rows[r]["range_rate2_km_s"].get<double>();
        // Frequency in Hz, rate and speed of light both in km/s. An echo covers the path twice,
        // hence the factor 2, and a growing distance lowers the frequency, hence the minus sign: a
        // rate of 0.3 km/s at 432 MHz gives about -864.6 Hz.
        EXPECT_NEAR(rows[r]["doppler_echo1_hz"].get<double>(), -2 * 432e6 * rate1 / 299792.458, 1e-6);
        // Between the stations each path is covered once, so the two rates are added instead of
        // one being doubled.
        EXPECT_NEAR(rows[r]["doppler_between_hz"].get<double>(), -432e6 * (rate1 + rate2) / 299792.458, 1e-6);
    }
    // One object per line, so that a long table can be read as it comes.
    EXPECT_EQ(js.Out.substr(0, 3), "[\n{");
    // The last object has no comma after it, which JSON would not allow, and the closing bracket
    // has its own line.
    EXPECT_EQ(js.Out.substr(js.Out.size() - 4), "}\n]\n");
}

// Compares the command with ComputeSky called for each instant of the table. Where the precise
// model refuses the request, the test checks instead that the command passes that refusal on.
TEST(TableCommand, PreciseRowsAreThePreciseSkyWhereItsMoonIsUp)
{
    ModelOptions options;
    options.Model = EphemerisModel::Precise;
    const std::array<Station, 2> stations{Station{52.8125, -6.875, 0}, Station{-33.9, -151.2, 0}};
    CliSandbox sandbox;
    const CliResult result = sandbox.Run({"table", "--start", "2026-12-16T00:00", "--hours", "24", "--step", "20",
                                          "--station1", "JO32kt", "--station2", "33.9S,151.2E", "--model", "precise",
                                          "--format", "csv"});
    try {
        // Called just to learn whether the model accepts this date and these stations. If it
        // throws, its reason must be the one the command prints, with status 1 and no output, and
        // the test ends there.
        ComputeSky(options, {DayNumberFromCivil(2026, 12, 16), 0}, stations);
    } catch (const std::invalid_argument& refusal) {
        EXPECT_EQ(result.Status, 1);
        EXPECT_EQ(result.Out, "");
        EXPECT_EQ(result.Err, std::string("quelmar-cli: the precise model refuses the request: ") + refusal.what() + "\n");
        return;
    }
    ASSERT_EQ(result.Status, 0) << result.Err;
    const std::vector<std::string> lines = Split(result.Out, '\n');
    std::size_t line = 1;
    // Every 20 minutes from 00:00 through 24:20, the rows with the precise
    // Moon at or above station 1's horizon.
    for (int minutes = 0; minutes <= 24 * 60 + 20; minutes += 20) {
        // Whole days go into the day number and the rest into the fraction of a day: minute 1460
        // is the next day plus 20 / 1440.
        const UtcInstant instant{DayNumberFromCivil(2026, 12, 16) + minutes / 1440, (minutes % 1440) / 1440.0};
        const Sky sky = ComputeSky(options, instant, stations);
        // Station 1 alone decides whether a row is printed, and an elevation of exactly 0 counts
        // as up.
        if (sky.Stations[0].Moon.Elevation < 0) {
            continue;
        }
        ASSERT_LT(line, lines.size());
        const std::vector<std::string> cells = Split(lines[line++], ',');
        ASSERT_EQ(cells.size(), 13u);
        char time[8];
        std::snprintf(time, sizeof time, "%02d:%02d", (minutes % 1440) / 60, minutes % 60);
        EXPECT_EQ(cells[1], time);
        EXPECT_NEAR(Number(cells[2]), sky.Stations[0].Moon.Elevation, Same);
        EXPECT_NEAR(Number(cells[6]), sky.Stations[1].Moon.Azimuth, Same);
        EXPECT_NEAR(Number(cells[8]), sky.MoonDistanceKm, Same);
        EXPECT_NEAR(Number(cells[12]), sky.Stations[1].Moon.RangeRateKmS, Same);
    }
    EXPECT_EQ(line, lines.size());
    // At least one row must have been compared, or a table with the header alone would pass.
    EXPECT_GT(line, 1u);
}

// Rebuilds from the job the date lines, data lines and page breaks that the text should hold.
// Column widths are left out of the comparison, while digits, decimals and order are not.
TEST(TableCommand, TextShowsThePrintedTextsDateLinesAndPages)
{
    CliSandbox sandbox;
    sandbox.DecimalSeparator = ',';
    for (const SpanCase& c : Spans) {
        SCOPED_TRACE(c.Name);
        const CliResult result = sandbox.Run(Args(c, "text"));
        ASSERT_EQ(result.Status, 0) << result.Err;
        // Expected lines of the table part, from the job.
        std::vector<std::string> expected;
        TableJob job(RequestOf(c));
        // Starts at 1 because NewPage marks the change to a following page, and the first page has
        // no such mark.
        int pages = 1;
        while (const std::optional<TableRow> row = job.Next()) {
            if (row->Lines.NewPage) {
                ++pages;
            }
            // A row can carry both lines, and then the date comes before the data, so this check
            // has to stand first.
            if (row->Lines.DateLine) {
                expected.push_back("Date: " + FormatDate(row->Date));
            }
            if (row->Lines.DataLine) {
                const EphemerisState& s = row->Figures;
                std::string line = TimeText(*row);
                // One display pattern per column: angles with two decimals, the distance in whole
                // kilometres, the semi-diameter with three.
                for (const auto& [pattern, value] : std::vector<std::pair<const char*, double>>{
                         {"##0.00", s.MoonElevation1}, {"##0.00", s.MoonAzimuth1}, {"##0.00", s.Spacing1},
                         {"##0.00", s.MoonElevation2}, {"##0.00", s.MoonAzimuth2}, {"##0.00", s.Spacing2},
                         {"######", s.Distance}, {"00.000", s.MoonSemiDiameter}, {"##0.00", s.MoonDeclination}}) {
                    line += " " + FormatPattern(pattern, value, ',');
                }
                expected.push_back(line);
            }
        }
        // The output's table lines with the column padding squeezed to one blank.
        std::vector<std::string> got;
        int formFeeds = 0;
        for (const std::string& line : Split(result.Out, '\n')) {
            // Pages are separated by a form feed on a line of its own.
            if (line == "\f") {
                ++formFeeds;
                continue;
            }
            // Picks the lines of the table itself: those that start with the date label and those
            // with a colon after two characters, as in 23:30. Titles and column heads are passed
            // over.
            if (line.rfind("Date: ", 0) == 0 || (line.size() > 2 && line[2] == ':')) {
                std::string squeezed;
                for (char ch : line) {
                    // Drops a blank that follows a blank, which turns the padded columns into the
                    // single blanks of the expected lines.
                    if (!(ch == ' ' && !squeezed.empty() && squeezed.back() == ' ')) {
                        squeezed += ch;
                    }
                }
                got.push_back(squeezed);
            }
        }
        EXPECT_EQ(got, expected);
        // Breaks stand between pages, so there is one fewer than there are pages.
        EXPECT_EQ(formFeeds, pages - 1);
        EXPECT_EQ(job.Pages(), pages);
        // Searching backwards from position 0 can match at the very start alone, so this means
        // "begins with".
        EXPECT_EQ(result.Out.rfind("EME - Preview", 0), 0u);
    }
}

// Goes through a file's whole life in one sandbox: created, protected from a second run, replaced
// on request, and untouched by a run that fails. The steps build on each other and cannot be
// reordered.
TEST(TableCommand, OutputFileIsWrittenWholeAndNeverReplacedUnasked)
{
    CliSandbox sandbox;
    const std::vector<std::string> base = {"table", "--start", "2026-12-16T00:00", "--hours", "2", "--step", "30",
                                           "--all", "--format", "csv", "--output", "moon.csv"};
    const CliResult stdoutRun = [&] {
        // Leaves out the last two entries of base, --output and its name, to get the same table on
        // standard output. Anything added to base must go before them.
        std::vector<std::string> args(base.begin(), base.end() - 2);
        return sandbox.Run(args);
    }();
    ASSERT_EQ(stdoutRun.Status, 0) << stdoutRun.Err;

    const CliResult first = sandbox.Run(base);
    ASSERT_EQ(first.Status, 0) << first.Err;
    EXPECT_EQ(first.Out, "");
    // Opened as binary, so that the bytes are compared as they are on disk.
    auto read = [&](const char* name) {
        std::ifstream in(sandbox.Directory() / name, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    };
    EXPECT_EQ(read("moon.csv"), stdoutRun.Out);

    // Replaces the table with text that no run would write, so that both the refusal and the later
    // replacement can be seen.
    sandbox.WriteFile("moon.csv", "mine");
    const CliResult refused = sandbox.Run(base);
    EXPECT_EQ(refused.Status, 1);
    EXPECT_EQ(refused.Out, "");
    EXPECT_EQ(refused.Err,
              "quelmar-cli: --output: " + (sandbox.Directory() / "moon.csv").string() + " exists (--force replaces it)\n");
    EXPECT_EQ(read("moon.csv"), "mine");

    std::vector<std::string> forced = base;
    forced.push_back("--force");
    const CliResult replaced = sandbox.Run(forced);
    ASSERT_EQ(replaced.Status, 0) << replaced.Err;
    EXPECT_EQ(read("moon.csv"), stdoutRun.Out);

    // A failing run leaves neither the file nor a temporary one behind.
    std::vector<std::string> failing = {"table", "--start", "2026-12-16T00:00", "--hours", "2", "--step", "30",
                                        "--output", "other.csv", "--stations", "missing.dat"};
    EXPECT_EQ(sandbox.Run(failing).Status, 1);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(sandbox.Directory())) {
        names.push_back(entry.path().filename().string());
    }
    // The whole directory is compared, so a temporary file under any name fails the test, not just
    // other.csv.
    EXPECT_EQ(names, std::vector<std::string>{"moon.csv"});
}

// Counts the pages of the same table with the print job and compares that with what pdfinfo reads
// from the file. A build without PDF output must say so, fail with status 1 and create no file.
TEST(TableCommand, PdfHasThePagesOfThePrintJob)
{
    CliSandbox sandbox;
    const std::vector<std::string> args = {"table", "--start", "2024-01-10T00:00", "--hours", "96", "--step", "5",
                                           "--format", "pdf", "--output", "moon.pdf"};
    const CliResult result = sandbox.Run(args);
    if (!TablePdfAvailable()) {
        EXPECT_EQ(result.Status, 1);
        EXPECT_EQ(result.Err,
                  "quelmar-cli: --format pdf: this build has no PDF output (it was built without the Qt parts)\n");
        EXPECT_FALSE(std::filesystem::exists(sandbox.Directory() / "moon.pdf"));
        return;
    }
    ASSERT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(result.Err, "");
    TableJobRequest request = RequestOf(Spans[4]);
    // The command line above names no stations, so the job gets the coordinates that the command
    // uses by default in place of those of Spans[4].
    request.Latitude1 = 52.812, request.Longitude1 = -6.3962, request.Latitude2 = 0, request.Longitude2 = 0;
    TableJob job(request);
    // Runs the job to its end because Pages() is needed for the complete table; the rows
    // themselves are not used.
    while (job.Next()) {
    }
    const std::string command = "pdfinfo '" + (sandbox.Directory() / "moon.pdf").string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string info;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        info += buffer;
    }
    // A missing pdfinfo ends up here too, since the shell then returns a status other than 0.
    ASSERT_EQ(pclose(pipe), 0) << info;
    // The line break after the number ends the match, so a count of 1 is not found in a line that
    // says 12. The blanks are the padding pdfinfo puts after the label.
    EXPECT_NE(info.find("Pages:           " + std::to_string(job.Pages()) + "\n"), std::string::npos) << info;
    EXPECT_NE(info.find("A4"), std::string::npos) << info;
}

// Compares status, empty output and the exact message. Status 2 is a fault in the command line,
// status 1 one of the file system. In the cases of 23.98 hours the duration ends at 23:58.8, yet a
// refusal is expected: the rows reach past the duration, and the last one would fall beyond the
// limit.
TEST(TableCommand, Errors)
{
    const std::string start = "2026-12-16T00:00";
    const struct {
        const char* Name;
        std::vector<std::string> Args;
        int Status;
        std::string Err;
    } cases[] = {
        {"no start", {"table", "--hours", "1", "--step", "10"}, 2,
         "quelmar-cli: --start: missing (the UTC time of the first row)\n"},
        {"no duration", {"table", "--start", start, "--step", "10"}, 2,
         "quelmar-cli: --hours: missing (the duration in hours)\n"},
        {"no step", {"table", "--start", start, "--hours", "1"}, 2,
         "quelmar-cli: --step: missing (the minutes between rows)\n"},
        {"step below a minute", {"table", "--start", start, "--hours", "1", "--step", "0.5"}, 2,
         "quelmar-cli: --step: \"0.5\" is less than one minute, the smallest step\n"},
        {"zero step", {"table", "--start", start, "--hours", "1", "--step", "0"}, 2,
         "quelmar-cli: --step: \"0\" is less than one minute, the smallest step\n"},
        {"fractional step", {"table", "--start", start, "--hours", "1", "--step", "1.5"}, 2,
         "quelmar-cli: --step: \"1.5\" is not a whole number of minutes\n"},
        {"zero duration", {"table", "--start", start, "--hours", "0", "--step", "10"}, 2,
         "quelmar-cli: --hours: \"0\" is not a duration: give more than 0 hours\n"},
        {"comma in the duration", {"table", "--start", start, "--hours", "1,5", "--step", "10"}, 2,
         "quelmar-cli: --hours: \"1,5\" is not a number: use '.' as the decimal point (\"1.5\")\n"},
        {"seconds in the start", {"table", "--start", "2026-12-16T00:00:30", "--hours", "1", "--step", "10"}, 2,
         "quelmar-cli: --start: \"2026-12-16T00:00:30\": the table starts on a whole minute\n"},
        {"past the calendar", {"table", "--start", "9999-12-31T00:00", "--hours", "24", "--step", "10"}, 2,
         "quelmar-cli: --hours: the table would run past 9999-12-31\n"},
        {"last row a minute past the calendar", {"table", "--start", "9999-12-31T00:00", "--hours", "23.98", "--step",
                                                  "1", "--all", "--format", "csv"}, 2,
         "quelmar-cli: --hours: the table would run past 9999-12-31\n"},
        {"precise model's last row at 2201", {"table", "--start", "2200-12-31T00:00", "--hours", "23.98", "--step", "1",
                                             "--model", "precise", "--format", "csv"}, 2,
         "quelmar-cli: --hours: the table would run past 2200, the end of the years the precise model covers\n"},
        {"precise model past 2200", {"table", "--start", "2200-12-31T00:00", "--hours", "48", "--step", "60",
                                     "--model", "precise", "--format", "csv"}, 2,
         "quelmar-cli: --hours: the table would run past 2200, the end of the years the precise model covers\n"},
        {"precise model printed", {"table", "--start", start, "--hours", "1", "--step", "10", "--model", "precise"}, 2,
         "quelmar-cli: --model precise: the printed table (text, pdf) stays with the classic series; csv and json "
         "take either model\n"},
        {"Doppler in the printed table", {"table", "--start", start, "--hours", "1", "--step", "10", "--freq", "144"},
         2, "quelmar-cli: --freq: the printed table (text, pdf) has no Doppler columns; csv and json have them\n"},
        {"pdf without a file", {"table", "--start", start, "--hours", "1", "--step", "10", "--format", "pdf"}, 2,
         "quelmar-cli: --format pdf: needs --output FILE\n"},
        {"force without a file", {"table", "--start", start, "--hours", "1", "--step", "10", "--force"}, 2,
         "quelmar-cli: --force: only with --output\n"},
        {"format of another command", {"table", "--start", start, "--hours", "1", "--step", "10", "--format", "xml"},
         2, "quelmar-cli: --format: \"xml\" is not a format of this command (text, csv, json, pdf)\n"},
        {"bad station", {"table", "--start", start, "--hours", "1", "--step", "10", "--station1", "JO3"}, 2,
         "quelmar-cli: --station1: \"JO3\" is not a Maidenhead locator (4, 6 or 8 characters)\n"},
        {"output without a name", {"table", "--start", start, "--hours", "1", "--step", "10", "--output="}, 2,
         "quelmar-cli: --output: needs a file name\n"},
        {"output onto a directory", {"table", "--start", start, "--hours", "1", "--step", "10", "--output", "folder",
                                     "--force"}, 1,
         "quelmar-cli: --output: $DIR/folder exists and is not a regular file\n"},
        {"output into a missing directory", {"table", "--start", start, "--hours", "1", "--step", "10", "--output",
                                             "none/moon.csv"}, 1,
         "quelmar-cli: --output: cannot create a file beside $DIR/none/moon.csv: No such file or directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        CliSandbox sandbox;
        // The target of the case that writes onto a directory; --force must not replace it.
        std::filesystem::create_directory(sandbox.Directory() / "folder");
        const CliResult result = sandbox.Run(c.Args);
        EXPECT_EQ(result.Status, c.Status);
        EXPECT_EQ(result.Out, "");
        std::string expected = c.Err;
        // $DIR stands for the sandbox path, which is not known until the case runs. No message
        // holds it twice.
        if (const auto at = expected.find("$DIR"); at != std::string::npos) {
            expected.replace(at, 4, sandbox.Directory().string());
        }
        EXPECT_EQ(result.Err, expected);
    }
}

// A stream that refuses every byte, as a full disk does.
class FullDisk : public std::streambuf {
protected:
    // The buffer sets up no storage, so each single character a stream puts out comes here, and
    // the end-of-file value makes the stream fail.
    int overflow(int) override { return traits_type::eof(); }
    // Whole strings take this way instead of overflow, so both have to refuse. Returning 0 says
    // that none of the characters was taken.
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

// Standard output that cannot be written must end in status 1 and a message, in place of a table
// that is silently cut short or missing.
TEST(TableCommand, AFailedWriteIsAFailure)
{
    for (const char* format : {"csv", "json", "text"}) {
        SCOPED_TRACE(format);
        FullDisk disk;
        std::ostream out(&disk);
        std::ostringstream err;
        // Calls RunCli directly, because the output stream has to be the failing one. The error
        // stream is an ordinary one, so that the message can be read.
        CommandEnvironment environment{out, err, std::filesystem::temp_directory_path(), [] { return UtcTime{}; }, '.'};
        // Two days in steps of one minute with every row make more than 2800 rows, a long output
        // for each of the three formats.
        const std::vector<std::string> args = {"table", "--start", "2027-01-01T00:00", "--hours", "48", "--step", "1",
                                               "--all", "--format", format, "--station1", "0,0", "--station2", "0,0"};
        EXPECT_EQ(RunCli(args, environment), 1);
        EXPECT_EQ(err.str(), "quelmar-cli: cannot write to standard output\n");
    }
}

// Without --all the rows with the Moon down are left out. When none remains, the output must still
// be valid JSON and the run a success.
TEST(TableCommand, JsonOfNoRowsIsAnEmptyArray)
{
    CliSandbox sandbox;
    // The Moon stays below station 1's horizon for this hour.
    const CliResult result = sandbox.Run({"table", "--start", "2026-12-16T00:00", "--hours", "1", "--step", "30",
                                          "--station1", "52.812N,6.396E", "--format", "json"});
    ASSERT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Out, "[]\n");
}

TEST(TableCommand, NowStartsOnTheCurrentMinute)
{
    CliSandbox sandbox;
    // The 42.5 seconds must be dropped: a table from "now" has to equal the one from 18:30
    // exactly, not one rounded up to 18:31.
    sandbox.Now = UtcTime{2026, 12, 16, 18, 30, 42.5, "5"};
    const CliResult now = sandbox.Run({"table", "--start", "now", "--hours", "1", "--step", "10", "--all", "--format", "csv"});
    const CliResult given = sandbox.Run(
        {"table", "--start", "2026-12-16T18:30", "--hours", "1", "--step", "10", "--all", "--format", "csv"});
    ASSERT_EQ(now.Status, 0) << now.Err;
    EXPECT_EQ(now.Out, given.Out);
}

// A date alone starts at its midnight, as windows --from takes it; so does
// azel --at.
TEST(TableCommand, DateAloneIsItsMidnight)
{
    // Pairs of command lines that must print the same. They also cover the two ways of writing a
    // time, with a T or a blank between date and time.
    const struct {
        const char* Name;
        std::vector<std::string> DateAlone;
        std::vector<std::string> Midnight;
    } cases[] = {
        {"table --start", {"table", "--start", "2026-12-16", "--hours", "2", "--step", "10", "--all", "--format", "csv"},
         {"table", "--start", "2026-12-16T00:00", "--hours", "2", "--step", "10", "--all", "--format", "csv"}},
        {"table --start, a leap day", {"table", "--start", "2028-02-29", "--hours", "1", "--step", "30", "--all"},
         {"table", "--start", "2028-02-29 00:00", "--hours", "1", "--step", "30", "--all"}},
        {"azel --at", {"azel", "--at", "2026-12-16", "--format", "json"},
         {"azel", "--at", "2026-12-16T00:00:00Z", "--format", "json"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        CliSandbox sandbox;
        const CliResult alone = sandbox.Run(c.DateAlone);
        const CliResult midnight = sandbox.Run(c.Midnight);
        ASSERT_EQ(alone.Status, 0) << alone.Err;
        ASSERT_EQ(midnight.Status, 0) << midnight.Err;
        EXPECT_EQ(alone.Out, midnight.Out);
    }
    CliSandbox sandbox;
    // February 2026 has 28 days. The date must be refused with status 2, not carried over into
    // March.
    const CliResult noDate = sandbox.Run({"table", "--start", "2026-02-30", "--hours", "1", "--step", "10"});
    EXPECT_EQ(noDate.Status, 2);
    EXPECT_EQ(noDate.Err, "quelmar-cli: --start: \"2026-02-30\" is not a date of the calendar\n");
}

// The program's PDF under a file size limit, as a full disk stops it: the
// failure and its cause are reported and no file is left, the temporary ones
// included. As a process, because the limit applies to the whole process.
TEST(TableCommand, PdfThatCannotBeWrittenWhollyFailsAndLeavesNoFile)
{
    if (!TablePdfAvailable()) {
        GTEST_SKIP() << "built without the Qt parts";
    }
    CliSandbox sandbox;
    // Paths are turned into strings before the fork, so that the child has little left to do
    // before it starts the program.
    const std::string err = (sandbox.Directory() / "stderr.txt").string();
    const std::string directory = sandbox.Directory().string();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Writes past 8 KiB fail with EFBIG instead of stopping the process.
        std::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limit alike, in bytes. Both the limit and the ignored signal stay in force
        // across execl, so they apply to the program under test, while the test process itself is
        // unaffected.
        const rlimit limit{8192, 8192};
        setrlimit(RLIMIT_FSIZE, &limit);
        const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Sends the child's standard error to the file. The program starts in the sandbox so that
        // the plain name t.pdf ends up there.
        if (chdir(directory.c_str()) != 0 || errFd < 0 || dup2(errFd, 2) < 0) {
            // _exit and not exit, because the child is a copy of the test program and must not run
            // its exit handlers or write out its buffers a second time. The status 127 differs
            // from the expected 1, so a failed setup cannot pass for the failure under test.
            _exit(127);
        }
        // The list of arguments has no fixed length and ends at a null pointer; the cast makes
        // sure that a pointer is passed there.
        execl(QUELMAR_CLI_PATH, QUELMAR_CLI_PATH, "table", "--start", "2026-12-16T00:00", "--hours", "24", "--step",
              "10", "--format", "pdf", "--output", "t.pdf", static_cast<char*>(nullptr));
        // Reached when execl itself fails, since on success it does not return.
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A program stopped by the signal has no exit status, and the check after this one would then
    // mean nothing.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream in(err);
    std::string message((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(message.find("t.pdf"), std::string::npos) << message;
    // The system's text for EFBIG: the message must give the cause as well as the file.
    EXPECT_NE(message.find("File too large"), std::string::npos) << message;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(sandbox.Directory())) {
        names.push_back(entry.path().filename().string());
    }
    // The redirected standard error is the one file allowed to remain, so neither t.pdf nor a
    // temporary file may be there.
    EXPECT_EQ(names, std::vector<std::string>{"stderr.txt"});
}

} // namespace
