// quelmar-cli azel: where the Moon and the Sun stand for the two stations at
// one instant, everything the AZ/EL window shows, at full precision.

#include "cli/CliError.h"
#include "cli/Command.h"
#include "cli/Json.h"
#include "cli/Numbers.h"
#include "cli/SharedOptions.h"
#include "cli/TextColumns.h"
#include "azel/core/StationFile.h"

#include <ostream>

// Answers one request for the sky at an instant and prints it as text, JSON or CSV. The arguments
// become a model request, a time and two stations, from which one sky is computed and handed to
// one of three formatters; these share no state and each returns its whole output as one string.
// Range rates and Doppler shifts appear only if a frequency was given. The machine formats receive
// the stations without their origin and print both, while the text form also receives the origin
// and may leave station 2 out.
int RunAzelCommand(std::span<const std::string> arguments, CommandEnvironment& environment);

namespace {

// The name "at" is repeated in RunAzelCommand, where the time is read and where the model's
// coverage is checked, so renaming it here means changing it there too. The defaults named in
// these help texts are prose: the format's real default is the "text" passed to ReadFormat.
constexpr OptionDefinition OwnOptions[] = {
    {"at", "TIME",
     "UTC instant: YYYY-MM-DDTHH:MM[:SS][Z], \"YYYY-MM-DD HH:MM[:SS]\", YYYY-MM-DD (midnight) or now (default)"},
    {"format", "text|json|csv", "output format (default text)"},
};

// RunAzelCommand compares against "json" and "csv" and prints text for whatever is left, so a name
// added here without a branch there would come out as text.
constexpr std::string_view Formats[] = {"text", "json", "csv"};

// The rounding steps quoted here are plain words, while Text takes its decimals from shared
// constants; a change to either has to be carried over to the other by hand.
constexpr std::string_view Description =
    "Where the Moon and the Sun stand for the two stations at one instant: the\n"
    "Moon's and the Sun's hour angle and declination, the Moon's semi-diameter\n"
    "and distance, and for each station azimuth and elevation of both, the\n"
    "distance to the Moon and the Moon-Sun spacing, as the AZ/EL window shows\n"
    "them: text rounded as there (angles 0.01 deg, distances 1 km, Doppler 1 Hz),\n"
    "CSV and JSON at full precision. Longitudes are west positive, as in the\n"
    "station file; with --freq the Moon's range rate and the Doppler shifts are\n"
    "added. Without station options the stations come from EMEData.Dat in the\n"
    "working directory, or the window's defaults; --station1 alone takes station 2\n"
    "from the file and says so, and without a file shows station 1 alone.";

constexpr std::string_view Examples =
    "  quelmar-cli azel\n"
    "  quelmar-cli azel --at 2026-12-16T18:30Z --station1 JO32kt --station2 FN20qr\n"
    "  quelmar-cli azel --at \"2026-12-16 18:30:15\" --station1 52.812N,6.396E --format json\n"
    "  quelmar-cli azel --model precise --freq 10368 --height 12 --format csv\n";

// Builds one JSON object ending in a newline. The writer fills the string it was constructed on,
// so each Begin needs its matching End before that string is returned.
std::string Json(const UtcTime& time, const SkyRequest& request, const std::array<Station, 2>& stations, const Sky& sky)
{
    std::string out;
    JsonWriter json(out);
    json.BeginObject();
    json.Field("time", FormatIsoUtc(time));
    json.Field("model", ModelName(sky.Model));
    json.Key("moon").BeginObject();
    json.Field("gha", sky.MoonGha).Field("dec", sky.MoonDeclination);
    json.Field("semi_diameter_arcmin", sky.MoonSemiDiameter).Field("distance_km", sky.MoonDistanceKm);
    json.EndObject();
    json.Key("sun").BeginObject().Field("gha", sky.SunGha).Field("dec", sky.SunDeclination).EndObject();
    json.Key("stations").BeginArray();
    // Both stations are written whatever the origin of station 2, so the array has two entries in
    // every output.
    for (std::size_t i = 0; i < 2; ++i) {
        const StationSky& s = sky.Stations[i];
        json.BeginObject();
        json.Field("lat", stations[i].Latitude).Field("lon_west", stations[i].Longitude);
        json.Key("moon").BeginObject();
        json.Field("az", s.Moon.Azimuth).Field("el", s.Moon.Elevation).Field("distance_km", s.Moon.DistanceKm);
        // Without a frequency these keys are absent, not null or zero, so a reader of the output
        // has to test for their presence.
        if (request.FrequencyMHz) {
            json.Field("range_rate_km_s", s.Moon.RangeRateKmS);
            json.Field("doppler_echo_hz", DopplerEchoHz(*request.FrequencyMHz, s.Moon.RangeRateKmS));
        }
        json.EndObject();
        json.Key("sun").BeginObject().Field("az", s.Sun.Azimuth).Field("el", s.Sun.Elevation).EndObject();
        json.Field("spacing", s.Spacing);
        json.Field("separation", s.Separation);
        json.EndObject();
    }
    json.EndArray();
    // This figure belongs to the pair of stations, not to either one, hence its place at the top
    // level beside the array.
    if (request.FrequencyMHz) {
        json.Field("doppler_between_hz", DopplerBetweenHz(*request.FrequencyMHz, sky.Stations[0].Moon.RangeRateKmS,
                                                          sky.Stations[1].Moon.RangeRateKmS));
    }
    json.EndObject();
    out += '\n';
    return out;
}

// Produces two lines, names and values. Each name is stored with its value and both lines are
// built from the same list, so the columns can't drift apart when a field is added.
std::string Csv(const UtcTime& time, const SkyRequest& request, const std::array<Station, 2>& stations, const Sky& sky)
{
    std::vector<std::pair<std::string, std::string>> fields;
    // Takes numbers only; the time and the model name are already strings and are put into the
    // list directly.
    auto add = [&fields](std::string key, double value) { fields.emplace_back(std::move(key), ShortestNumber(value)); };
    fields.emplace_back("time", FormatIsoUtc(time));
    fields.emplace_back("model", std::string(ModelName(sky.Model)));
    add("moon_gha", sky.MoonGha);
    add("moon_dec", sky.MoonDeclination);
    add("moon_semi_diameter_arcmin", sky.MoonSemiDiameter);
    add("moon_distance_km", sky.MoonDistanceKm);
    add("sun_gha", sky.SunGha);
    add("sun_dec", sky.SunDeclination);
    for (std::size_t i = 0; i < 2; ++i) {
        // Station numbers in column names count from 1: index 0 gives "lat1" and "moon_az1", index
        // 1 gives "lat2" and "moon_az2".
        const std::string n = std::to_string(i + 1);
        const StationSky& s = sky.Stations[i];
        add("lat" + n, stations[i].Latitude);
        add("lon_west" + n, stations[i].Longitude);
        add("moon_az" + n, s.Moon.Azimuth);
        add("moon_el" + n, s.Moon.Elevation);
        add("moon_distance_km" + n, s.Moon.DistanceKm);
        add("sun_az" + n, s.Sun.Azimuth);
        add("sun_el" + n, s.Sun.Elevation);
        add("spacing" + n, s.Spacing);
        add("separation" + n, s.Separation);
    }
    // The frequency columns come last, so the columns before them keep their positions with or
    // without --freq.
    if (request.FrequencyMHz) {
        for (std::size_t i = 0; i < 2; ++i) {
            const std::string n = std::to_string(i + 1);
            // The station number stands before the unit here, giving "range_rate1_km_s" rather
            // than a number at the very end.
            add("range_rate" + n + "_km_s", sky.Stations[i].Moon.RangeRateKmS);
            add("doppler_echo" + n + "_hz", DopplerEchoHz(*request.FrequencyMHz, sky.Stations[i].Moon.RangeRateKmS));
        }
        add("doppler_between_hz", DopplerBetweenHz(*request.FrequencyMHz, sky.Stations[0].Moon.RangeRateKmS,
                                                   sky.Stations[1].Moon.RangeRateKmS));
    }
    std::string header;
    std::string row;
    for (const auto& [key, value] : fields) {
        // An empty line so far means this is the first column, which gets no comma: "time", then
        // "time,model". Values are joined without quoting, so a field added above must not contain
        // a comma.
        header += (header.empty() ? "" : ",") + key;
        row += (row.empty() ? "" : ",") + value;
    }
    return header + "\n" + row + "\n";
}

// Lays out the readable form in up to three separately aligned blocks: the general figures, the
// columns per station and the Doppler between the stations. It needs the resolved stations, not
// just their coordinates, because the origin of station 2 decides what is shown.
std::string Text(const UtcTime& time, const SkyRequest& request, const ResolvedStations& resolved, const Sky& sky,
                 char separator)
{
    const std::array<Station, 2>& stations = resolved.Stations;
    // These helpers bind the decimals and the decimal separator, so the rows below choose a kind
    // of quantity and not a precision.
    auto angle = [separator](double value) { return RoundedNumberLocal(value, AngleDecimals, separator); };
    auto km = [separator](double value) { return RoundedNumberLocal(value, DistanceDecimals, separator); };
    auto hz = [separator](double value) { return RoundedNumberLocal(value, DopplerDecimals, separator); };
    TextColumns general;
    std::string when = FormatIsoUtc(time);
    // Turns the ISO form into a readable one by overwriting two characters: "2026-12-16T18:30:15Z"
    // becomes "2026-12-16 18:30:15 ", and "UTC" is appended below. This relies on a ten-character
    // date and a single closing letter.
    when[10] = ' ';
    when.back() = ' ';
    general.Row({"Time", when + "UTC"});
    general.Row({"Model", sky.Model == EphemerisModel::Precise ? "precise (ERFA)" : "classic series"});
    general.Row({"Moon GHA", angle(sky.MoonGha) + " deg"});
    general.Row({"Moon declination", angle(sky.MoonDeclination) + " deg"});
    general.Row(
        {"Moon semi-diameter", RoundedNumberLocal(sky.MoonSemiDiameter, SemiDiameterDecimals, separator) + " arcmin"});
    general.Row({"Moon distance", km(sky.MoonDistanceKm) + " km"});
    general.Row({"Sun GHA", angle(sky.SunGha) + " deg"});
    general.Row({"Sun declination", angle(sky.SunDeclination) + " deg"});

    // Without a station 2 of its own only station 1's column is shown: the
    // stand-in at 0, 0 would read like a real station.
    const std::size_t shown = resolved.Origin2 == StationOrigin::Defaults ? 1 : 2;
    TextColumns perStation;
    // Both branches name the vector type because a bare braced list can't be an operand of the
    // conditional operator.
    perStation.Row(shown == 2 ? std::vector<std::string>{"", "Station 1", "Station 2"}
                              : std::vector<std::string>{"", "Station 1"});
    // Adds one row: the label, then a cell for each shown station, made by fetching the value by
    // station index, formatting it and appending the unit. With two stations, a first azimuth of
    // 123.456 and a point as separator, that cell reads "123.46 deg". Looping to the shown count
    // keeps the row as wide as the heading.
    auto each = [&](std::string label, auto value, auto format, std::string_view unit) {
        std::vector<std::string> row{std::move(label)};
        for (std::size_t i = 0; i < shown; ++i) {
            row.push_back(format(value(i)) + " " + std::string(unit));
        }
        perStation.Row(std::move(row));
    };
    auto coordinate = [separator](double value) { return RoundedNumberLocal(value, CoordinateDecimals, separator); };
    each("Latitude (north +)", [&](std::size_t i) { return stations[i].Latitude; }, coordinate, "deg");
    each("Longitude (west +)", [&](std::size_t i) { return stations[i].Longitude; }, coordinate, "deg");
    each("Moon azimuth", [&](std::size_t i) { return sky.Stations[i].Moon.Azimuth; }, angle, "deg");
    each("Moon elevation", [&](std::size_t i) { return sky.Stations[i].Moon.Elevation; }, angle, "deg");
    each("Moon distance", [&](std::size_t i) { return sky.Stations[i].Moon.DistanceKm; }, km, "km");
    each("Sun azimuth", [&](std::size_t i) { return sky.Stations[i].Sun.Azimuth; }, angle, "deg");
    each("Sun elevation", [&](std::size_t i) { return sky.Stations[i].Sun.Elevation; }, angle, "deg");
    each("Spacing Moon/Sun", [&](std::size_t i) { return sky.Stations[i].Spacing; }, angle, "deg");
    each("Separation Moon/Sun", [&](std::size_t i) { return sky.Stations[i].Separation; }, angle, "deg");
    if (request.FrequencyMHz) {
        const double f = *request.FrequencyMHz;
        auto rate = [separator](double value) { return RoundedNumberLocal(value, RangeRateDecimals, separator); };
        each("Moon range rate", [&](std::size_t i) { return sky.Stations[i].Moon.RangeRateKmS; }, rate, "km/s");
        each("Doppler of own echo",
             [&](std::size_t i) { return DopplerEchoHz(f, sky.Stations[i].Moon.RangeRateKmS); }, hz, "Hz");
    }
    std::string text = general.Text() + "\n" + perStation.Text();
    // A Doppler between the stations means something only if both are shown, so a frequency alone
    // is not enough.
    if (request.FrequencyMHz && shown == 2) {
        TextColumns between;
        between.Row({"Doppler between the stations",
                     hz(DopplerBetweenHz(*request.FrequencyMHz, sky.Stations[0].Moon.RangeRateKmS,
                                         sky.Stations[1].Moon.RangeRateKmS))
                         + " Hz at " + ShortestNumberLocal(*request.FrequencyMHz, separator) + " MHz"});
        text += "\n" + between.Text();
    }
    // The two notes exclude each other: if station 2 is left out, that is explained here and its
    // origin note is not printed.
    if (shown == 1) {
        text += "\nStation 2 is not given (no --station2 and no " + std::string(StationFileName)
                + "): only station 1 is shown.\n";
    } else if (!resolved.Origin2Note.empty()) {
        text += "\n" + resolved.Origin2Note + "\n";
    }
    return text;
}

} // namespace

