#include "ephemeris/Ephemeris.h"
#include "ephemeris/EphemerisSteps.h"
#include "ephemeris/Sky.h"

#include <cmath>

// The classic series' range rate as the time derivative of the observer
// distance the window's cycle gives. On the program's spherical Earth that
// distance is d = sqrt(r^2 + R^2 - 2 R r sin h) with r the Moon's distance
// and h its geocentric elevation (ComputeObserverDistance reaches the same d
// through the topocentric elevation), so
//   d' = (r r' - R (r' sin h + r (sin h)')) / d,
// with r', the declination's rate and the hour angle's rate from the series
// differentiated term by term. One pass over the series, instead of the two
// whole cycles one second either side that a difference needs.

namespace {

constexpr double SecondsPerDay = 86400;

// The lunar series (as EvaluateMoonSeries) and its rates, degrees and
// degrees per Julian century, in radians.
struct MoonSeriesWithRates {
    double Longitude, Latitude, Parallax;
    double LongitudeRate, LatitudeRate, ParallaxRate;
};

// One term c sin(a0 + a1 T) (or cos): its value and rate, degrees and degrees
// per century.
struct Term {
    double Value;
    double Rate;
};

Term SinTerm(double c, double a0, double a1, double t, double degPerRad)
{
    const double a = (a0 + a1 * t) / degPerRad;
    return {c * std::sin(a), c * std::cos(a) * a1 / degPerRad};
}

Term CosTerm(double c, double a0, double a1, double t, double degPerRad)
{
    const double a = (a0 + a1 * t) / degPerRad;
    return {c * std::cos(a), -c * std::sin(a) * a1 / degPerRad};
}

// The terms and frequencies are those of EvaluateMoonSeries, which stays the
// one the window and the printed table run.
MoonSeriesWithRates EvaluateMoonSeriesWithRates(double t, double dpr)
{
    // clang-format off
    const Term longitude[] = {
        {218.32 + 481267.883 * t, 481267.883},
        SinTerm(6.29, 134.9, 477198.85, t, dpr),
        SinTerm(-1.27, 259.2, -413335.38, t, dpr),
        SinTerm(0.66, 235.7, 890534.23, t, dpr),
        SinTerm(0.21, 269.9, 954398, t, dpr),
        SinTerm(-0.19, 357.5, 35999.1, t, dpr),
        SinTerm(-0.11, 186.6, 966404.05, t, dpr),
    };
    const Term latitude[] = {
        SinTerm(5.13, 93.3, 483202.03, t, dpr),
        SinTerm(0.28, 228.2, 960400.87, t, dpr),
        SinTerm(-0.28, 318.3, 6003.18, t, dpr),
        SinTerm(-0.17, 217.6, -407332, t, dpr),
    };
    const Term parallax[] = {
        {0.9508, 0},
        CosTerm(0.0518, 134.9, 477198.85, t, dpr),
        CosTerm(0.0095, 259.2, -413335.38, t, dpr),
        CosTerm(0.0078, 235.7, 890534.23, t, dpr),
        CosTerm(0.0028, 269.9, 954398, t, dpr),
    };
    // clang-format on
    MoonSeriesWithRates s{};
    for (const Term& term : longitude) {
        s.Longitude += term.Value;
        s.LongitudeRate += term.Rate;
    }
    for (const Term& term : latitude) {
        s.Latitude += term.Value;
        s.LatitudeRate += term.Rate;
    }
    for (const Term& term : parallax) {
        s.Parallax += term.Value;
        s.ParallaxRate += term.Rate;
    }
    s.Longitude /= dpr;
    s.Latitude /= dpr;
    s.Parallax /= dpr;
    s.LongitudeRate /= dpr;
    s.LatitudeRate /= dpr;
    s.ParallaxRate /= dpr;
    return s;
}

// The Moon's declination, Greenwich hour angle and distance with their
// rates: radians, km and per day.
struct MoonPlace {
    double Declination, DeclinationRate;
    double Gha, GhaRate;
    double Distance, DistanceRate;
};

MoonPlace MoonPlaceWithRates(const UtcInstant& instant)
{
    constexpr double dpr = 180.0 / std::numbers::pi;
    const double dayCount = instant.DayNumber - J2000DayNumber;
    const double t = (dayCount + instant.TimeOfDay) / DaysPerJulianCentury;
    constexpr double centuriesPerDay = 1 / DaysPerJulianCentury;
    const MoonSeriesWithRates s = EvaluateMoonSeriesWithRates(t, dpr);

    MoonPlace place{};
    const double sinPi = std::sin(s.Parallax);
    place.Distance = EarthRadiusKm / sinPi;
    place.DistanceRate = -place.Distance * std::cos(s.Parallax) / sinPi * s.ParallaxRate * centuriesPerDay;

    // Direction cosines with the obliquity ComputeMoon holds fixed.
    const double cosBeta = std::cos(s.Latitude);
    const double sinBeta = std::sin(s.Latitude);
    const double cosLambda = std::cos(s.Longitude);
    const double sinLambda = std::sin(s.Longitude);
    const double dBeta = s.LatitudeRate * centuriesPerDay;
    const double dLambda = s.LongitudeRate * centuriesPerDay;
    const double l = cosBeta * cosLambda;
    const double m = 0.9175 * cosBeta * sinLambda - 0.3978 * sinBeta;
    const double n = 0.3978 * cosBeta * sinLambda + 0.9175 * sinBeta;
    const double dl = -sinBeta * dBeta * cosLambda - cosBeta * sinLambda * dLambda;
    const double dm =
        0.9175 * (-sinBeta * dBeta * sinLambda + cosBeta * cosLambda * dLambda) - 0.3978 * cosBeta * dBeta;
    const double dn =
        0.3978 * (-sinBeta * dBeta * sinLambda + cosBeta * cosLambda * dLambda) + 0.9175 * cosBeta * dBeta;

    place.Declination = std::asin(n);
    place.DeclinationRate = dn / std::sqrt(1 - n * n);
    const double rightAscension = std::atan2(m, l);
    const double rightAscensionRate = (l * dm - m * dl) / (l * l + m * m);

    // ComputeHourAngle: sidereal time in turns, one turn per day of UT, less
    // the right ascension; whole turns do not matter here.
    const double siderealTurns = MeanSiderealSeconds(t) / SecondsPerDay + instant.TimeOfDay;
    const double siderealRate =
        (8640184.812866 + 2 * 0.093104 * t - 3 * 0.0000062 * t * t) / SecondsPerDay * centuriesPerDay + 1;
    place.Gha = 2 * std::numbers::pi * siderealTurns - rightAscension;
    place.GhaRate = 2 * std::numbers::pi * siderealRate - rightAscensionRate;
    return place;
}

} // namespace

