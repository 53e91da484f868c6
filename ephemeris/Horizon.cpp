#include "ephemeris/Ephemeris.h"
#include "ephemeris/EphemerisSteps.h"

#include <algorithm>
#include <cmath>

double TopocentricElevation(double sinElevation, double cosElevation, double parallaxSine,
                            double degPerRad)
{
    if (cosElevation == 0) {
        // Zenith or nadir: the arc tangent's limit.
        return sinElevation >= parallaxSine ? 90.0 : -90.0;
    }
    return std::atan((sinElevation - parallaxSine) / cosElevation) * degPerRad;
}

double AzimuthFromElevation(double sinDeclination, double sinLatitude, double cosLatitude,
                            double sinElevation, double cosElevation, double sinHourAngle,
                            double degPerRad)
{
    const double denominator = cosLatitude * cosElevation;
    if (std::fabs(denominator) < 1e-12) {
        // At a pole or with the body overhead or underfoot no direction is north.
        return 0.0;
    }
    /* Cosine of the azimuth, held to [-1, 1] against rounding near the meridian. */
    const double u = std::clamp((sinDeclination - sinLatitude * sinElevation) / denominator, -1.0, 1.0);
    const double a = std::acos(u) * degPerRad;
    /* West of the meridian the azimuth lies beyond 180. */
    return sinHourAngle < 0 ? 360 - a : a;
}

void ComputeHorizon(EphemerisState& state)
{
    const double dpr = state.DegPerRad;

    /* Local hour angle with its sign reversed (longitude west positive). */
    const double hourAngle = state.WorkLongitude - state.GreenwichHourAngle;

    const double sinPhi = std::sin(state.WorkLatitude / dpr);
    const double cosPhi = std::cos(state.WorkLatitude / dpr);
    const double sinDelta = std::sin(state.Declination / dpr);
    const double cosDelta = std::cos(state.Declination / dpr);
    const double cosH = std::cos(hourAngle / dpr);

    /* Geocentric elevation. */
    const double sinElevation = std::clamp(sinPhi * sinDelta + cosPhi * cosDelta * cosH, -1.0, 1.0);
    const double h = std::asin(sinElevation) * dpr;
    const double cosElevation = std::cos(h / dpr);
    state.GeoElevation = h;

    /* Parallax sine from the Moon's distance; exact on a spherical Earth. */
    const double k = EarthRadiusKm / state.Distance;
    state.TopoElevation = TopocentricElevation(sinElevation, cosElevation, k, dpr);

    /* Azimuth from the geocentric elevation; parallax does not move it. */
    state.Azimuth = AzimuthFromElevation(sinDelta, sinPhi, cosPhi, sinElevation, cosElevation, std::sin(hourAngle / dpr), dpr);
}
