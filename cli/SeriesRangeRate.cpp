#include "cli/SeriesRangeRate.h"

#include "common/Constants.h"

#include "ephemeris/Ephemeris.h"

namespace {

// ObserverDistance1/2 of the window's cycle at the instant. The cycle's
// kept Moon elevations come from ComputeMoon, ComputeHourAngle and
// ComputeHorizon at each station; the Sun's part does not touch them, and
// the Moon's distance it leaves is the Moon's, so these steps alone give the
// same doubles.
std::array<double, 2> ObserverDistances(const UtcInstant& instant, const std::array<Station, 2>& stations)
{
    EphemerisState state;
    SetInstant(state, instant.DayNumber, instant.TimeOfDay);
    ComputeMoon(state);
    ComputeHourAngle(state);
    state.WorkLatitude = stations[0].Latitude;
    state.WorkLongitude = stations[0].Longitude;
    ComputeHorizon(state);
    state.MoonElevation1 = state.TopoElevation;
    state.WorkLatitude = stations[1].Latitude;
    state.WorkLongitude = stations[1].Longitude;
    ComputeHorizon(state);
    state.MoonElevation2 = state.TopoElevation;
    ComputeObserverDistance(state);
    return {state.ObserverDistance1, state.ObserverDistance2};
}

} // namespace

std::array<double, 2> SeriesRangeRates(const UtcInstant& instant, const std::array<Station, 2>& stations)
{
    const auto before = ObserverDistances({instant.DayNumber, instant.TimeOfDay - 1.0 / SecondsPerDay}, stations);
    const auto after = ObserverDistances({instant.DayNumber, instant.TimeOfDay + 1.0 / SecondsPerDay}, stations);
    return {(after[0] - before[0]) / 2, (after[1] - before[1]) / 2};
}
