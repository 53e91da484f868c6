#include "ephemeris/Ephemeris.h"

void SetInstant(EphemerisState& state, double dayNumber, double timeOfDay)
{
    state.DayCount = dayNumber - J2000DayNumber;
    state.TimeOfDay = timeOfDay;
}

double InstantDayNumber(const EphemerisState& state)
{
    return state.DayCount + J2000DayNumber + state.TimeOfDay;
}

namespace {

struct StationResults {
    double& MoonElevation;
    double& MoonAzimuth;
    double& SunElevation;
    double& SunAzimuth;
};

// The Moon and then the Sun at one station; the Moon first, since the horizon
// routine takes its parallax from the Moon's distance.
void ComputeOneStation(EphemerisState& state, double latitude, double longitude, StationResults out)
{
    state.WorkLatitude = latitude;
    state.WorkLongitude = longitude;

    ComputeMoon(state);
    ComputeHourAngle(state);
    ComputeHorizon(state);
    state.MoonGha = state.GreenwichHourAngle;
    state.MoonDeclination = state.Declination;
    state.MoonSemiDiameter = state.SemiDiameter;
    out.MoonElevation = state.TopoElevation;
    out.MoonAzimuth = state.Azimuth;

    ComputeSun(state);
    ComputeHourAngle(state);
    ComputeHorizon(state);
    state.SunGha = state.GreenwichHourAngle;
    state.SunDeclination = state.Declination;
    // The Sun's parallax is negligible: its elevation is the geocentric one.
    out.SunElevation = state.GeoElevation;
    out.SunAzimuth = state.Azimuth;
}

} // namespace

void ComputeStationsAndBodies(EphemerisState& state)
{
    ComputeOneStation(state, state.Latitude1, state.Longitude1,
                      {state.MoonElevation1, state.MoonAzimuth1, state.SunElevation1, state.SunAzimuth1});
    ComputeOneStation(state, state.Latitude2, state.Longitude2,
                      {state.MoonElevation2, state.MoonAzimuth2, state.SunElevation2, state.SunAzimuth2});
    ComputeSpacing(state);
}
