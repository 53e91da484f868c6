// quelmar-cli skeds: the best Moon windows of the own station with every
// station of the list, rated, as text, CSV, JSON or a calendar file.

#include "cli/CliError.h"
#include "cli/Command.h"
#include "cli/Numbers.h"
#include "cli/OutputFile.h"
#include "cli/SharedOptions.h"
#include "cli/StationText.h"
#include "cli/UtcTime.h"
#include "common/Errors.h"
#include "common/UtcSeconds.h"
#include "conditions/core/SkyMap.h"
#include "skeds/core/SkedFormat.h"
#include "skeds/core/Skeds.h"
#include "skeds/core/StationList.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <stdexcept>

// Turns the command line into a SkedRequest and a set of stations, lets SkedPlanner find the rated
// Moon windows between them, and writes the result in one of four formats. Arguments pass through
// TakeCalls first and the option parser second; range checks and the own station's position then
// fill the request. The station list is opened after the numeric options have been checked, so a
// mistyped number is reported before a missing list. The windows found are thinned, formatted into
// one string and sent to a file or standard output. Wrong options end in UsageError, failures of
// the list or the model in WorkError.
int RunSkedsCommand(std::span<const std::string> arguments, CommandEnvironment& environment);

namespace {

// The call row is here for the help text: TakeCalls removes each --call before ParseOptions sees
// the arguments. The defaults in these texts are written by hand, while hpbw1 and tr1 really fall
// back to DefaultListBeamwidthDeg and DefaultListReceiverK, so a changed constant needs its row
// changed too.
constexpr OptionDefinition OwnOptions[] = {
    {"stations", "FILE", "the station list (default Stations.csv in the working directory)"},
    {"from", "DATE", "first UTC day, YYYY-MM-DD, or a UTC time YYYY-MM-DDTHH:MM[:SS] (default today, 00:00)"},
    {"days", "N", "length of the span in days, 1 to 366 (default 7)"},
    {"call", "CALL", "only this station of the list; may be given more than once"},
    {"min-rating", "R", "only windows rated R or better, 0 to 100"},
    {"best-per-day", "", "only the best window of each station on each UTC day"},
    {"station1", "S", "the own station: LAT,LON or a locator (default station 1 of EMEData.Dat)"},
    {"min-elevation1", "DEG", "lowest Moon elevation at the own station, -5 to 90 degrees (default 0)"},
    {"hpbw1", "DEG", "the own station's half-power beamwidth, degrees (above 0, at most 90; default 10)"},
    {"tr1", "K", "the own station's receiver noise temperature without the sky, kelvin (default 50)"},
    {"format", "text|csv|json|ics", "output format (default text); ics is an iCalendar file"},
    {"output", "FILE", "write to FILE instead of stdout; an existing FILE is refused"},
    {"force", "", "replace an existing --output FILE"},
};

// A name added here passes ReadFormat but also needs its own branch in RunSkedsCommand, where the
// last else prints text for whatever the other branches don't match.
constexpr std::string_view Formats[] = {"text", "csv", "json", "ics"};

// Plain help text with no link to the code: the 144 MHz repeats DefaultFrequencyMHz, and the
// columns and rating rules must be kept in step by hand.
constexpr std::string_view Description =
    "The common Moon windows of the own station with every station of the list\n"
    "(Stations.csv: call,locator,lat,lon_west,min_el,max_el,freq_mhz,hpbw_deg,\n"
    "receiver_temp_k,note), each edge to the second, each within both stations'\n"
    "elevation limits, and rated 0 to 100: 100 less 10 points per dB of penalty,\n"
    "the penalty being the mean degradation of the two ends (when below 0 dB), a\n"
    "quarter of the polarisation MNR at the window's middle, up to 10 dB for a Sun\n"
    "closer than three beamwidths and up to 3 dB for a window shorter than an hour.\n"
    "--freq (default 144 MHz) serves stations without their own freq_mhz. CSV\n"
    "columns: call,locator,start,end,duration_minutes,max_moon_el1,max_moon_el2,\n"
    "best_dgrd_db1,best_dgrd_db2,mnr_mid_db,min_sun_deg,rating. A bad line of the\n"
    "list is named on standard error and skipped.";

constexpr std::string_view Examples =
    "  quelmar-cli skeds --days 30 --best-per-day\n"
    "  quelmar-cli skeds --station1 JO32kt --call K1ABC --call VK2ZZ --min-rating 60 --format csv\n"
    "  quelmar-cli skeds --days 90 --min-rating 70 --format ics --output skeds.ics\n";

constexpr double DefaultFrequencyMHz = 144;

std::string Quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

// --call may be given more than once, which the option reader refuses: the
// calls are taken out first.
std::vector<std::string> TakeCalls(std::span<const std::string> arguments, std::vector<std::string>& rest)
{
    // Splits the arguments in one pass: calls go into the returned list, everything else into rest
    // in its old order. Both spellings are handled, --call K1ABC and --call=K1ABC.
    std::vector<std::string> calls;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (a == "--call") {
            // A following word that starts with -- counts as the next option, so "--call --days 3"
            // is an error instead of a search for a station named --days.
            if (i + 1 >= arguments.size() || arguments[i + 1].starts_with("--")) {
                throw UsageError("--call: needs a call");
            }
            // The increment consumes the value as well; otherwise the next turn of the loop would
            // put the call into rest as a stray argument.
            calls.push_back(arguments[++i]);
        } else if (a.starts_with("--call=")) {
            // 7 is the length of "--call=", so "--call=K1ABC" yields K1ABC and a bare "--call="
            // yields an empty string, refused in the loop below.
            calls.push_back(a.substr(7));
        } else {
            rest.push_back(a);
        }
    }
    for (std::string& call : calls) {
        if (call.empty()) {
            throw UsageError("--call: needs a call");
        }
        // Upper case lets --call k1abc match K1ABC in the list, where calls are compared exactly.
        // The lambda takes unsigned char because toupper is undefined for negative char values.
        std::transform(call.begin(), call.end(), call.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    }
    return calls;
}

UtcTime ReadStart(const OptionValues& values, const CommandEnvironment& environment)
{
    const std::optional<std::string> text = values.Value("from");
    if (!text) {
        // Without --from the span begins at the UTC midnight already past, so windows from earlier
        // today are included.
        UtcTime today = environment.Now();
        today.Hour = 0;
        today.Minute = 0;
        today.Second = 0;
        today.FractionDigits.clear();
        return today;
    }
    // A T, t or space marks a time of day: 2025-03-01 goes to ParseUtcDate, 2025-03-01T12:00 to
    // ParseUtcTime.
    const bool dateOnly = text->find_first_of("Tt ") == std::string::npos;
    UtcTime start = dateOnly ? ParseUtcDate("--from", *text) : ParseUtcTime("--from", *text);
    // The search counts in whole seconds, so a fraction is cut off: 12:00:30.7 starts at 12:00:30.
    // The digits kept beside the number are cleared so that both agree.
    start.Second = std::floor(start.Second);
    start.FractionDigits.clear();
    return start;
}

double ReadRanged(const OptionValues& values, std::string_view name, double fallback, double lo, double hi,
                  std::string_view range, bool openBelow = false)
{
    // Returns the fallback unchecked when the option is absent; otherwise both limits belong to
    // the range, unless openBelow shuts out the lower one. With 0 to 90 and openBelow, --hpbw1 0
    // is refused and 90 accepted.
    const std::optional<double> value = ReadNumber(values, name);
    if (!value) {
        return fallback;
    }
    if ((openBelow ? *value <= lo : *value < lo) || *value > hi) {
        throw UsageError("--" + std::string(name) + ": " + Quoted(*values.Value(name)) + " lies outside "
                         + std::string(range));
    }
    return *value;
}

long long SecondOf(const UtcTime& t)
{
    // The cast drops a fraction of a second, which matters for the calendar stamp, taken straight
    // from the clock.
    return UtcSecondOf(UtcFields{t.Year, t.Month, t.Day, t.Hour, t.Minute, static_cast<int>(t.Second)});
}

UtcTime TimeOfSecond(long long utcSecond)
{
    const UtcFields f = FieldsOf(utcSecond);
    return {f.Year, f.Month, f.Day, f.Hour, f.Minute, static_cast<double>(f.Second), ""};
}

} // namespace

