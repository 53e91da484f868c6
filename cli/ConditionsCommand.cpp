// quelmar-cli conditions: the conditions of the EME path at one instant for
// both stations: sky temperature through each beam, degradation, echo delay,
// Doppler and its rate, echo spread, polarisation offset and MNR.

#include "cli/CliError.h"
#include "cli/Command.h"
#include "cli/ConditionsOptions.h"
#include "cli/Json.h"
#include "cli/Numbers.h"
#include "cli/SharedOptions.h"
#include "cli/TextColumns.h"
#include "common/Errors.h"

#include <cmath>
#include <ostream>
#include <stdexcept>

// Computes the path conditions for one instant and prints them as text, JSON or CSV, and supplies
// the beam options, setup and calculation that azel-dat uses too. Options become a SkyRequest and
// a ConditionsSetup, the calculator turns these with the time and the stations into
// PathConditions, and one of Json, Csv and Text renders that result. The renderers only format: a
// quantity added to the result has to be added to each of them. Library exceptions are turned into
// WorkError on the way, so callers see only the two error kinds of the command line.
int RunConditionsCommand(std::span<const std::string> arguments, CommandEnvironment& environment);

namespace {

// Shared with azel-dat through BeamOptionDefinitions. The defaults named in these texts repeat
// DefaultBeamwidthDeg and DefaultReceiverK and must be changed together with them.
constexpr OptionDefinition BeamOptions[] = {
    {"hpbw", "DEG", "half-power beamwidth of both stations, degrees (above 0, at most 90; default 10)"},
    {"hpbw1", "DEG", "station 1's beamwidth, degrees"},
    {"hpbw2", "DEG", "station 2's beamwidth, degrees"},
    {"tr", "K", "receiver noise temperature of both stations without the sky, kelvin (default 50)"},
    {"tr1", "K", "station 1's receiver noise temperature, kelvin"},
    {"tr2", "K", "station 2's receiver noise temperature, kelvin"},
};

// Also stated in the Description below and in the description of azel-dat.
constexpr double DefaultFrequencyMHz = 144;
constexpr double DefaultBeamwidthDeg = 10;
constexpr double DefaultReceiverK = 50;

constexpr OptionDefinition OwnOptions[] = {
    {"at", "TIME",
     "UTC instant: YYYY-MM-DDTHH:MM[:SS][Z], \"YYYY-MM-DD HH:MM[:SS]\", YYYY-MM-DD (midnight) or now (default)"},
    {"format", "text|json|csv", "output format (default text)"},
};

// RunConditionsCommand treats whatever is neither "json" nor "csv" as text, so a format added here
// needs its own branch there.
constexpr std::string_view Formats[] = {"text", "json", "csv"};

constexpr std::string_view Description = "The conditions of the EME path at one instant, for both stations: the sky\n"
                                         "temperature behind the Moon through each station's beam (from the 408 MHz\n"
                                         "sky map scaled to --freq, default 144 MHz), the part of the beam the Moon\n"
                                         "fills, the antenna temperature, the degradation against the Moon at perigee\n"
                                         "on the coldest sky (dB, negative when worse), the echo delay, the Doppler\n"
                                         "shifts and their rates, the echo spread from the Moon's libration, the\n"
                                         "parallactic angles, the spatial polarisation offset with its MNR, and the\n"
                                         "Moon-Sun angle. Text rounded for people, CSV and JSON at full precision.";

constexpr std::string_view Examples =
    "  quelmar-cli conditions --station1 JO32kt --station2 FN20qr --freq 1296 --hpbw 3\n"
    "  quelmar-cli conditions --at 2026-12-16T18:30Z --freq 144 --hpbw1 12 --hpbw2 20 --tr1 60 --tr2 80\n"
    "  quelmar-cli conditions --model precise --freq 10368 --hpbw 0.5 --format json\n";

// The station's own option wins over the common one, and the fallback applies when neither is
// given. With --hpbw 3 --hpbw2 20, station 1 gets 3 and station 2 gets 20.
double Setting(const OptionValues& values, std::string_view both, std::string_view own, double fallback)
{
    std::string_view name = values.Has(own) ? own : both;
    const std::optional<double> value = ReadNumber(values, name);
    return value ? *value : fallback;
}

// One object with the shared values at the top level and the two stations in an array, so station
// 1 is element 0. Units are part of the key names, and programs may depend on those names.
std::string Json(const UtcTime& time, const SkyRequest& request, const std::array<Station, 2>& stations,
                 const ConditionsSetup& setup, const PathConditions& c)
{
    std::string out;
    JsonWriter json(out);
    json.BeginObject();
    json.Field("time", FormatIsoUtc(time));
    json.Field("model", ModelName(request.Model.Model));
    json.Field("freq_mhz", setup.FrequencyMHz);
    json.Key("stations").BeginArray();
    for (std::size_t i = 0; i < 2; ++i) {
        const StationConditions& s = c.Stations[i];
        json.BeginObject();
        // The key says lon_west because the longitude counts positive towards the west, as the
        // text output also notes; many other programs use the opposite sign.
        json.Field("lat", stations[i].Latitude).Field("lon_west", stations[i].Longitude);
        json.Key("moon").BeginObject();
        json.Field("az", s.Moon.Azimuth).Field("el", s.Moon.Elevation).Field("distance_km", s.Moon.DistanceKm);
        json.Field("ra_j2000", s.RightAscensionJ2000).Field("dec_j2000", s.DeclinationJ2000);
        json.EndObject();
        json.Field("echo_delay_s", s.EchoDelayS);
        json.Field("doppler_echo_hz", s.DopplerEchoHz);
        json.Field("doppler_echo_rate_hz_min", s.DopplerEchoRateHzMin);
        json.Field("parallactic_deg", s.ParallacticDeg);
        json.Field("hpbw_deg", s.BeamwidthDeg);
        json.Field("receiver_temp_k", s.ReceiverK);
        json.Field("sky_temp_k", s.SkyK);
        // A fraction, not a percentage; only the text output multiplies it by 100.
        json.Field("moon_fill", s.MoonFill);
        json.Field("antenna_temp_k", s.AntennaK);
        json.Field("cold_temp_k", s.ColdK);
        json.Field("dgrd_db", s.DgrdDb);
        json.Field("spread_echo_hz", s.SpreadEchoHz);
        json.EndObject();
    }
    json.EndArray();
    json.Field("doppler_between_hz", c.DopplerBetweenHz);
    json.Field("doppler_between_rate_hz_min", c.DopplerBetweenRateHzMin);
    json.Field("spread_between_hz", c.SpreadBetweenHz);
    json.Field("pol_offset_deg", c.PolOffsetDeg);
    json.Field("mnr_db", c.MnrDb);
    json.Field("moon_sun_deg", c.MoonSunDeg);
    json.EndObject();
    // The writer fills this same string, so the newline may be added only once the outer object is
    // closed.
    out += '\n';
    return out;
}

// One header line and one data row. Keys and values are collected as pairs first, so a column
// cannot slip against its heading. The station values carry the station number at the end of the
// key, as in moon_az1 and moon_az2.
std::string Csv(const UtcTime& time, const SkyRequest& request, const std::array<Station, 2>& stations,
                const ConditionsSetup& setup, const PathConditions& c)
{
    std::vector<std::pair<std::string, std::string>> fields;
    // Numbers go through ShortestNumber without a separator argument, unlike the text output: a
    // decimal comma would split a CSV field in two.
    auto add = [&fields](std::string key, double value) { fields.emplace_back(std::move(key), ShortestNumber(value)); };
    fields.emplace_back("time", FormatIsoUtc(time));
    fields.emplace_back("model", std::string(ModelName(request.Model.Model)));
    add("freq_mhz", setup.FrequencyMHz);
    for (std::size_t i = 0; i < 2; ++i) {
        const std::string n = std::to_string(i + 1);
        const StationConditions& s = c.Stations[i];
        add("lat" + n, stations[i].Latitude);
        add("lon_west" + n, stations[i].Longitude);
        add("moon_az" + n, s.Moon.Azimuth);
        add("moon_el" + n, s.Moon.Elevation);
        add("moon_distance_km" + n, s.Moon.DistanceKm);
        add("echo_delay_s" + n, s.EchoDelayS);
        add("doppler_echo_hz" + n, s.DopplerEchoHz);
        add("doppler_echo_rate_hz_min" + n, s.DopplerEchoRateHzMin);
        add("parallactic_deg" + n, s.ParallacticDeg);
        add("hpbw_deg" + n, s.BeamwidthDeg);
        add("receiver_temp_k" + n, s.ReceiverK);
        add("sky_temp_k" + n, s.SkyK);
        add("moon_fill" + n, s.MoonFill);
        add("antenna_temp_k" + n, s.AntennaK);
        add("cold_temp_k" + n, s.ColdK);
        add("dgrd_db" + n, s.DgrdDb);
        add("spread_echo_hz" + n, s.SpreadEchoHz);
    }
    add("doppler_between_hz", c.DopplerBetweenHz);
    add("doppler_between_rate_hz_min", c.DopplerBetweenRateHzMin);
    add("spread_between_hz", c.SpreadBetweenHz);
    add("pol_offset_deg", c.PolOffsetDeg);
    add("mnr_db", c.MnrDb);
    add("moon_sun_deg", c.MoonSunDeg);
    std::string header;
    std::string row;
    for (const auto& [key, value] : fields) {
        // The comma goes in front of every field but the first. Nothing is quoted, so keys and
        // values must not contain a comma themselves.
        header += (header.empty() ? "" : ",") + key;
        row += (row.empty() ? "" : ",") + value;
    }
    return header + "\n" + row + "\n";
}

// Three tables, one below the other: general values, one column per station, and values of the
// path between them. Numbers use the given decimal separator, and most are rounded.
std::string Text(const UtcTime& time, const SkyRequest& request, const ResolvedStations& resolved,
                 const ConditionsSetup& setup, const PathConditions& c, char separator)
{
    auto fixed = [separator](double value, int decimals) { return RoundedNumberLocal(value, decimals, separator); };
    // The sign is decided on the rounded text, not on the value, so a tiny gain that rounds to "0"
    // gets no plus. "2.4" becomes "+2.4 dB", while "-2.4" keeps its own minus.
    auto signedDb = [&](double value) {
        std::string text = fixed(value, 1);
        return (text != "0" && text.front() != '-' ? "+" : "") + text + " dB";
    };
    TextColumns general;
    std::string when = FormatIsoUtc(time);
    // Position 10 is the T of the ISO form and the last character its Z: 2026-12-16T18:30:15Z
    // becomes "2026-12-16 18:30:15 " and then gets "UTC" appended.
    when[10] = ' ';
    when.back() = ' ';
    general.Row({"Time", when + "UTC"});
    general.Row({"Model", request.Model.Model == EphemerisModel::Precise ? "precise (ERFA)" : "classic series"});
    general.Row({"Frequency", ShortestNumberLocal(setup.FrequencyMHz, separator) + " MHz"});

    TextColumns perStation;
    perStation.Row({"", "Station 1", "Station 2"});
    // Builds one row: the label, then the result of the function for each station. The function
    // gets the station's conditions and its index and uses whichever it needs.
    auto each = [&](std::string label, auto value) {
        std::vector<std::string> row{std::move(label)};
        for (std::size_t i = 0; i < 2; ++i) {
            row.push_back(value(c.Stations[i], i));
        }
        perStation.Row(std::move(row));
    };
    const auto& stations = resolved.Stations;
    // The coordinates come from the resolved stations, not from the computed conditions, so these
    // two rows use the index.
    each("Latitude (north +)", [&](auto&, std::size_t i) { return fixed(stations[i].Latitude, 3) + " deg"; });
    each("Longitude (west +)", [&](auto&, std::size_t i) { return fixed(stations[i].Longitude, 3) + " deg"; });
    each("Moon azimuth", [&](const StationConditions& s, auto) { return fixed(s.Moon.Azimuth, 2) + " deg"; });
    each("Moon elevation", [&](const StationConditions& s, auto) { return fixed(s.Moon.Elevation, 2) + " deg"; });
    each("Moon distance", [&](const StationConditions& s, auto) { return fixed(s.Moon.DistanceKm, 0) + " km"; });
    each("Echo delay", [&](const StationConditions& s, auto) { return fixed(s.EchoDelayS, 4) + " s"; });
    each("Doppler of own echo", [&](const StationConditions& s, auto) { return fixed(s.DopplerEchoHz, 0) + " Hz"; });
    each("Its rate", [&](const StationConditions& s, auto) { return fixed(s.DopplerEchoRateHzMin, 2) + " Hz/min"; });
    each("Own echo spread", [&](const StationConditions& s, auto) { return fixed(s.SpreadEchoHz, 1) + " Hz"; });
    each("Parallactic angle", [&](const StationConditions& s, auto) { return fixed(s.ParallacticDeg, 1) + " deg"; });
    // This and the receiver temperature are settings of the user, so they are shown unrounded: 0.5
    // stays 0.5.
    each("Beamwidth (HPBW)",
         [&](const StationConditions& s, auto) { return ShortestNumberLocal(s.BeamwidthDeg, separator) + " deg"; });
    each("Receiver temperature",
         [&](const StationConditions& s, auto) { return ShortestNumberLocal(s.ReceiverK, separator) + " K"; });
    each("Sky temperature", [&](const StationConditions& s, auto) { return fixed(s.SkyK, 1) + " K"; });
    // The fraction becomes a percentage: 0.052 prints as 5.2 %.
    each("Moon fill", [&](const StationConditions& s, auto) { return fixed(100 * s.MoonFill, 1) + " %"; });
    each("Antenna temperature", [&](const StationConditions& s, auto) { return fixed(s.AntennaK, 1) + " K"; });
    each("Coldest antenna temperature", [&](const StationConditions& s, auto) { return fixed(s.ColdK, 1) + " K"; });
    each("Degradation (Dgrd)", [&](const StationConditions& s, auto) { return signedDb(s.DgrdDb); });

    TextColumns between;
    between.Row({"Doppler between the stations", fixed(c.DopplerBetweenHz, 0) + " Hz"});
    between.Row({"Its rate", fixed(c.DopplerBetweenRateHzMin, 2) + " Hz/min"});
    between.Row({"Spread between the stations", fixed(c.SpreadBetweenHz, 1) + " Hz"});
    between.Row({"Polarisation offset", fixed(c.PolOffsetDeg, 1) + " deg"});
    between.Row({"MNR", fixed(c.MnrDb, 1) + " dB"});
    between.Row({"Moon-Sun angle (geocentric)", fixed(c.MoonSunDeg, 1) + " deg"});
    // Each table is laid out on its own, so the long labels of one do not widen the columns of
    // another.
    std::string text = general.Text() + "\n" + perStation.Text() + "\n" + between.Text();
    if (!resolved.Origin2Note.empty()) {
        text += "\n" + resolved.Origin2Note + "\n";
    }
    return text;
}

} // namespace

