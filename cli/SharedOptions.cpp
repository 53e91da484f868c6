/*
 * Converts the option texts that several commands share into stations, a model request, times,
 * formats and numbers, so each option has one set of limits and one wording of its errors. Wrong
 * option text ends in UsageError, while a station file or a model that refuses ends in WorkError.
 * Stations are resolved without a height; that comes from ReadSkyRequest, and ComputeRequestedSky
 * puts it into both stations before the calculation.
 */
#include "cli/SharedOptions.h"

#include "cli/CliError.h"
#include "cli/Numbers.h"
#include "cli/StationText.h"
#include "azel/core/StationFile.h"
#include "common/Errors.h"
#include "common/TextFile.h"

#include <iterator>
#include <stdexcept>
#include <vector>

namespace {

constexpr OptionDefinition StationOptionList[] = {
    {"station1", "S", "station 1: LAT,LON in degrees (52.812N,6.396E; a plain LON is west positive) or a locator (JO32kt)"},
    {"station2", "S", "station 2, as --station1"},
    {"stations", "FILE", "station file to read instead of EMEData.Dat in the working directory"},
};

// The position of "freq" matters: ModelOptionDefinitionsWithoutFrequency removes the entry at
// index 1.
constexpr OptionDefinition ModelOptionList[] = {
    {"model", "series|precise", "ephemeris model (default series, the window's)"},
    {"freq", "MHZ", "frequency for the Doppler shifts, MHz (1 to 300000)"},
    {"height", "M", "height of both stations above the ellipsoid, metres (-500 to 9000; precise model)"},
    {"dut1", "S", "UT1 - UTC, seconds (-0.9 to 0.9; precise model)"},
    {"refraction", "", "add standard-atmosphere refraction to the elevations (precise model)"},
};

std::string Quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

// The station file's four values as the window reads them; its defaults when
// there is no file and none was named.
StationValues ReadStationValuesAt(const std::filesystem::path& path, bool named)
{
    StationValues values = DefaultStations();
    std::optional<std::string> bytes;
    try {
        bytes = ReadTextFile(path.string());
    } catch (const InOutError& error) {
        // The option is named only if the user typed it; for the default file the message stands
        // without it.
        throw WorkError((named ? "--stations: " : "") + std::string(error.what()));
    }
    // No bytes means there is no such file. That is an error for a file the user named, while the
    // default one may be missing and leaves the default stations in force.
    if (!bytes) {
        if (named) {
            throw WorkError("--stations: " + path.string() + ": no such station file");
        }
        return values;
    }
    try {
        // The four pointers lead into values, so what is read overwrites the defaults in place.
        // The order is latitude and longitude of station 1, then of station 2, as
        // ResolveStationsWithOrigin picks them up.
        ReadStationValues(*bytes, {&values[0], &values[1], &values[2], &values[3]});
    } catch (const InOutError& error) {
        throw WorkError(path.string() + ": " + error.what());
    }
    // A place no station can be would give figures that look right.
    const std::string outOfRange = StationValuesOutOfRange(ParseStationFile(*bytes, path.string()), path.string());
    // The bytes are parsed a second time for this range check, whose message is passed on as it
    // stands because it was given the path.
    if (!outOfRange.empty()) {
        throw WorkError(outOfRange);
    }
    return values;
}

} // namespace

std::span<const OptionDefinition> StationOptionDefinitions()
{
    return StationOptionList;
}

std::array<Station, 2> ResolveStations(const OptionValues& values, const CommandEnvironment& environment)
{
    return ResolveStationsWithOrigin(values, environment).Stations;
}

