// quelmar-cli table: the rows of the printed table of Moon positions for a
// span of time, as text, CSV, JSON or the printed pages as PDF. Rows are
// written as they are computed; nothing of a long table is held.

#include "cli/CliError.h"
#include "cli/Command.h"
#include "cli/Json.h"
#include "cli/Numbers.h"
#include "cli/OutputFile.h"
#include "cli/SharedOptions.h"
#include "cli/TablePdf.h"
#include "common/Calendar.h"
#include "common/DisplayPattern.h"
#include "print/core/TableJob.h"

#include <cerrno>
#include <cmath>
#include <memory>
#include <ostream>

int RunTableCommand(std::span<const std::string> arguments, CommandEnvironment& environment);

namespace {

constexpr OptionDefinition OwnOptions[] = {
    {"start", "TIME",
     "UTC time of the first row, on a whole minute (YYYY-MM-DDTHH:MM, YYYY-MM-DD for its midnight, or now)"},
    {"hours", "H", "duration in hours, more than 0"},
    {"step", "MIN", "minutes from one row to the next, a whole number, at least 1"},
    {"all", "", "every row, not only those with the Moon at or above station 1's horizon"},
    {"format", "text|csv|json|pdf", "output format (default text)"},
    {"output", "FILE", "write to FILE instead of stdout (required for pdf); an existing FILE is refused"},
    {"force", "", "replace an existing --output FILE"},
};

// RunTableCommand compares these names again as literals, and its last branch writes text; a name
// added here needs a branch there too, or it comes out as text.
constexpr std::string_view Formats[] = {"text", "csv", "json", "pdf"};

constexpr std::string_view Description =
    "The rows of the printed table of Moon positions: from --start every --step\n"
    "minutes up to --hours later (and one step beyond, as the print window does),\n"
    "a row while the Moon is at or above station 1's horizon, every row with --all.\n"
    "CSV and JSON carry the numbers at full precision with '.' as the decimal\n"
    "point, the Moon's range rate at each station and, with --freq, the Doppler\n"
    "shifts; text shows the printed table's texts, pdf its pages.";

constexpr std::string_view Examples =
    "  quelmar-cli table --start 2026-12-16T00:00 --hours 24 --step 10\n"
    "  quelmar-cli table --start 2026-12-16T18:00 --hours 6 --step 1 --format csv --station1 JO32kt\n"
    "  quelmar-cli table --start 2027-01-01T00:00 --hours 8760 --step 1 --all --format csv --output year.csv\n"
    "  quelmar-cli table --start 2026-12-16T00:00 --hours 48 --step 5 --format pdf --output moon.pdf\n";

// The machine formats' keys in column order; the first ones are those of
// the printed table, later ones are only ever appended.
constexpr std::string_view BaseKeys[] = {"date", "time", "moon_el1", "moon_az1", "spacing1", "moon_el2", "moon_az2",
                                         "spacing2", "distance_km", "semi_diameter_arcmin", "declination",
                                         "range_rate1_km_s", "range_rate2_km_s"};
constexpr std::string_view DopplerKeys[] = {"doppler_echo1_hz", "doppler_echo2_hz", "doppler_between_hz"};

// One validated request in the forms its users need: Job drives TableJob, Sky carries the model
// choice and the frequency, and Stations serves the sky and range rate computations. ReadSpan
// copies the coordinates from Stations into Job so that both describe the same places.
struct TableSpan {
    TableJobRequest Job;
    SkyRequest Sky;
    std::array<Station, 2> Stations;
};

// The figures of one printed row: from the job's state (series) or from
// the precise model at the row's instant.
struct RowFigures {
    double Values[11]; ///< the numbers of BaseKeys from moon_el1 on
    double Doppler[3]; ///< when a frequency is given
};

// Gives the CSV and JSON writers one stream of rows whichever model is chosen. TableJob sets the
// row times in both cases; the model decides where the figures come from and who applies the
// horizon rule.
class RowSource {
public:
    explicit RowSource(const TableSpan& span) : span_(span), job_(span.Job), rates_(span.Stations) {}

