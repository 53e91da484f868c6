/*
 * Builds a Sky, the plain-value result for two stations at one instant, by the model the options
 * choose. ComputeSky either hands the work to the precise model or runs the classic routines on a
 * fresh EphemerisState and copies their results out. SkyOfClassicCycle does that copying alone,
 * for a state already computed. The Doppler and angle helpers keep no state.
 */
#include "ephemeris/Sky.h"

#include "common/Constants.h"

#include "ephemeris/Ephemeris.h"
#include "ephemeris/PreciseModel.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace {

// The order matters: the instant is set before the bodies are computed, and the observer distances
// are worked out from the Moon elevations left in the state.
Sky ComputeSeriesSky(const ModelOptions& options, const UtcInstant& instant, const std::array<Station, 2>& stations)
{
    EphemerisState state;
    state.Latitude1 = stations[0].Latitude;
    state.Longitude1 = stations[0].Longitude;
    state.Latitude2 = stations[1].Latitude;
    state.Longitude2 = stations[1].Longitude;
    SetInstant(state, instant.DayNumber, instant.TimeOfDay);
    ComputeStationsAndBodies(state);
    ComputeObserverDistance(state);
    Sky sky = SkyOfClassicCycle(state);
    if (options.RangeRates) {
        const std::array<double, 2> rates = SeriesRangeRates(instant, stations);
        sky.Stations[0].Moon.RangeRateKmS = rates[0];
        sky.Stations[1].Moon.RangeRateKmS = rates[1];
    }
    return sky;
}

} // namespace

MoonDirection MoonSeenFrom(const Sky& sky, const Station& station)
{
    if (sky.Model == EphemerisModel::Precise) {
        return PreciseMoonSeenFrom(sky, station);
    }
    // ComputeHorizon takes its input from the work fields and leaves its result in the same state,
    // so a throwaway one carries both.
    EphemerisState state;
    state.WorkLatitude = station.Latitude;
    state.WorkLongitude = station.Longitude;
    state.GreenwichHourAngle = sky.MoonGha;
    state.Declination = sky.MoonDeclination;
    state.Distance = sky.MoonDistanceKm;
    ComputeHorizon(state);
    return {state.Azimuth, state.TopoElevation};
}

Sky SkyOfClassicCycle(const EphemerisState& state)
{
    Sky sky;
    sky.Model = EphemerisModel::Series;
    sky.MoonGha = state.MoonGha;
    sky.MoonDeclination = state.MoonDeclination;
    sky.MoonSemiDiameter = state.MoonSemiDiameter;
    sky.MoonDistanceKm = state.Distance;
    sky.SunGha = state.SunGha;
    sky.SunDeclination = state.SunDeclination;
    sky.Stations[0].Moon = {state.MoonAzimuth1, state.MoonElevation1, state.ObserverDistance1, 0};
    sky.Stations[0].Sun = {state.SunAzimuth1, state.SunElevation1};
    sky.Stations[0].Spacing = state.Spacing1;
    sky.Stations[1].Moon = {state.MoonAzimuth2, state.MoonElevation2, state.ObserverDistance2, 0};
    sky.Stations[1].Sun = {state.SunAzimuth2, state.SunElevation2};
    sky.Stations[1].Spacing = state.Spacing2;
    for (StationSky& s : sky.Stations) {
        // Spacing treats azimuth and elevation as flat, Separation does not: with both bodies at
        // elevation 80 and azimuths 0 and 180, Spacing is 180 but Separation 20.
        s.Separation = AngularSeparation(s.Moon.Azimuth, s.Moon.Elevation, s.Sun.Azimuth, s.Sun.Elevation);
    }
    return sky;
}

std::array<Station, 2> StationsOf(const EphemerisState& state)
{
    return {Station{state.Latitude1, state.Longitude1, 0}, Station{state.Latitude2, state.Longitude2, 0}};
}

Sky ComputeSky(const ModelOptions& options, const UtcInstant& instant, const std::array<Station, 2>& stations)
{
    if (options.Model == EphemerisModel::Precise) {
        return ComputePreciseSky(options, instant, stations);
    }
    return ComputeSeriesSky(options, instant, stations);
}

// The factor 1e6 turns MHz into Hz. At 100 MHz and 1 km/s receding the result is about -667 Hz.
double DopplerEchoHz(double frequencyMHz, double rangeRateKmS)
{
    return -2 * frequencyMHz * 1e6 * rangeRateKmS / SpeedOfLightKmS;
}

double DopplerBetweenHz(double frequencyMHz, double rangeRate1KmS, double rangeRate2KmS)
{
    return -frequencyMHz * 1e6 * (rangeRate1KmS + rangeRate2KmS) / SpeedOfLightKmS;
}

double AngularSeparation(double azimuth1, double elevation1, double azimuth2, double elevation2)
{
    constexpr double rad = std::numbers::pi / 180;
    // The haversine form stays accurate for small and large angles alike.
    const double dEl = (elevation2 - elevation1) * rad;
    // No folding is needed: the squared sine of half the difference repeats every 360 degrees, so
    // azimuths 350 and 10 count as 20 apart.
    const double dAz = (azimuth2 - azimuth1) * rad;
    const double a = std::sin(dEl / 2) * std::sin(dEl / 2)
                     + std::cos(elevation1 * rad) * std::cos(elevation2 * rad) * std::sin(dAz / 2) * std::sin(dAz / 2);
    // Rounding could push a slightly past 1 for opposite directions, where asin would give NaN.
    return 2 * std::asin(std::sqrt(std::clamp(a, 0.0, 1.0))) / rad;
}