std::array<double, 2> SeriesRangeRates(const UtcInstant& instant, const std::array<Station, 2>& stations)
{
    constexpr double dpr = 180.0 / std::numbers::pi;
    const MoonPlace moon = MoonPlaceWithRates(instant);
    const double sinDelta = std::sin(moon.Declination);
    const double cosDelta = std::cos(moon.Declination);
    const double r = moon.Distance;
    const double dr = moon.DistanceRate;
    std::array<double, 2> rates{};
    for (std::size_t i = 0; i < 2; ++i) {
        const double phi = stations[i].Latitude / dpr;
        const double sinPhi = std::sin(phi);
        const double cosPhi = std::cos(phi);
        // Local hour angle; longitude west positive.
        const double hourAngle = moon.Gha - stations[i].Longitude / dpr;
        const double cosH = std::cos(hourAngle);
        const double sinH = std::sin(hourAngle);
        const double sinElevation = sinPhi * sinDelta + cosPhi * cosDelta * cosH;
        const double sinElevationRate = (sinPhi * cosDelta - cosPhi * sinDelta * cosH) * moon.DeclinationRate
                                        - cosPhi * cosDelta * sinH * moon.GhaRate;
        const double d = std::sqrt(r * r + EarthRadiusKm * EarthRadiusKm - 2 * EarthRadiusKm * r * sinElevation);
        const double rate = (r * dr - EarthRadiusKm * (dr * sinElevation + r * sinElevationRate)) / d;
        rates[i] = rate / SecondsPerDay;
    }
    return rates;
}