    // The next row that is printed, with its figures.
    bool Next(TableRow& row, RowFigures& figures)
    {
        // Loops rather than returning at once, since a row below the horizon is skipped and the
        // job is asked for the following one. False means that the job has run out of rows.
        while (std::optional<TableRow> next = job_.Next()) {
            const UtcInstant instant{next->Date, next->TimeOfDay};
            if (span_.Sky.Model.Model == EphemerisModel::Precise) {
                const Sky sky = ComputeRequestedSky(span_.Sky, instant, span_.Stations);
                // The horizon is judged by the precise elevation here, not by the job's DataLine
                // flag, which rests on the job's own figures. An elevation of exactly 0 still
                // counts as up.
                if (!span_.Job.EveryRow && sky.Stations[0].Moon.Elevation < 0) {
                    continue;
                }
                const StationSky& a = sky.Stations[0];
                const StationSky& b = sky.Stations[1];
                // The order is that of BaseKeys from moon_el1 on, eleven values in all. Both
                // branches must keep it, as the writers label values by position and Fill picks
                // the range rates by index.
                Fill(figures, {a.Moon.Elevation, a.Moon.Azimuth, a.Spacing, b.Moon.Elevation, b.Moon.Azimuth,
                               b.Spacing, sky.MoonDistanceKm, sky.MoonSemiDiameter, sky.MoonDeclination,
                               a.Moon.RangeRateKmS, b.Moon.RangeRateKmS});
            } else {
                if (!next->Lines.DataLine) {
                    continue;
                }
                const EphemerisState& s = next->Figures;
                // The job's state supplies the first nine values; the two range rates are found
                // separately for the same instant.
                const std::array<double, 2> rates = rates_.At(instant);
                Fill(figures, {s.MoonElevation1, s.MoonAzimuth1, s.Spacing1, s.MoonElevation2, s.MoonAzimuth2,
                               s.Spacing2, s.Distance, s.MoonSemiDiameter, s.MoonDeclination, rates[0], rates[1]});
            }
            // Moved last, because s refers into next while the figures are filled. Under the
            // precise model row.Figures still holds the job's own values, so callers take the
            // numbers from figures and just the date and time from row.
            row = std::move(*next);
            return true;
        }
        return false;
    }

private:
    void Fill(RowFigures& figures, std::initializer_list<double> values) const
    {
        // The copy has no bounds check: a list longer than the eleven places of Values would write
        // past the array.
        std::copy(values.begin(), values.end(), figures.Values);
        // Without a frequency Doppler is left as it was, so the writers test the same optional
        // before they print it. Values 9 and 10 are the range rates of station 1 and station 2.
        if (span_.Sky.FrequencyMHz) {
            const double f = *span_.Sky.FrequencyMHz;
            figures.Doppler[0] = DopplerEchoHz(f, figures.Values[9]);
            figures.Doppler[1] = DopplerEchoHz(f, figures.Values[10]);
            figures.Doppler[2] = DopplerBetweenHz(f, figures.Values[9], figures.Values[10]);
        }
    }