// Settles each station on its own: its option first, then the station file, then the defaults. It
// also records where station 2 came from, with a note if only station 1 was typed.
ResolvedStations ResolveStationsWithOrigin(const OptionValues& values, const CommandEnvironment& environment)
{
    const std::optional<std::string> one = values.Value("station1");
    const std::optional<std::string> two = values.Value("station2");
    const std::optional<std::string> file = values.Value("stations");

    // Parse the options first: a typing error is reported before any file.
    std::optional<GeoPlace> place1;
    std::optional<GeoPlace> place2;
    if (one) {
        place1 = ParseStation("--station1", *one);
    }
    if (two) {
        place2 = ParseStation("--station2", *two);
    }
    if (file && file->empty()) {
        throw UsageError("--stations: needs a file name");
    }

    ResolvedStations resolved;
    StationValues base = DefaultStations();
    // A file named with --stations is read even when both stations are typed, so an error in it is
    // still reported. The default file is read only if at least one station is open.
    if (file) {
        base = ReadStationValuesAt(environment.WorkingDirectory / *file, /*named=*/true);
        resolved.File = *file;
    } else if (!(place1 && place2)) {
        const std::filesystem::path path = environment.WorkingDirectory / StationFileName;
        base = ReadStationValuesAt(path, /*named=*/false);
        // ReadStationValuesAt returns defaults for a missing file without saying so, hence the
        // separate question. The error code form does not throw; a failure counts as no file.
        std::error_code ignored;
        if (std::filesystem::exists(path, ignored)) {
            resolved.File = std::string(StationFileName);
        }
    }
    // Only --station1 given: station 2 comes from elsewhere, which is worth
    // a word; without any station option both come from the same place.
    if (place2) {
        resolved.Origin2 = StationOrigin::Option;
    } else if (!place1) {
        // Neither station was typed, so both come from the same source and no note is needed.
        resolved.Origin2 = StationOrigin::WithStation1;
    } else if (resolved.File.empty()) {
        resolved.Origin2 = StationOrigin::Defaults;
        resolved.Origin2Note = "Station 2 is not given (no --station2 and no " + std::string(StationFileName)
                               + "): its figures are for latitude 0, longitude 0, the window's stand-in.";
    } else {
        resolved.Origin2 = StationOrigin::File;
        resolved.Origin2Note = "Station 2 is taken from " + resolved.File + " (no --station2).";
    }

    std::array<Station, 2>& stations = resolved.Stations;
    // With --station1 JO32kt and a station file, station 1 takes the locator's place and station 2
    // takes base[2] and base[3]. Longitudes are west positive from either source.
    stations[0].Latitude = place1 ? place1->Latitude : base[0];
    stations[0].Longitude = place1 ? place1->LongitudeWest : base[1];
    stations[1].Latitude = place2 ? place2->Latitude : base[2];
    stations[1].Longitude = place2 ? place2->LongitudeWest : base[3];
    return resolved;
}

std::span<const OptionDefinition> ModelOptionDefinitions()
{
    return ModelOptionList;
}

std::span<const OptionDefinition> ModelOptionDefinitionsWithoutFrequency()
{
    static_assert(ModelOptionList[1].Name == "freq", "--freq is the second model option");
    // Static because the function returns a span: the list is built on the first call and lives to
    // the end of the program, where a local vector would leave the span dangling.
    static const std::vector<OptionDefinition> list = [] {
        std::vector<OptionDefinition> options(std::begin(ModelOptionList), std::end(ModelOptionList));
        options.erase(options.begin() + 1);
        return options;
    }();
    return list;
}

