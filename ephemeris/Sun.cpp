#include "ephemeris/Ephemeris.h"
#include "ephemeris/EphemerisSteps.h"

#include <algorithm>
#include <cmath>

#include "common/Calendar.h"

// Low-precision solar formulae of the Astronomical Almanac: mean longitude,
// mean anomaly, two-term equation of centre, linearly decreasing obliquity.

namespace {

// 360 times the fractional part of x, the integer part truncated toward zero.
double TurnsToDegrees(double x)
{
    return 360 * (x - std::trunc(x));
}

} // namespace

SunSeries EvaluateSunSeries(double days, double degPerRad)
{
    const double n = days;
    SunSeries s{};
    s.MeanLongitude = TurnsToDegrees((280.46 + 0.9856474 * n) / 360);
    s.MeanAnomaly = TurnsToDegrees((357.528 + 0.9856003 * n) / 360);
    s.EclipticLongitude = s.MeanLongitude + 1.915 * std::sin(s.MeanAnomaly / degPerRad)
                          + 0.02 * std::sin(2 * s.MeanAnomaly / degPerRad);
    s.Obliquity = 23.439 - 0.0000004 * n;
    return s;
}

double FirstSunRightAscension(double cosObliquity, double sinLongitude, double cosLongitude,
                              double degPerRad)
{
    if (cosLongitude == 0) {
        // tan(lambda) has no value; the arc tangent's limit is +-90.
        return cosObliquity * sinLongitude >= 0 ? 90.0 : -90.0;
    }
    const double tanLongitude = sinLongitude / cosLongitude;
    return std::atan(cosObliquity * tanLongitude) * degPerRad;
}

double ApplySunMonthRule(double firstRightAscension, int month)
{
    // From the June to the December solstice lambda lies between 90 and 270
    // and the arc tangent needs the half turn; in June and December the sign
    // of alpha0 tells the two sides of the solstice apart.
    const bool shift = (month >= 7 && month <= 11) || (month == 6 && firstRightAscension < 0)
                       || (month == 12 && firstRightAscension >= 0);
    return shift ? firstRightAscension - 180 : firstRightAscension;
}

void ComputeSun(EphemerisState& state)
{
    const double dpr = state.DegPerRad;

    /* Days from J2000.0. */
    const double n = state.DayCount + state.TimeOfDay;
    const SunSeries s = EvaluateSunSeries(n, dpr);

    const double sinLambda = std::sin(s.EclipticLongitude / dpr);
    const double cosLambda = std::cos(s.EclipticLongitude / dpr);
    const double alpha0 = FirstSunRightAscension(std::cos(s.Obliquity / dpr), sinLambda, cosLambda, dpr);

    /* Calendar month of the UT date on which the instant falls. */
    const int month = CivilFromDayNumber(InstantDayNumber(state)).Month;
    state.RightAscension = ApplySunMonthRule(alpha0, month);

    const double sinDelta = std::sin(s.Obliquity / dpr) * sinLambda;
    state.Declination = std::asin(std::clamp(sinDelta, -1.0, 1.0)) * dpr;
}
