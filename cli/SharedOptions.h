#pragma once

#include "cli/Command.h"
#include "cli/Options.h"
#include "ephemeris/Sky.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Option groups that several commands share. A command joins the groups it
// needs to its own options (JoinOptions) and reads them back with the
// functions below, so every command spells and checks them the same way.

// --station1 S, --station2 S, --stations FILE
std::span<const OptionDefinition> StationOptionDefinitions();

// The two stations: the station file (--stations FILE, else EMEData.Dat in
// the working directory when it exists, else the window's defaults), then
// --station1 / --station2 each replacing its station. Latitude and longitude
// only; heights are left 0. A bad option raises UsageError, a station file
// that cannot be read WorkError.
std::array<Station, 2> ResolveStations(const OptionValues& values, const CommandEnvironment& environment);

// Where station 2 came from.
enum class StationOrigin {
    Option,       ///< --station2
    File,         ///< the station file, --station1 alone replacing station 1
    WithStation1, ///< no station option: both from the station file, else both the window's defaults
    Defaults,     ///< --station1 alone and no file: the window's stand-in at 0, 0
};

struct ResolvedStations {
    std::array<Station, 2> Stations;
    StationOrigin Origin2 = StationOrigin::Option;
    std::string File;        ///< the station file's name as given, when one was read
    std::string Origin2Note; ///< one sentence for the user when station 2 was not given with the stations; else empty
};

// ResolveStations, telling where station 2 came from.
ResolvedStations ResolveStationsWithOrigin(const OptionValues& values, const CommandEnvironment& environment);

// --model series|precise, --freq MHZ, --height M, --dut1 S, --refraction
std::span<const OptionDefinition> ModelOptionDefinitions();

// The model options without --freq, for commands that compute no Doppler shift.
std::span<const OptionDefinition> ModelOptionDefinitionsWithoutFrequency();

struct SkyRequest {
    ModelOptions Model;                  ///< model, DUT1, refraction
    double HeightM = 0;                  ///< both stations' height, metres
    std::optional<double> FrequencyMHz;  ///< for the Doppler shifts
};

// Reads and checks the model options: DUT1 within +-0.9 s, height within
// -500 to 9000 m, a frequency from 1 to 300000 MHz; UsageError naming the option and the
// range otherwise.
SkyRequest ReadSkyRequest(const OptionValues& values);

// Refuses (UsageError naming `what`) an instant the chosen model does not
// cover: the precise model is fitted for the years 1800 to 2200.
void CheckModelCovers(const SkyRequest& request, const UtcTime& time, std::string_view what);

// The model's name in machine output: "series" or "precise".
std::string_view ModelName(EphemerisModel model);

// The sky for the request: stations get the height, ComputeSky runs. A
// refusal of the model (std::invalid_argument) becomes a WorkError.
Sky ComputeRequestedSky(const SkyRequest& request, const UtcInstant& instant, std::array<Station, 2> stations);

// --format with the allowed names; the default when not given.
std::string ReadFormat(const OptionValues& values, std::span<const std::string_view> allowed,
                       std::string_view defaultFormat);

// --at / --start: "now", a UTC time, or a date alone (its midnight).
UtcTime ReadTime(const OptionValues& values, std::string_view name, const CommandEnvironment& environment);

// A number option, '.' as the decimal point.
std::optional<double> ReadNumber(const OptionValues& values, std::string_view name);
