#include "ephemeris/Ephemeris.h"
#include "ephemeris/EphemerisSteps.h"

#include <algorithm>
#include <cmath>

// Low-precision lunar series of the Astronomical Almanac (six terms in
// longitude, four in latitude, four in parallax). Three frequencies are the
// program's own: 954398 (published 954397.70), 35999.1 (35999.05) and
// 407332 (407332.20); they stay as they are so that every figure the program
// ever showed or printed is reproduced.

MoonSeries EvaluateMoonSeries(double centuries, double degPerRad)
{
    const double t = centuries;

    // Arguments shared by the longitude and the parallax terms, degrees.
    const double a1 = (134.9 + 477198.85 * t) / degPerRad;
    const double a2 = (259.2 - 413335.38 * t) / degPerRad;
    const double a3 = (235.7 + 890534.23 * t) / degPerRad;
    const double a4 = (269.9 + 954398 * t) / degPerRad;

    MoonSeries s{};
    s.Longitude = 218.32 + 481267.883 * t
                  + 6.29 * std::sin(a1)
                  - 1.27 * std::sin(a2)
                  + 0.66 * std::sin(a3)
                  + 0.21 * std::sin(a4)
                  - 0.19 * std::sin((357.5 + 35999.1 * t) / degPerRad)
                  - 0.11 * std::sin((186.6 + 966404.05 * t) / degPerRad);
    s.Latitude = 5.13 * std::sin((93.3 + 483202.03 * t) / degPerRad)
                 + 0.28 * std::sin((228.2 + 960400.87 * t) / degPerRad)
                 - 0.28 * std::sin((318.3 + 6003.18 * t) / degPerRad)
                 - 0.17 * std::sin((217.6 - 407332 * t) / degPerRad);
    s.Parallax = 0.9508
                 + 0.0518 * std::cos(a1)
                 + 0.0095 * std::cos(a2)
                 + 0.0078 * std::cos(a3)
                 + 0.0028 * std::cos(a4);
    return s;
}

double RightAscensionFromCosines(double l, double m, double degPerRad)
{
    if (l == 0) {
        // The quotient m / l has no value: the direction is at 90 or 270.
        return m > 0 ? 90.0 : (m < 0 ? 270.0 : 0.0);
    }
    double ra = std::atan(m / l) * degPerRad;
    if (l < 0) {
        ra += 180;
    } else if (m < 0) {
        ra += 360;
    }
    // A hair below zero can round up to a full turn.
    if (ra >= 360) {
        ra -= 360;
    }
    return ra;
}

void ComputeMoon(EphemerisState& state)
{
    const double dpr = state.DegPerRad;

    /* Julian centuries from J2000.0. */
    const double t = (state.DayCount + state.TimeOfDay) / DaysPerJulianCentury;
    const MoonSeries s = EvaluateMoonSeries(t, dpr);

    state.SemiDiameter = 0.2725 * s.Parallax * 60;
    state.Distance = EarthRadiusKm / std::sin(s.Parallax / dpr);

    /* Direction cosines; the obliquity is held fixed (cos 0.9175, sin 0.3978). */
    const double cosBeta = std::cos(s.Latitude / dpr);
    const double sinBeta = std::sin(s.Latitude / dpr);
    const double cosLambda = std::cos(s.Longitude / dpr);
    const double sinLambda = std::sin(s.Longitude / dpr);
    const double l = cosBeta * cosLambda;
    const double m = 0.9175 * cosBeta * sinLambda - 0.3978 * sinBeta;
    const double n = 0.3978 * cosBeta * sinLambda + 0.9175 * sinBeta;

    state.RightAscension = RightAscensionFromCosines(l, m, dpr);
    state.Declination = std::asin(std::clamp(n, -1.0, 1.0)) * dpr;
}
