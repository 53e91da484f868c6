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

// The geocentric Moon and the heliocentric Earth at a TT instant (GCRS, au
// and au/day).
struct BodiesAtTt {
    Vec moonPos, moonVel;
    Vec earthPos, earthVel;
};

BodiesAtTt BodiesAt(double tt1, double tt2)
{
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
    return {FromArray(moon[0]), FromArray(moon[1]), FromArray(earthPos), FromArray(earthVel)};
}

// The Sun as the Earth sees it (GCRS): the geometric direction with annual
// aberration, and the geometric distance.
struct SunSeen {
    Vec direction;
    double distanceAu;
};

SunSeen ApparentSun(const BodiesAtTt& bodies)
{
    const double earthPos[3] = {bodies.earthPos.x, bodies.earthPos.y, bodies.earthPos.z};
    const double earthVel[3] = {bodies.earthVel.x, bodies.earthVel.y, bodies.earthVel.z};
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
    return {FromArray(sunApparent), sunDistanceAu};
}

// The Earth's orientation: GCRS to true equator and equinox of date
// (precession-nutation IAU 2000B), and Greenwich apparent sidereal time.
struct EarthOrientation {
    double rbpn[3][3];
    double gast; // radians
};

EarthOrientation EarthOrientationAt(const PreciseTime& time)
{
    const double tt1 = time.JdWhole;
    const double tt2 = time.TtFraction;
    double dpsi = 0;
    double deps = 0;
    eraNut00b(tt1, tt2, &dpsi, &deps);
    double epsa = 0;
    double rb[3][3], rp[3][3], rbp[3][3], rn[3][3];
    EarthOrientation orientation{};
    eraPn00(tt1, tt2, dpsi, deps, &epsa, rb, rp, rbp, rn, orientation.rbpn);
    orientation.gast = eraAnp(eraGmst00(time.JdWhole, time.Ut1Fraction, tt1, tt2) + dpsi * std::cos(epsa));
    return orientation;
}

// The Moon and the Sun in the rotating Earth-fixed frame (km, km/s).
struct EarthFixedBodies {
    Vec moon;
    Vec moonVel;
    Vec sun;
};

// Positions rotate with the Earth; the Moon's velocity seen from the
// rotating frame loses omega x r.
EarthFixedBodies ToEarthFixedFrame(Vec moonTod, Vec moonVelTod, Vec sunTod, double gast)
{
    const double cosGast = std::cos(gast);
    const double sinGast = std::sin(gast);
    const Vec moonFixed = ToEarthFixed(moonTod, cosGast, sinGast);
    const Vec moonVelRotated = ToEarthFixed(moonVelTod, cosGast, sinGast);
    const Vec moonVelFixed{moonVelRotated.x + EarthRotationRadS * moonFixed.y,
                           moonVelRotated.y - EarthRotationRadS * moonFixed.x, moonVelRotated.z};
    return {moonFixed, moonVelFixed, ToEarthFixed(sunTod, cosGast, sinGast)};
}

// What one station sees of the Earth-fixed Moon and Sun.
StationSky StationSkyOf(const ModelOptions& options, const Station& station, const EarthFixedBodies& bodies)
{
    const Horizon horizon = HorizonOf(station);
    const Vec toMoon = bodies.moon - horizon.position;
    const Vec toSun = bodies.sun - horizon.position;
    Direction moonDir = DirectionOf(horizon, toMoon);
    Direction sunDir = DirectionOf(horizon, toSun);
    if (options.Refraction) {
        moonDir.Elevation += RefractionDegrees(moonDir.Elevation, station.Height);
        sunDir.Elevation += RefractionDegrees(sunDir.Elevation, station.Height);
    }
    StationSky s;
    s.Moon.Azimuth = moonDir.Azimuth;
    s.Moon.Elevation = moonDir.Elevation;
    s.Moon.DistanceKm = Norm(toMoon);
    s.Moon.RangeRateKmS = Dot(toMoon, bodies.moonVel) / s.Moon.DistanceKm;
    s.Sun.Azimuth = sunDir.Azimuth;
    s.Sun.Elevation = sunDir.Elevation;
    s.Spacing = MoonSunSpacing(s.Moon.Elevation, s.Moon.Azimuth, s.Sun.Elevation, s.Sun.Azimuth);
    s.Separation = AngularSeparation(s.Moon.Azimuth, s.Moon.Elevation, s.Sun.Azimuth, s.Sun.Elevation);
    return s;
}

} // namespace

Sky ComputePreciseSkyAt(const ModelOptions& options, const PreciseTime& time, const std::array<Station, 2>& stations)
{
    CheckPreciseInputs(options, stations);
    const BodiesAtTt bodies = BodiesAt(time.JdWhole, time.TtFraction);
    const SunSeen sun = ApparentSun(bodies);
    const EarthOrientation earth = EarthOrientationAt(time);

    // True of date, km and km/s.
    const Vec moonTod = KmPerAu * Times(earth.rbpn, bodies.moonPos);
    const Vec moonVelTod = (KmPerAu / SecondsPerDay) * Times(earth.rbpn, bodies.moonVel);
    const Vec sunTod = (sun.distanceAu * KmPerAu) * Times(earth.rbpn, sun.direction);

    Sky sky;
    sky.Model = EphemerisModel::Precise;
    HourAngleAndDeclination(moonTod, earth.gast, sky.MoonGha, sky.MoonDeclination);
    HourAngleAndDeclination(sunTod, earth.gast, sky.SunGha, sky.SunDeclination);
    sky.MoonDistanceKm = Norm(moonTod);
    sky.MoonSemiDiameter = std::asin(MoonRadiusKm / sky.MoonDistanceKm) / Rad * 60;

    const EarthFixedBodies fixed = ToEarthFixedFrame(moonTod, moonVelTod, sunTod, earth.gast);
    for (std::size_t i = 0; i < 2; ++i) {
        sky.Stations[i] = StationSkyOf(options, stations[i], fixed);
    }
    return sky;
}

MoonDirection PreciseMoonSeenFrom(const Sky& sky, const Station& station)
{
    // The Earth-fixed Moon from its hour angle: its longitude east is -GHA.
    const double gha = sky.MoonGha * Rad;
    const double dec = sky.MoonDeclination * Rad;
    const Vec moon =
        sky.MoonDistanceKm * Vec{std::cos(dec) * std::cos(gha), -std::cos(dec) * std::sin(gha), std::sin(dec)};
    const Horizon horizon = HorizonOf(station);
    const Direction direction = DirectionOf(horizon, moon - horizon.position);
    return {direction.Azimuth, direction.Elevation};
}