// Nothing is caught here, so an exception thrown while reading options or computing passes to the
// caller, and both returns give ExitSuccess.
int RunAzelCommand(std::span<const std::string> arguments, CommandEnvironment& environment)
{
    // The same joined list drives the parsing and the help text, so an option added to it is
    // accepted and described together. The usage line in the help is written by hand and needs its
    // own change.
    const std::vector<OptionDefinition> options = JoinOptions({OwnOptions, StationOptionDefinitions(), ModelOptionDefinitions()});
    const OptionValues values = ParseOptions(arguments, options);
    // Help is answered before the other values are read, so it needs neither a valid time nor a
    // station file.
    if (values.Has("help")) {
        environment.Out << FormatHelp({"quelmar-cli azel [--at TIME] [STATIONS] [MODEL] [--format text|json|csv]",
                                       Description, options, Examples});
        return ExitSuccess;
    }
    const std::string format = ReadFormat(values, Formats, "text");
    const SkyRequest request = ReadSkyRequest(values);
    const UtcTime time = ReadTime(values, "at", environment);
    // The check needs both the model request and the time, and comes before the sky is computed
    // for that instant.
    CheckModelCovers(request, time, "--at");
    const ResolvedStations resolved = ResolveStationsWithOrigin(values, environment);
    const std::array<Station, 2>& stations = resolved.Stations;

    const Sky sky = ComputeRequestedSky(request, ToInstant(time), stations);

    if (format == "json") {
        environment.Out << Json(time, request, stations, sky);
    } else if (format == "csv") {
        environment.Out << Csv(time, request, stations, sky);
    } else {
        // The decimal separator goes to the text form alone; the JSON and CSV formatters are not
        // given it, so a local decimal comma can't split a CSV value.
        environment.Out << Text(time, request, resolved, sky, environment.DecimalSeparator);
    }
    // The machine formats keep their fields; where station 2 came from goes
    // to the messages.
    if (format != "text" && !resolved.Origin2Note.empty()) {
        environment.Err << "quelmar-cli: azel: " << resolved.Origin2Note << "\n";
    }
    return ExitSuccess;
}
