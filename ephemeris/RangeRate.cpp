#include "common/Constants.h"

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

// The lunar series (as EvaluateMoonSeries) and its rates, degrees and
// degrees per Julian century, in radians.
struct MoonSeriesWithRates {
    double Longitude, Latitude, Parallax;
    double LongitudeRate, LatitudeRate, ParallaxRate;
};

// An argument a0 + a1 T of the series (degrees, T in Julian centuries): its
// sine and cosine, and its rate in radians per century.
struct Argument {
    double Sin, Cos, Rate;
};

Argument ArgumentAt(double a0, double a1, double t, double degPerRad)
{
    const double a = (a0 + a1 * t) / degPerRad;
    return {std::sin(a), std::cos(a), a1 / degPerRad};
}

// The terms and frequencies are those of EvaluateMoonSeries, which stays the
// one the window and the printed table run. The longitude and the parallax
// share their first four arguments.
MoonSeriesWithRates EvaluateMoonSeriesWithRates(double t, double dpr)
{
    const Argument a1 = ArgumentAt(134.9, 477198.85, t, dpr);
    const Argument a2 = ArgumentAt(259.2, -413335.38, t, dpr);
    const Argument a3 = ArgumentAt(235.7, 890534.23, t, dpr);
    const Argument a4 = ArgumentAt(269.9, 954398, t, dpr);
    const Argument a5 = ArgumentAt(357.5, 35999.1, t, dpr);
    const Argument a6 = ArgumentAt(186.6, 966404.05, t, dpr);
    const Argument b1 = ArgumentAt(93.3, 483202.03, t, dpr);
    const Argument b2 = ArgumentAt(228.2, 960400.87, t, dpr);
    const Argument b3 = ArgumentAt(318.3, 6003.18, t, dpr);
    const Argument b4 = ArgumentAt(217.6, -407332, t, dpr);

    // Coefficient and argument of each term c sin(a) (parallax: c cos(a)).
    const struct {
        double C;
        const Argument& A;
    } longitude[] = {{6.29, a1}, {-1.27, a2}, {0.66, a3}, {0.21, a4}, {-0.19, a5}, {-0.11, a6}},
      latitude[] = {{5.13, b1}, {0.28, b2}, {-0.28, b3}, {-0.17, b4}},
      parallax[] = {{0.0518, a1}, {0.0095, a2}, {0.0078, a3}, {0.0028, a4}};

    MoonSeriesWithRates s{218.32 + 481267.883 * t, 0, 0.9508, 481267.883, 0, 0};
    for (const auto& term : longitude) {
        s.Longitude += term.C * term.A.Sin;
        s.LongitudeRate += term.C * term.A.Cos * term.A.Rate;
    }
    for (const auto& term : latitude) {
        s.Latitude += term.C * term.A.Sin;
        s.LatitudeRate += term.C * term.A.Cos * term.A.Rate;
    }
    for (const auto& term : parallax) {
        s.Parallax += term.C * term.A.Cos;
        s.ParallaxRate -= term.C * term.A.Sin * term.A.Rate;
    }
    s.Longitude /= dpr;
    s.Latitude /= dpr;
    s.Parallax /= dpr;
    s.LongitudeRate /= dpr;
    s.LatitudeRate /= dpr;
    s.ParallaxRate /= dpr;
    return s;
}

// The Moon's declination and Greenwich hour angle (by sine and cosine) and
// distance, with their rates: radians, km and per day.
struct MoonPlace {
    double SinDeclination, CosDeclination, DeclinationRate;
    double SinGha, CosGha, GhaRate;
    double Distance, DistanceRate;
};

MoonPlace MoonPlaceWithRates(const UtcInstant& instant)
{
    constexpr double dpr = DegreesPerRadian;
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

    // ComputeMoon's declination is asin(n) and its right ascension the angle
    // of (l, m); their sines and cosines follow without the arc functions.
    place.SinDeclination = n;
    place.CosDeclination = std::sqrt(1 - n * n);
    place.DeclinationRate = dn / place.CosDeclination;
    const double lm2 = l * l + m * m;
    const double lm = std::sqrt(lm2);
    const double cosRightAscension = l / lm;
    const double sinRightAscension = m / lm;
    const double rightAscensionRate = (l * dm - m * dl) / lm2;

    // ComputeHourAngle: sidereal time in turns, one turn per day of UT, less
    // the right ascension; whole turns do not matter.
    double siderealTurns = MeanSiderealSeconds(t) / SecondsPerDay + instant.TimeOfDay;
    siderealTurns -= std::floor(siderealTurns);
    const double sidereal = 2 * std::numbers::pi * siderealTurns;
    const double cosSidereal = std::cos(sidereal);
    const double sinSidereal = std::sin(sidereal);
    place.CosGha = cosSidereal * cosRightAscension + sinSidereal * sinRightAscension;
    place.SinGha = sinSidereal * cosRightAscension - cosSidereal * sinRightAscension;
    const double siderealRate =
        (8640184.812866 + 2 * 0.093104 * t - 3 * 0.0000062 * t * t) / SecondsPerDay * centuriesPerDay + 1;
    place.GhaRate = 2 * std::numbers::pi * siderealRate - rightAscensionRate;
    return place;
}

} // namespace

SeriesRangeRateFinder::SeriesRangeRateFinder(const std::array<Station, 2>& stations)
{
    constexpr double dpr = DegreesPerRadian;
    for (std::size_t i = 0; i < 2; ++i) {
        places_[i] = {std::sin(stations[i].Latitude / dpr), std::cos(stations[i].Latitude / dpr),
                      std::sin(stations[i].Longitude / dpr), std::cos(stations[i].Longitude / dpr)};
    }
}

std::array<double, 2> SeriesRangeRateFinder::At(const UtcInstant& instant) const
{
    const MoonPlace moon = MoonPlaceWithRates(instant);
    const double r = moon.Distance;
    const double dr = moon.DistanceRate;
    std::array<double, 2> rates{};
    for (std::size_t i = 0; i < 2; ++i) {
        const Place& p = places_[i];
        // Local hour angle H = GHA - longitude (longitude west positive).
        const double cosH = moon.CosGha * p.CosLongitude + moon.SinGha * p.SinLongitude;
        const double sinH = moon.SinGha * p.CosLongitude - moon.CosGha * p.SinLongitude;
        const double sinElevation = p.SinLatitude * moon.SinDeclination + p.CosLatitude * moon.CosDeclination * cosH;
        const double sinElevationRate =
            (p.SinLatitude * moon.CosDeclination - p.CosLatitude * moon.SinDeclination * cosH) * moon.DeclinationRate
            - p.CosLatitude * moon.CosDeclination * sinH * moon.GhaRate;
        const double d = std::sqrt(r * r + EarthRadiusKm * EarthRadiusKm - 2 * EarthRadiusKm * r * sinElevation);
        const double rate = (r * dr - EarthRadiusKm * (dr * sinElevation + r * sinElevationRate)) / d;
        rates[i] = rate / SecondsPerDay;
    }
    return rates;
}

std::array<double, 2> SeriesRangeRates(const UtcInstant& instant, const std::array<Station, 2>& stations)
{
    return SeriesRangeRateFinder(stations).At(instant);
}