// An option that was not given leaves the request's own default untouched. The limits are
// inclusive, so --dut1 0.9 and --height -500 pass, and the messages quote the text as typed.
SkyRequest ReadSkyRequest(const OptionValues& values)
{
    SkyRequest request;
    if (const auto model = values.Value("model")) {
        if (*model == "series") {
            request.Model.Model = EphemerisModel::Series;
        } else if (*model == "precise") {
            request.Model.Model = EphemerisModel::Precise;
        } else {
            throw UsageError("--model: " + Quoted(*model) + " is not a model (series or precise)");
        }
    }
    if (const auto dut1 = ReadNumber(values, "dut1")) {
        if (*dut1 < -0.9 || *dut1 > 0.9) {
            throw UsageError("--dut1: " + Quoted(*values.Value("dut1")) + " lies outside -0.9 to 0.9 seconds");
        }
        request.Model.Dut1Seconds = *dut1;
    }
    if (const auto height = ReadNumber(values, "height")) {
        if (*height < -500 || *height > 9000) {
            throw UsageError("--height: " + Quoted(*values.Value("height")) + " lies outside -500 to 9000 metres");
        }
        request.HeightM = *height;
    }
    if (const auto freq = ReadNumber(values, "freq")) {
        // 1 MHz to 300 GHz: the radio bands; far beyond them the Doppler
        // shifts overflow to nothing printable.
        if (!(*freq >= 1 && *freq <= 300000)) {
            throw UsageError("--freq: " + Quoted(*values.Value("freq")) + " lies outside 1 to 300000 MHz (300 GHz)");
        }
        request.FrequencyMHz = *freq;
    }
    request.Model.Refraction = values.Has("refraction");
    return request;
}

void CheckModelCovers(const SkyRequest& request, const UtcTime& time, std::string_view what)
{
    // Both end years are accepted, and the series model is not limited here. The caller passes the
    // option's name so that the message points at it.
    if (request.Model.Model == EphemerisModel::Precise && (time.Year < 1800 || time.Year > 2200)) {
        throw UsageError(std::string(what) + ": " + FormatIsoUtc(time)
                         + " lies outside the years 1800 to 2200 that the precise model covers");
    }
}

std::string_view ModelName(EphemerisModel model)
{
    return model == EphemerisModel::Precise ? "precise" : "series";
}

// The stations are taken by value, so the height goes into copies and the caller's stations stay
// as they were.
Sky ComputeRequestedSky(const SkyRequest& request, const UtcInstant& instant, std::array<Station, 2> stations)
{
    for (Station& station : stations) {
        station.Height = request.HeightM;
    }
    ModelOptions options = request.Model;
    // Switched on in a copy of the options, whatever the request says, so each sky computed
    // through here is asked for range rates.
    options.RangeRates = true;
    try {
        return ComputeSky(options, instant, stations);
    } catch (const std::invalid_argument& error) {
        throw WorkError(std::string("the ") + std::string(ModelName(request.Model.Model))
                        + " model refuses the request: " + error.what());
    }
}

std::string ReadFormat(const OptionValues& values, std::span<const std::string_view> allowed,
                       std::string_view defaultFormat)
{
    const std::optional<std::string> format = values.Value("format");
    if (!format) {
        return std::string(defaultFormat);
    }
    std::string names;
    for (std::string_view name : allowed) {
        if (name == *format) {
            return *format;
        }
        // The list for the message grows while searching and is complete only when nothing
        // matched, for example "csv, json". The comparison is exact, so "CSV" is refused.
        names += (names.empty() ? "" : ", ") + std::string(name);
    }
    throw UsageError("--format: " + Quoted(*format) + " is not a format of this command (" + names + ")");
}

UtcTime ReadTime(const OptionValues& values, std::string_view name, const CommandEnvironment& environment)
{
    const std::optional<std::string> text = values.Value(name);
    // Leaving the option out and typing "now" mean the same. The clock comes from the environment,
    // not from the system directly.
    if (!text || *text == "now") {
        return environment.Now();
    }
    // A date alone is its day's midnight.
    if (text->size() == 10 && (*text)[4] == '-' && (*text)[7] == '-') {
        return ParseUtcDate("--" + std::string(name), *text);
    }
    return ParseUtcTime("--" + std::string(name), *text);
}

// No value means the option was not given. An empty one, as in "--step=", is passed on and refused
// by ParseCliNumber instead of falling back to a default.
std::optional<double> ReadNumber(const OptionValues& values, std::string_view name)
{
    const std::optional<std::string> text = values.Value(name);
    if (!text) {
        return std::nullopt;
    }
    return ParseCliNumber("--" + std::string(name), *text);
}
