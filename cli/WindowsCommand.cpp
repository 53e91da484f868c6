// quelmar-cli windows: the common Moon windows of the two stations over a span
// of days, as the Planner window lists them.

#include "cli/CliError.h"
#include "cli/Command.h"
#include "cli/ConditionsOptions.h"
#include "cli/Numbers.h"
#include "cli/SharedOptions.h"
#include "cli/UtcTime.h"
#include "common/UtcSeconds.h"
#include "planner/core/CommonWindows.h"
#include "planner/core/WindowsFormat.h"

#include <cmath>
#include <ostream>
#include <stdexcept>

int RunWindowsCommand(std::span<const std::string> arguments, CommandEnvironment& environment);

namespace {

// The ranges and defaults told here are literals in ReadDays, ReadMinimum and RunWindowsCommand,
// and have to be changed together with them.
constexpr OptionDefinition OwnOptions[] = {
    {"from", "DATE", "first UTC day, YYYY-MM-DD, or a UTC time YYYY-MM-DDTHH:MM[:SS] (default today, 00:00)"},
    {"days", "N", "length of the span in days, 1 to 366 (default 7)"},
    {"min-elevation", "DEG", "minimum Moon elevation at both stations, -5 to 90 degrees (default 0)"},
    {"min-elevation1", "DEG", "minimum Moon elevation at station 1, -5 to 90 degrees"},
    {"min-elevation2", "DEG", "minimum Moon elevation at station 2, -5 to 90 degrees"},
    {"format", "text|csv|json", "output format (default text)"},
};

constexpr std::string_view Formats[] = {"text", "csv", "json"};

constexpr std::string_view Description =
    "The common Moon windows of the two stations: the intervals in which the Moon\n"
    "stands at or above both stations' minimum elevations, each edge to the\n"
    "second. For each window the highest Moon elevation at each station, the\n"
    "Moon's distance at the window's middle with its extra path loss against\n"
    "perigee (40 log10(d / 356400 km) dB), and the smallest angle between the Moon\n"
    "and the Sun seen from the Earth's centre. A window open at the span's start\n"
    "or end is cut there: '<' or '>' in the text, cut_at_start / cut_at_end in\n"
    "JSON, the CSV column cut (start, end, both or empty). In JSON and CSV also\n"
    "the path conditions at --freq (default 144 MHz) with the beams and receivers\n"
    "of --hpbw and --tr as the conditions command takes them: each station's best\n"
    "degradation over the window (dB, the highest over its first and last second\n"
    "and every whole minute between) and the MNR of the polarisation offset at\n"
    "the window's middle. CSV columns:\n"
    "start,end,duration_minutes,max_moon_el1,max_moon_el2,distance_km,\n"
    "extra_path_loss_db,min_separation,cut,best_dgrd_db1,best_dgrd_db2,mnr_mid_db;\n"
    "the Planner window's \"Save list...\" writes the same file.";

constexpr std::string_view Examples =
    "  quelmar-cli windows\n"
    "  quelmar-cli windows --from 2026-12-20 --days 3 --station1 JO32kt --station2 FN20qr\n"
    "  quelmar-cli windows --min-elevation 10 --format csv > windows.csv\n"
    "  quelmar-cli windows --min-elevation1 5 --min-elevation2 15 --model precise --format json\n"
    "  quelmar-cli windows --freq 1296 --hpbw1 3 --hpbw2 1.5 --tr 40 --format csv\n";

std::string Quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

// Gives the span's start on a whole second. Without --from that is 00:00 of the current UTC day,
// so the list does not depend on the hour at which the command is run.
UtcTime ReadStart(const OptionValues& values, const CommandEnvironment& environment)
{
    const std::optional<std::string> text = values.Value("from");
    if (!text) {
        UtcTime today = environment.Now();
        today.Hour = 0;
        today.Minute = 0;
        today.Second = 0;
        today.FractionDigits.clear();
        return today;
    }
    // A bare date is its day's first second.
    const bool dateOnly = text->find_first_of("Tt ") == std::string::npos;
    // The separator decides which parser reads the text: 2026-12-20 goes to ParseUtcDate,
    // 2026-12-20T18:30 to ParseUtcTime.
    UtcTime start = dateOnly ? ParseUtcDate("--from", *text) : ParseUtcTime("--from", *text);
    // The search counts in whole seconds, so 18:30:00.75 starts at 18:30:00; the digits are
    // cleared to agree with it.
    start.Second = std::floor(start.Second);
    start.FractionDigits.clear();
    return start;
}

long long ReadDays(const OptionValues& values)
{
    const std::optional<double> days = ReadNumber(values, "days");
    if (!days) {
        return 7;
    }
    // A fraction such as 2.5 is refused, not rounded, and the conversion below is therefore exact.
    if (*days != std::floor(*days) || *days < 1 || *days > 366) {
        throw UsageError("--days: " + Quoted(*values.Value("days")) + " is not a whole number of days from 1 to 366");
    }
    return static_cast<long long>(*days);
}

// The fallback is returned unchecked. For the options of a single station it is the value of
// --min-elevation, which has been through this check itself or is 0.
double ReadMinimum(const OptionValues& values, std::string_view name, double fallback)
{
    const std::optional<double> value = ReadNumber(values, name);
    if (!value) {
        return fallback;
    }
    if (*value < -5 || *value > 90) {
        throw UsageError("--" + std::string(name) + ": " + Quoted(*values.Value(name))
                         + " lies outside -5 to 90 degrees");
    }
    return *value;
}

// The way back from UtcSecondOf, used to find the calendar date of the span's end.
UtcTime TimeOfSecond(long long utcSecond)
{
    const UtcFields f = FieldsOf(utcSecond);
    return {f.Year, f.Month, f.Day, f.Hour, f.Minute, static_cast<double>(f.Second), ""};
}

// The text table with the locale's decimal separator in its figures (the
// times have none).
std::string LocalText(const std::vector<CommonWindow>& windows, char separator)
{
    std::string text = FormatWindowsText(windows);
    // A list without windows has no figures to change.
    if (windows.empty() || separator == '.') {
        return text;
    }
    // Starts at the end of the first line, so points in the heading stay. Below it every point is
    // replaced, 12.5 becoming 12,5, which is right only while the rows hold no other points.
    // Without a line break find gives npos and the loop does not run.
    for (std::size_t i = text.find('\n'); i < text.size(); ++i) {
        if (text[i] == '.') {
            text[i] = separator;
        }
    }
    return text;
}

} // namespace