// The span refers to a constant with static storage and can be kept by the caller.
std::span<const OptionDefinition> BeamOptionDefinitions()
{
    return BeamOptions;
}

// Reads beamwidth and receiver temperature for each station and checks their ranges. The frequency
// is taken as the request holds it, or 144 MHz without one; a command with a tighter limit has to
// check that itself, as azel-dat does.
ConditionsSetup ReadConditionsSetup(const OptionValues& values, const SkyRequest& request)
{
    ConditionsSetup setup;
    setup.FrequencyMHz = request.FrequencyMHz.value_or(DefaultFrequencyMHz);
    for (std::size_t i = 0; i < 2; ++i) {
        const std::string n = std::to_string(i + 1);
        const std::string hpbw = "hpbw" + n;
        const std::string tr = "tr" + n;
        StationSetup& station = setup.Stations[i];
        station.BeamwidthDeg = Setting(values, "hpbw", hpbw, DefaultBeamwidthDeg);
        // Written as a negated range, so that a NaN, for which every comparison is false, is
        // refused as well.
        if (!(station.BeamwidthDeg > 0 && station.BeamwidthDeg <= 90)) {
            // The message names the option the value came from: with only --hpbw 95 given, station
            // 1 already fails and the error says --hpbw, not --hpbw1.
            const std::string name = values.Has(hpbw) ? hpbw : "hpbw";
            // Dereferencing the value is sound because the default of 10 passes the test, so only
            // an option that was given can lead here.
            throw UsageError("--" + name + ": \"" + *values.Value(name)
                             + "\" must be more than 0 and at most 90 degrees");
        }
        station.ReceiverK = Setting(values, "tr", tr, DefaultReceiverK);
        // Zero is allowed here, unlike for the beamwidth. The default of 50 passes, so the message
        // again has a given option to quote.
        if (!(station.ReceiverK >= 0)) {
            const std::string name = values.Has(tr) ? tr : "tr";
            throw UsageError("--" + name + ": \"" + *values.Value(name) + "\" is negative (kelvin, 0 or more)");
        }
    }
    return setup;
}

