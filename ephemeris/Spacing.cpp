#include "ephemeris/Ephemeris.h"
#include "ephemeris/EphemerisSteps.h"

#include <algorithm>
#include <cmath>

double MoonSunSpacing(double moonElevation, double moonAzimuth, double sunElevation,
                      double sunAzimuth)
{
    const double e = moonElevation - sunElevation;
    double a = moonAzimuth - sunAzimuth;
    // Only a difference above +180 is folded; one below -180 is left to the
    // fold of the total, so mirror-image layouts may differ.
    if (a > 180) {
        a = 360 - a;
    }
    double s = std::sqrt(e * e + a * a);
    if (s > 180) {
        s = 360 - s;
    }
    // An unfolded azimuth difference with a large elevation difference can
    // carry the total beyond a full turn; a spacing is never negative.
    return std::fabs(s);
}

double StationToBodyDistance(double topoElevation, double distance, double degPerRad)
{
    // Law of cosines with the angle 90 + h' at the station:
    //   r^2 = R^2 + d^2 + 2 R d sin h'  =>  d = sqrt(r^2 - R^2 cos^2 h') - R sin h'.
    const double sinH = std::sin(topoElevation / degPerRad);
    const double cosH = std::cos(topoElevation / degPerRad);
    const double radius = EarthRadiusKm;
    const double discriminant = distance * distance - radius * radius * cosH * cosH;
    const double d = std::sqrt(std::max(discriminant, 0.0)) - radius * sinH;
    return std::max(d, 0.0);
}

void ComputeSpacing(EphemerisState& state)
{
    state.Spacing1 = MoonSunSpacing(state.MoonElevation1, state.MoonAzimuth1, state.SunElevation1,
                                    state.SunAzimuth1);
    state.Spacing2 = MoonSunSpacing(state.MoonElevation2, state.MoonAzimuth2, state.SunElevation2,
                                    state.SunAzimuth2);
}

void ComputeObserverDistance(EphemerisState& state)
{
    state.ObserverDistance1 = StationToBodyDistance(state.MoonElevation1, state.Distance, state.DegPerRad);
    state.ObserverDistance2 = StationToBodyDistance(state.MoonElevation2, state.Distance, state.DegPerRad);
}