int RunWindowsCommand(std::span<const std::string> arguments, CommandEnvironment& environment)
{
    const std::vector<OptionDefinition> options =
        JoinOptions({OwnOptions, StationOptionDefinitions(), ModelOptionDefinitions(), BeamOptionDefinitions()});
    const OptionValues values = ParseOptions(arguments, options);
    if (values.Has("help")) {
        environment.Out << FormatHelp({"quelmar-cli windows [--from DATE] [--days N] [--min-elevation DEG | "
                                       "--min-elevation1 DEG --min-elevation2 DEG] [STATIONS] [MODEL] "
                                       "[--hpbw DEG] [--tr K] [--format text|csv|json]",
                                       Description, options, Examples});
        return ExitSuccess;
    }
    const std::string format = ReadFormat(values, Formats, "text");
    const SkyRequest sky = ReadSkyRequest(values);
    // Read for the text format too, although its table does not use it, so a wrong beam or
    // receiver option is refused whatever the format.
    const ConditionsSetup setup = ReadConditionsSetup(values, sky);
    const UtcTime start = ReadStart(values, environment);
    const long long days = ReadDays(values);
    // Refused because the value for both stations and one for a single station would contradict
    // each other.
    if (values.Has("min-elevation") && (values.Has("min-elevation1") || values.Has("min-elevation2"))) {
        throw UsageError("--min-elevation: give it alone or --min-elevation1/--min-elevation2, not both");
    }
    const double both = ReadMinimum(values, "min-elevation", 0);

    PlanRequest request;
    request.Options = sky.Model;
    request.Stations = ResolveStations(values, environment);
    // Both stations get the height of the sky options, replacing what ResolveStations put there.
    for (Station& station : request.Stations) {
        station.Height = sky.HeightM;
    }
    // A station without its own minimum takes the common one: --min-elevation 10 gives 10 and 10,
    // --min-elevation1 5 alone gives 5 and 0.
    request.MinElevation = {ReadMinimum(values, "min-elevation1", both), ReadMinimum(values, "min-elevation2", both)};
    // ReadStart has already removed the fraction, so the conversion to int loses nothing.
    request.StartSecond = UtcSecondOf(UtcFields{start.Year, start.Month, start.Day, start.Hour, start.Minute,
                                                static_cast<int>(start.Second)});
    // The default of 7 days makes 604800 s.
    request.SpanSeconds = days * SecondsPerDay;
    request.StepSeconds = ListSearchStepSeconds;
    // The model is checked at both ends of the span, each under the option that sets it, so the
    // user learns which one to change.
    CheckModelCovers(sky, start, "--from");
    const UtcTime end = TimeOfSecond(request.StartSecond + request.SpanSeconds);
    // A window cut at the span's end is printed with the end's time: it must
    // be a time --from reads back.
    if (end.Year > 9999) {
        throw UsageError("--days: the span would run past 9999-12-31");
    }
    CheckModelCovers(sky, end, "--days");

    // The text table shows no path conditions: no sky map is read for it.
    std::optional<ConditionsCalculator> calculator;
    // Stays empty for text, and the search below then gets a null pointer in place of the
    // conditions.
    std::optional<PreparedSetup> prepared;
    if (format != "text") {
        calculator.emplace(MakeConditionsCalculator());
        prepared = calculator->Prepare(setup);
    }
    std::vector<CommonWindow> windows;
    // An invalid_argument from the search is told as a WorkError that names the model. The
    // preparation above stands outside, so its errors pass on unchanged.
    try {
        windows = FindCommonWindows(request, prepared ? &*prepared : nullptr);
    } catch (const std::invalid_argument& error) {
        throw WorkError(std::string("the ") + std::string(ModelName(sky.Model.Model))
                        + " model refuses the request: " + error.what());
    }

    // CSV and JSON are written as formatted, without the locale's separator: a decimal comma would
    // split a CSV field and is not valid in a JSON number.
    if (format == "csv") {
        environment.Out << FormatWindowsCsv(windows);
    } else if (format == "json") {
        environment.Out << FormatWindowsJson(windows);
    } else {
        environment.Out << LocalText(windows, environment.DecimalSeparator);
    }
    return ExitSuccess;
}