// A sky map that cannot be read is a failure of the work, not of the command line, and so ends
// with status 1.
ConditionsCalculator MakeConditionsCalculator()
{
    try {
        return ConditionsCalculator(TheSkyMap());
    } catch (const InOutError& error) {
        throw WorkError(error.what());
    }
}

// The stations are taken by value because their heights are overwritten below; the caller's array
// stays as it was.
PathConditions ComputeRequestedConditions(ConditionsCalculator& calculator, const SkyRequest& request,
                                          const UtcInstant& instant, std::array<Station, 2> stations,
                                          const ConditionsSetup& setup)
{
    // One height from the request applies to both stations, whatever height they came with.
    for (Station& station : stations) {
        station.Height = request.HeightM;
    }
    try {
        return calculator.Compute(request.Model, instant, stations, setup);
    } catch (const std::invalid_argument& error) {
        // The calculator refuses some values with std::invalid_argument; this makes it a WorkError
        // with the same message.
        throw WorkError(error.what());
    }
}

// Options, time and stations are all read before the calculator is built, so a mistake on the
// command line is reported even when the sky map could not be loaded.
int RunConditionsCommand(std::span<const std::string> arguments, CommandEnvironment& environment)
{
    const std::vector<OptionDefinition> options =
        JoinOptions({OwnOptions, StationOptionDefinitions(), ModelOptionDefinitions(), BeamOptions});
    const OptionValues values = ParseOptions(arguments, options);
    // Answered before any other option is read, so --help works even beside a wrong value that the
    // later readers would refuse.
    if (values.Has("help")) {
        environment.Out << FormatHelp({"quelmar-cli conditions [--at TIME] [STATIONS] [MODEL] [--hpbw DEG] [--tr K] "
                                       "[--format text|json|csv]",
                                       Description, options, Examples});
        return ExitSuccess;
    }
    const std::string format = ReadFormat(values, Formats, "text");
    const SkyRequest request = ReadSkyRequest(values);
    const ConditionsSetup setup = ReadConditionsSetup(values, request);
    // Read once and used for both the calculation and the printed time, so the two agree even when
    // the instant is now.
    const UtcTime time = ReadTime(values, "at", environment);
    CheckModelCovers(request, time, "--at");
    const ResolvedStations resolved = ResolveStationsWithOrigin(values, environment);

    ConditionsCalculator calculator = MakeConditionsCalculator();
    const PathConditions conditions =
        ComputeRequestedConditions(calculator, request, ToInstant(time), resolved.Stations, setup);

    if (format == "json") {
        environment.Out << Json(time, request, resolved.Stations, setup, conditions);
    } else if (format == "csv") {
        environment.Out << Csv(time, request, resolved.Stations, setup, conditions);
    } else {
        environment.Out << Text(time, request, resolved, setup, conditions, environment.DecimalSeparator);
    }
    // The text output already contains the note. For JSON and CSV it goes to Err, so that Out
    // holds nothing but data a program can parse.
    if (format != "text" && !resolved.Origin2Note.empty()) {
        environment.Err << "quelmar-cli: conditions: " << resolved.Origin2Note << "\n";
    }
    return ExitSuccess;
}