int RunSkedsCommand(std::span<const std::string> arguments, CommandEnvironment& environment)
{
    // StationOptionDefinitions is not joined in, because its --stations means the file with the
    // two stations, whereas here the same name means the list.
    const std::vector<OptionDefinition> options = JoinOptions({OwnOptions, ModelOptionDefinitions()});
    std::vector<std::string> rest;
    const std::vector<std::string> calls = TakeCalls(arguments, rest);
    const OptionValues values = ParseOptions(rest, options);
    if (values.Has("help")) {
        environment.Out << FormatHelp({"quelmar-cli skeds [--stations FILE] [--from DATE] [--days N] [--call CALL]... "
                                       "[--min-rating R] [--best-per-day] [--station1 S] [--min-elevation1 DEG] "
                                       "[--hpbw1 DEG] [--tr1 K] [MODEL] [--format text|csv|json|ics] "
                                       "[--output FILE [--force]]",
                                       Description, options, Examples});
        return ExitSuccess;
    }
    const std::string format = ReadFormat(values, Formats, "text");
    const std::optional<std::string> output = values.Value("output");
    // Joined to the working directory, an empty name would stand for the directory itself.
    // Checking here also spares the user a full search before the error.
    if (output && output->empty()) {
        throw UsageError("--output: needs a file name");
    }
    if (values.Has("force") && !output) {
        throw UsageError("--force: only with --output");
    }
    const SkyRequest sky = ReadSkyRequest(values);
    const UtcTime start = ReadStart(values, environment);
    const double days = ReadRanged(values, "days", 7, 1, 366, "1 to 366 days");
    // The range check lets 7.5 through; this one refuses it, which makes the later cast to whole
    // days exact.
    if (days != std::floor(days)) {
        throw UsageError("--days: " + Quoted(*values.Value("days")) + " is not a whole number of days from 1 to 366");
    }
    const double minRating = ReadRanged(values, "min-rating", 0, 0, 100, "0 to 100");

    SkedRequest request;
    request.Options = sky.Model;
    request.FrequencyMHz = sky.FrequencyMHz.value_or(DefaultFrequencyMHz);
    request.OwnMinElevation = ReadRanged(values, "min-elevation1", 0, -5, 90, "-5 to 90 degrees");
    request.OwnBeamwidthDeg =
        ReadRanged(values, "hpbw1", DefaultListBeamwidthDeg, 0, 90, "above 0 to 90 degrees", true);
    request.OwnReceiverK = ReadRanged(values, "tr1", DefaultListReceiverK, 0, 1e6, "0 to 1000000 K");
    // Carries over --station1 alone. Handing the full values to ResolveStations would make it read
    // the --stations list as its own station file.
    OptionValues own;
    if (const std::optional<std::string> one = values.Value("station1")) {
        own.Set("station1", *one);
    }
    // Element 0 is station 1. ResolveStations leaves heights at 0, so --height is set afterwards,
    // for the own station and for the listed ones alike.
    request.Own = ResolveStations(own, environment)[0];
    request.Own.Height = sky.HeightM;
    request.ListHeightM = sky.HeightM;
    request.StartSecond = SecondOf(start);
    request.SpanSeconds = static_cast<long long>(days) * SecondsPerDay;
    CheckModelCovers(sky, start, "--from");
    // The end is checked as well as the start, since a start the model covers may have an end it
    // does not. From 2025-01-01 with 7 days the end is 2025-01-08 00:00.
    const UtcTime end = TimeOfSecond(request.StartSecond + request.SpanSeconds);
    if (end.Year > 9999) {
        throw UsageError("--days: the span would run past 9999-12-31");
    }
    CheckModelCovers(sky, end, "--days");

    const std::optional<std::string> listOption = values.Value("stations");
    if (listOption && listOption->empty()) {
        throw UsageError("--stations: needs a file name");
    }
    const std::string listName = listOption.value_or(StationListFileName);
    std::optional<StationList> list;
    try {
        // An absolute listName replaces the working directory in this join, so both kinds of path
        // work.
        list = ReadStationList((environment.WorkingDirectory / listName).string());
    } catch (const InOutError& error) {
        throw WorkError(error.what());
    }
    if (!list) {
        throw WorkError("no station list " + listName
                        + " (call,locator,lat,lon_west,min_el,max_el,freq_mhz,hpbw_deg,"
                          "receiver_temp_k,note; see --help)");
    }
    // Messages go to the error stream, so CSV or JSON on standard output stays free of them.
    for (const StationListMessage& m : list->Messages) {
        environment.Err << "quelmar-cli: skeds: " << m.Format(listName) << "\n";
    }
    std::vector<ListedStation> stations;
    // Stations follow the order of the --call options. A call given twice is searched once, and if
    // the list holds it on several lines, the first one counts.
    for (const std::string& call : calls) {
        const auto found = std::find_if(list->Stations.begin(), list->Stations.end(),
                                        [&](const ListedStation& s) { return s.Call == call; });
        if (found == list->Stations.end()) {
            throw UsageError("--call: " + call + " is not in " + listName);
        }
        if (std::find_if(stations.begin(), stations.end(), [&](const ListedStation& s) { return s.Call == call; })
            == stations.end()) {
            stations.push_back(*found);
        }
    }
    if (calls.empty()) {
        stations = list->Stations;
    }

    std::vector<SkedWindow> windows;
    try {
        SkedPlanner planner(TheSkyMap());
        windows = planner.Find(request, stations);
    } catch (const InOutError& error) {
        throw WorkError(error.what());
    } catch (const std::invalid_argument& error) {
        throw WorkError(std::string("the ") + std::string(ModelName(sky.Model.Model))
                        + " model refuses the request: " + error.what());
    }
    // The daily choice comes before the rating limit, so a day whose chosen window falls short
    // shows none for that station. A window rated exactly R stays: with --min-rating 60, 60 is
    // kept and 59.9 dropped.
    if (values.Has("best-per-day")) {
        windows = BestPerDay(windows);
    }
    std::erase_if(windows, [minRating](const SkedWindow& w) { return w.Rating < minRating; });

    std::string text;
    if (format == "csv") {
        text = FormatSkedsCsv(windows, stations);
    } else if (format == "json") {
        text = FormatSkedsJson(windows, stations);
    } else if (format == "ics") {
        CalendarSettings calendar;
        // The locator is worked out from the resolved coordinates, so it is there too when
        // --station1 was given as LAT,LON or not at all.
        calendar.OwnLocator = LocatorOfPlace(request.Own.Latitude, request.Own.Longitude);
        calendar.StampSecond = SecondOf(environment.Now());
        calendar.ProductVersion = QUELMAR_VERSION;
        text = FormatSkedsIcs(windows, stations, calendar);
    } else {
        text = FormatSkedsText(windows, stations);
    }
    if (output) {
        // The file is opened once the text is complete, so a failed search or formatting never
        // reaches it. Commit must follow the write.
        OutputFile file(environment.WorkingDirectory / *output, values.Has("force"));
        file.Stream() << text;
        file.Commit();
    } else {
        environment.Out << text;
    }
    return ExitSuccess;
}