    // Held by reference, so the TableSpan must outlive the RowSource.
    const TableSpan& span_;
    TableJob job_;
    SeriesRangeRateFinder rates_;
};

// Writes value with leading zeros in exactly width places, filling from the right: 7 in width 2
// gives "07". Value must not be negative and width at most 8, the size of the buffer; digits that
// do not fit in width are dropped from the left.
void AppendDigits(std::string& out, int value, int width)
{
    char digits[8];
    for (int i = width - 1; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    out.append(digits, static_cast<std::size_t>(width));
}

// "2026-12-16" and "18:30" of a row, with `between` between them. Rows are
// written by the hundred thousand: no formatted printing here.
void AppendDateAndTime(std::string& out, const TableRow& row, char between)
{
    // With a four-digit year the result is always 16 characters, the date in 0 to 9, the separator
    // at 10 and the time from 11. WriteJson and WriteText cut the string at these positions.
    const CivilDate date = CivilFromDayNumber(row.Date);
    AppendDigits(out, date.Year, 4);
    out += '-';
    AppendDigits(out, date.Month, 2);
    out += '-';
    AppendDigits(out, date.Day, 2);
    out += between;
    AppendDigits(out, static_cast<int>(row.Hours), 2);
    out += ':';
    AppendDigits(out, static_cast<int>(row.Minutes), 2);
}

// Where the table goes, and how a failed write there is reported.
struct Destination {
    std::ostream& Stream;
    std::string Failure; ///< "cannot write to standard output"
};

// Writes out in pieces so that a long table never sits in memory.
class ChunkedWriter {
public:
    explicit ChunkedWriter(const Destination& destination) : stream_(destination.Stream), failure_(destination.Failure)
    {
        // A row is finished before the size is checked, so the buffer passes Chunk a little; the
        // extra 1024 bytes let it do so without growing again.
        buffer_.reserve(Chunk + 1024);
    }
    // The reference stays valid for the writer's whole life, since Flush clears this same string
    // and never replaces it. The writers therefore fetch it once and keep appending.
    std::string& Buffer() { return buffer_; }
    void MaybeFlush()
    {
        if (buffer_.size() >= Chunk) {
            Flush();
        }
    }
    void Flush()
    {
        // Cleared first so that an error number left by some earlier call is not reported as the
        // cause of this write's failure.
        errno = 0;
        stream_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        buffer_.clear();
        // A full disk or a closed reader ends the work at once.
        if (!stream_) {
            // Taken before the next call, which could change errno. A nonzero code from
            // StandardOutputError has precedence over it.
            const int error = errno;
            const int kept = StandardOutputError(stream_);
            throw WriteError(failure_, kept != 0 ? kept : error);
        }
    }

private:
    static constexpr std::size_t Chunk = 1 << 16;
    std::ostream& stream_;
    // A reference into the Destination, which must therefore outlive the writer.
    const std::string& failure_;
    std::string buffer_;
};

void WriteCsv(const TableSpan& span, const Destination& destination)
{
    ChunkedWriter writer(destination);
    std::string& out = writer.Buffer();
    const bool doppler = span.Sky.FrequencyMHz.has_value();
    // The header goes out before the first row is asked for, so a span with no printed row still
    // gives a valid CSV file of one line.
    bool first = true;
    for (std::string_view key : BaseKeys) {
        out += first ? "" : ",";
        out += key;
        first = false;
    }
    if (doppler) {
        for (std::string_view key : DopplerKeys) {
            out += ',';
            out += key;
        }
    }
    out += '\n';
    RowSource rows(span);
    TableRow row;
    RowFigures figures{};
    while (rows.Next(row, figures)) {
        AppendDateAndTime(out, row, ',');
        for (double value : figures.Values) {
            out += ',';
            AppendShortestNumber(out, value);
        }
        if (doppler) {
            for (double value : figures.Doppler) {
                out += ',';
                AppendShortestNumber(out, value);
            }
        }
        out += '\n';
        writer.MaybeFlush();
    }
    // Sends the remainder that MaybeFlush left below the 65536 byte threshold; without it a short
    // table would give no output at all.
    writer.Flush();
}

void WriteJson(const TableSpan& span, const Destination& destination)
{
    ChunkedWriter writer(destination);
    std::string& out = writer.Buffer();
    const bool doppler = span.Sky.FrequencyMHz.has_value();
    out += '[';
    RowSource rows(span);
    TableRow row;
    RowFigures figures{};
    bool first = true;
    while (rows.Next(row, figures)) {
        // The separator is written before each object and not after it, as it is not known in
        // advance whether another row follows.
        out += first ? "\n{" : ",\n{";
        first = false;
        std::string dateTime;
        AppendDateAndTime(dateTime, row, ' ');
        out += "\"date\": ";
        AppendJsonString(out, std::string_view(dateTime).substr(0, 10));
        out += ", \"time\": ";
        AppendJsonString(out, std::string_view(dateTime).substr(11));
        for (std::size_t i = 0; i < std::size(figures.Values); ++i) {
            out += ", \"";
            // The first two keys, date and time, are written above, so figure 0 belongs to
            // BaseKeys[2], moon_el1, and figure 10 to BaseKeys[12], range_rate2_km_s.
            out += BaseKeys[i + 2];
            out += "\": ";
            AppendShortestNumber(out, figures.Values[i]);
        }
        if (doppler) {
            for (std::size_t i = 0; i < std::size(figures.Doppler); ++i) {
                out += ", \"";
                out += DopplerKeys[i];
                out += "\": ";
                AppendShortestNumber(out, figures.Doppler[i]);
            }
        }
        out += '}';
        writer.MaybeFlush();
    }
    // With no rows the bracket closes directly and gives "[]", a valid empty array.
    out += first ? "]\n" : "\n]\n";
    writer.Flush();
}

// The printed table's texts: its patterns, its date lines and its pages.
struct TextColumn {
    const char* Head1;
    const char* Head2;
    std::string_view Pattern;
    int Width;
};

// The entries pair by position with the values array in WriteText, so an added or moved column has
// to change in both places. The widths cover the nine figures; the time before them takes five
// characters, as do "Time " and "UTC  " in the header.
constexpr TextColumn TextColumns[] = {
    {"EL-", "Moon", "##0.00", 8},      {"AZ-", "Moon", "##0.00", 8},  {"Spacing", "Moon/Sun", "##0.00", 10},
    {"EL-", "Moon", "##0.00", 8},      {"AZ-", "Moon", "##0.00", 8},  {"Spacing", "Moon/Sun", "##0.00", 10},
    {"Distance", "Km", "######", 10}, {"S.D.", "Moon", "00.000", 8}, {"Decl.", "Moon", "##0.00", 8},
};

void AppendRight(std::string& out, std::string_view text, int width)
{
    // A text as wide as its column or wider gets no blanks and is never cut; it pushes the rest of
    // the line to the right instead.
    for (int i = static_cast<int>(text.size()); i < width; ++i) {
        out += ' ';
    }
    out += text;
}

void AppendPageHeader(std::string& out, const TableSpan& span, char separator)
{
    out += "EME - Preview                                        Moon Positions\n";
    for (std::size_t i = 0; i < 2; ++i) {
        out += i == 0 ? "Station 1: " : "    Station 2: ";
        out += "Lat. " + FormatPattern("###0.00", span.Stations[i].Latitude, separator);
        out += "  Long. " + FormatPattern("###0.00", span.Stations[i].Longitude, separator);
    }
    out += "\n";
    out += "Time ";
    for (const TextColumn& column : TextColumns) {
        AppendRight(out, column.Head1, column.Width);
    }
    out += "\nUTC  ";
    for (const TextColumn& column : TextColumns) {
        AppendRight(out, column.Head2, column.Width);
    }
    out += "\n";
}

void WriteText(const TableSpan& span, const Destination& destination, char separator)
{
    ChunkedWriter writer(destination);
    std::string& out = writer.Buffer();
    // The first page's header is written here; later ones follow from the NewPage flag inside the
    // loop.
    AppendPageHeader(out, span, separator);
    TableJob job(span.Job);
    while (std::optional<TableRow> row = job.Next()) {
        // The three flags are tested independently and in page order, so a row without a data line
        // can still bring a new page or a date line.
        if (row->Lines.NewPage) {
            out += "\f\n";
            AppendPageHeader(out, span, separator);
        }
        if (row->Lines.DateLine) {
            out += "Date: " + FormatDate(row->Date) + "\n";
        }
        if (row->Lines.DataLine) {
            std::string dateTime;
            AppendDateAndTime(dateTime, *row, ' ');
            out += dateTime.substr(11);
            const EphemerisState& s = row->Figures;
            const double values[] = {s.MoonElevation1, s.MoonAzimuth1, s.Spacing1, s.MoonElevation2, s.MoonAzimuth2,
                                     s.Spacing2, s.Distance, s.MoonSemiDiameter, s.MoonDeclination};
            for (std::size_t i = 0; i < std::size(values); ++i) {
                AppendRight(out, FormatPattern(TextColumns[i].Pattern, values[i], separator), TextColumns[i].Width);
            }
            out += "\n";
        }
        writer.MaybeFlush();
    }
    writer.Flush();
}

// Tells a missing option from one given as 0: zero is returned like any number, and the range
// checks are left to the caller.
double RequiredNumber(const OptionValues& values, std::string_view name, std::string_view what)
{
    const std::optional<double> value = ReadNumber(values, name);
    if (!value) {
        throw UsageError("--" + std::string(name) + ": missing (" + std::string(what) + ")");
    }
    return *value;
}

// Checks the options and turns them into one TableSpan. The end of the table is worked out before
// anything is computed, so a span that is too long is refused at once and not after many rows have
// been written.
TableSpan ReadSpan(const OptionValues& values, const CommandEnvironment& environment)
{
    TableSpan span;
    span.Sky = ReadSkyRequest(values);
    if (!values.Has("start")) {
        throw UsageError("--start: missing (the UTC time of the first row)");
    }
    UtcTime start = ReadTime(values, "start", environment);
    // The current time rarely falls on a whole minute, so it is cut down to one: 18:30:45 becomes
    // 18:30. A typed time with seconds is refused instead of being changed silently.
    if (*values.Value("start") == "now") {
        start.Second = 0;
        start.FractionDigits.clear();
    } else if (start.Second != 0) {
        throw UsageError("--start: \"" + *values.Value("start") + "\": the table starts on a whole minute");
    }
    const double hours = RequiredNumber(values, "hours", "the duration in hours");
    // Written as a negated comparison so that a value that is not a number fails it as well.
    if (!(hours > 0)) {
        throw UsageError("--hours: \"" + *values.Value("hours") + "\" is not a duration: give more than 0 hours");
    }
    const double step = RequiredNumber(values, "step", "the minutes between rows");
    if (step < 1) {
        throw UsageError("--step: \"" + *values.Value("step") + "\" is less than one minute, the smallest step");
    }
    if (step != std::floor(step)) {
        throw UsageError("--step: \"" + *values.Value("step") + "\" is not a whole number of minutes");
    }
    // The job's last row lies one step past the duration, and half a minute
    // of slack (TableRowPastEnd) can take one row more: check that one.
    const UtcInstant first = ToInstant(start);
    // Rows count from 0 at the start time. For 24 hours in steps of 10 minutes this is floor((1440
    // + 10 + 0.5) / 10) = floor(145.05) = 145, a last row 1450 minutes after the start, one step
    // past the 24 hours.
    double lastRow = std::floor((hours * 60 + step + 0.5) / step);
    // The division may be a row off either way; a few steps settle it (more
    // would not, for a duration beyond a double's whole numbers).
    for (int i = 0; i < 2 && lastRow > 0 && TableRowPastEnd(lastRow * step / 60, hours, step); ++i) {
        --lastRow;
    }
    for (int i = 0; i < 2 && !TableRowPastEnd((lastRow + 1) * step / 60, hours, step); ++i) {
        ++lastRow;
    }
    // Minutes become days by the division by 1440: row 145 at 10 minutes lies about 1.007 days
    // after the start.
    const double lastDay = first.DayNumber + first.TimeOfDay + lastRow * step / 1440;
    // The added day admits every time of day on the last date itself. The negated form also
    // refuses a result that is not a number.
    if (!(lastDay < LastTableDate + 1)) {
        throw UsageError("--hours: the table would run past 9999-12-31");
    }
    CheckModelCovers(span.Sky, start, "--start");
    if (span.Sky.Model.Model == EphemerisModel::Precise) {
        // The start was checked just above; this looks at the other end. It comes after the 9999
        // check, so the day converted here is already bounded.
        const CivilDate last = CivilFromDayNumber(lastDay);
        if (last.Year > 2200) {
            throw UsageError("--hours: the table would run past 2200, the end of the years the precise model covers");
        }
    }
    span.Stations = ResolveStations(values, environment);
    for (Station& station : span.Stations) {
        station.Height = span.Sky.HeightM;
    }
    // The job receives a day, an hour and a minute but no seconds, which is why the start had to
    // be a whole minute.
    span.Job.StartDate = first.DayNumber;
    span.Job.StartHours = start.Hour;
    span.Job.StartMinutes = start.Minute;
    span.Job.DurationHours = hours;
    span.Job.StepMinutes = step;
    span.Job.Latitude1 = span.Stations[0].Latitude;
    span.Job.Longitude1 = span.Stations[0].Longitude;
    span.Job.Latitude2 = span.Stations[1].Latitude;
    span.Job.Longitude2 = span.Stations[1].Longitude;
    span.Job.EveryRow = values.Has("all");
    return span;
}

} // namespace

int RunTableCommand(std::span<const std::string> arguments, CommandEnvironment& environment)
{
    const std::vector<OptionDefinition> options = JoinOptions({OwnOptions, StationOptionDefinitions(), ModelOptionDefinitions()});
    const OptionValues values = ParseOptions(arguments, options);
    // Answered before any required option is looked at, so --help works without --start, --hours
    // or --step.
    if (values.Has("help")) {
        environment.Out << FormatHelp({"quelmar-cli table --start TIME --hours H --step MIN [--all] [STATIONS] [MODEL] "
                                       "[--format text|csv|json|pdf] [--output FILE [--force]]",
                                       Description, options, Examples});
        return ExitSuccess;
    }
    const std::string format = ReadFormat(values, Formats, "text");
    const std::optional<std::string> output = values.Value("output");
    // An empty name joined to the working directory would denote the directory itself.
    if (output && output->empty()) {
        throw UsageError("--output: needs a file name");
    }
    if (values.Has("force") && !output) {
        throw UsageError("--force: only with --output");
    }
    if (format == "pdf" && !output) {
        throw UsageError("--format pdf: needs --output FILE");
    }
    const TableSpan span = ReadSpan(values, environment);
    // The text and PDF writers work from span.Job, which carries neither a model nor a frequency.
    // Those options are refused here because the pages would otherwise ignore them without a word.
    const bool printedForm = format == "text" || format == "pdf";
    if (printedForm && span.Sky.Model.Model == EphemerisModel::Precise) {
        throw UsageError("--model precise: the printed table (text, pdf) stays with the classic series; "
                         "csv and json take either model");
    }
    if (printedForm && span.Sky.FrequencyMHz) {
        throw UsageError("--freq: the printed table (text, pdf) has no Doppler columns; csv and json have them");
    }
    // Placed before the OutputFile is created, so that this failure comes before any output is
    // opened.
    if (format == "pdf" && !TablePdfAvailable()) {
        WriteTablePdf(span.Job, "", ""); // says that this build has none
    }

    std::unique_ptr<OutputFile> file;
    if (output) {
        // The joining operator lets an absolute --output path replace the working directory; a
        // relative one is taken from there.
        file = std::make_unique<OutputFile>(environment.WorkingDirectory / *output, values.Has("force"));
    }
    const Destination destination = file ? Destination{file->Stream(), "--output: cannot write " + file->Path().string()}
                                         : Destination{environment.Out, "cannot write to standard output"};
    if (format == "csv") {
        WriteCsv(span, destination);
    } else if (format == "json") {
        WriteJson(span, destination);
    } else if (format == "pdf") {
        // The PDF is written by file name and not through the stream: the temporary path receives
        // the pages, the final path appears in error messages.
        WriteTablePdf(span.Job, file->TemporaryPath().string(), (environment.WorkingDirectory / *output).string());
    } else {
        WriteText(span, destination, environment.DecimalSeparator);
    }
    if (file) {
        // Reached when the writer has returned normally; a failed write leaves by exception and
        // skips the commit.
        file->Commit();
    }
    return ExitSuccess;
}
