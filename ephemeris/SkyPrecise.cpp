#include "ephemeris/PreciseModel.h"

#include "common/Constants.h"

#include <erfa.h>
#include <erfam.h>

#include <cmath>
#include <numbers>

#include "ephemeris/EphemerisSteps.h"

namespace {

constexpr double Rad = std::numbers::pi / 180;
constexpr double KmPerAu = ERFA_DAU / 1000;
// The program's constants are ERFA's.
static_assert(SecondsPerDay == ERFA_DAYSEC);
static_assert(DegreesPerRadian == ERFA_DR2D);
static_assert(SpeedOfLightKmS * 1000 == ERFA_CMPS);
// The Moon's mean radius, km.
constexpr double MoonRadiusKm = 1737.4;
// Moon / Earth mass ratio (IAU 2009 system of constants).
constexpr double MoonEarthMassRatio = 0.0123000371;
// The Earth's rotation rate against the stars, rad/s: the Earth rotation
// angle's rate.
constexpr double EarthRotationRadS = 2 * std::numbers::pi * 1.00273781191135448 / SecondsPerDay;

struct Vec {
    double x = 0, y = 0, z = 0;
};

Vec operator-(Vec a, Vec b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec operator*(double k, Vec a)
{
    return {k * a.x, k * a.y, k * a.z};
}
double Dot(Vec a, Vec b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
double Norm(Vec a)
{
    return std::sqrt(Dot(a, a));
}

Vec Times(const double m[3][3], Vec v)
{
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

Vec FromArray(const double a[3])
{
    return {a[0], a[1], a[2]};
}

// Turns a true-equator-and-equinox-of-date vector into the Earth-fixed frame
// at Greenwich apparent sidereal time gast (radians).
Vec ToEarthFixed(Vec v, double cosGast, double sinGast)
{
    return {cosGast * v.x + sinGast * v.y, -sinGast * v.x + cosGast * v.y, v.z};
}

// Greenwich hour angle (degrees westward, [0, 360)) and declination
// (degrees) of a true-of-date vector.
void HourAngleAndDeclination(Vec v, double gast, double& gha, double& declination)
{
    const double ra = std::atan2(v.y, v.x);
    gha = eraAnp(gast - ra) / Rad;
    declination = std::atan2(v.z, std::hypot(v.x, v.y)) / Rad;
}

// A station's place and local horizon in the Earth-fixed frame (km).
struct Horizon {
    Vec position;
    Vec east;
    Vec north;
    Vec up;
};

Horizon HorizonOf(const Station& station)
{
    const double phi = station.Latitude * Rad;
    const double lambda = -station.Longitude * Rad; // east positive
    double xyz[3];
    eraGd2gc(ERFA_WGS84, lambda, phi, station.Height, xyz);
    const double sp = std::sin(phi), cp = std::cos(phi), sl = std::sin(lambda), cl = std::cos(lambda);
    return {(1e-3) * FromArray(xyz), {-sl, cl, 0}, {-sp * cl, -sp * sl, cp}, {cp * cl, cp * sl, sp}};
}

struct Direction {
    double Azimuth;   // degrees, [0, 360)
    double Elevation; // degrees
};

Direction DirectionOf(const Horizon& horizon, Vec topocentric)
{
    const double e = Dot(topocentric, horizon.east);
    const double n = Dot(topocentric, horizon.north);
    const double u = Dot(topocentric, horizon.up);
    double azimuth = std::atan2(e, n) / Rad;
    if (azimuth < 0) {
        azimuth += 360;
    }
    if (azimuth >= 360) {
        azimuth = 0;
    }
    return {azimuth, std::atan2(u, std::hypot(e, n)) / Rad};
}

} // namespace

Sky ComputePreciseSkyAt(const ModelOptions& options, const PreciseTime& time, const std::array<Station, 2>& stations)
{
    CheckPreciseInputs(options, stations);
    const double tt1 = time.JdWhole;
    const double tt2 = time.TtFraction;

    // Geocentric Moon (GCRS, au, au/day).
    double moon[2][3];
    eraMoon98(tt1, tt2, moon);

    // Heliocentric Earth: the Earth-Moon barycentre less the Moon's share.
    double emb[2][3];
    eraPlan94(tt1, tt2, 3, emb);
    constexpr double moonShare = MoonEarthMassRatio / (1 + MoonEarthMassRatio);
    double earthPos[3];
    double earthVel[3];
    for (int i = 0; i < 3; ++i) {
        earthPos[i] = emb[0][i] - moonShare * moon[0][i];
        earthVel[i] = emb[1][i] - moonShare * moon[1][i];
    }

    // The Sun's apparent direction: the geometric one with annual aberration.
    const double sunDistanceAu =
        std::sqrt(earthPos[0] * earthPos[0] + earthPos[1] * earthPos[1] + earthPos[2] * earthPos[2]);
    double sunDirection[3];
    double velocityOverC[3];
    for (int i = 0; i < 3; ++i) {
        sunDirection[i] = -earthPos[i] / sunDistanceAu;
        velocityOverC[i] = earthVel[i] / ERFA_DC;
    }
    const double v2 =
        velocityOverC[0] * velocityOverC[0] + velocityOverC[1] * velocityOverC[1] + velocityOverC[2] * velocityOverC[2];
    double sunApparent[3];
    eraAb(sunDirection, velocityOverC, sunDistanceAu, std::sqrt(1 - v2), sunApparent);

    // Precession-nutation (IAU 2000B) and apparent sidereal time.
    double dpsi = 0;
    double deps = 0;
    eraNut00b(tt1, tt2, &dpsi, &deps);
    double epsa = 0;
    double rb[3][3], rp[3][3], rbp[3][3], rn[3][3], rbpn[3][3];
    eraPn00(tt1, tt2, dpsi, deps, &epsa, rb, rp, rbp, rn, rbpn);
    const double gast = eraAnp(eraGmst00(time.JdWhole, time.Ut1Fraction, tt1, tt2) + dpsi * std::cos(epsa));
    const double cosGast = std::cos(gast);
    const double sinGast = std::sin(gast);

    // True of date, km and km/s.
    const Vec moonTod = KmPerAu * Times(rbpn, FromArray(moon[0]));
    const Vec moonVelTod = (KmPerAu / SecondsPerDay) * Times(rbpn, FromArray(moon[1]));
    const Vec sunTod = (sunDistanceAu * KmPerAu) * Times(rbpn, FromArray(sunApparent));

    Sky sky;
    sky.Model = EphemerisModel::Precise;
    HourAngleAndDeclination(moonTod, gast, sky.MoonGha, sky.MoonDeclination);
    HourAngleAndDeclination(sunTod, gast, sky.SunGha, sky.SunDeclination);
    sky.MoonDistanceKm = Norm(moonTod);
    sky.MoonSemiDiameter = std::asin(MoonRadiusKm / sky.MoonDistanceKm) / Rad * 60;

    // Earth-fixed: positions rotate with the Earth; the Moon's velocity seen
    // from the rotating frame loses omega x r.
    const Vec moonFixed = ToEarthFixed(moonTod, cosGast, sinGast);
    const Vec moonVelRotated = ToEarthFixed(moonVelTod, cosGast, sinGast);
    const Vec moonVelFixed{moonVelRotated.x + EarthRotationRadS * moonFixed.y,
                           moonVelRotated.y - EarthRotationRadS * moonFixed.x, moonVelRotated.z};
    const Vec sunFixed = ToEarthFixed(sunTod, cosGast, sinGast);

    for (std::size_t i = 0; i < 2; ++i) {
        const Horizon horizon = HorizonOf(stations[i]);
        const Vec toMoon = moonFixed - horizon.position;
        const Vec toSun = sunFixed - horizon.position;
        Direction moonDir = DirectionOf(horizon, toMoon);
        Direction sunDir = DirectionOf(horizon, toSun);
        if (options.Refraction) {
            moonDir.Elevation += RefractionDegrees(moonDir.Elevation, stations[i].Height);
            sunDir.Elevation += RefractionDegrees(sunDir.Elevation, stations[i].Height);
        }
        StationSky& s = sky.Stations[i];
        s.Moon.Azimuth = moonDir.Azimuth;
        s.Moon.Elevation = moonDir.Elevation;
        s.Moon.DistanceKm = Norm(toMoon);
        s.Moon.RangeRateKmS = Dot(toMoon, moonVelFixed) / s.Moon.DistanceKm;
        s.Sun.Azimuth = sunDir.Azimuth;
        s.Sun.Elevation = sunDir.Elevation;
        s.Spacing = MoonSunSpacing(s.Moon.Elevation, s.Moon.Azimuth, s.Sun.Elevation, s.Sun.Azimuth);
        s.Separation = AngularSeparation(s.Moon.Azimuth, s.Moon.Elevation, s.Sun.Azimuth, s.Sun.Elevation);
    }
    return sky;
}
