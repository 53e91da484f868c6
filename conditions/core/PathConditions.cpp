/*
 * Computes what two stations can expect of a path by way of the Moon: Doppler, spread,
 * polarisation offset and degradation. Compute takes the sky at the instant and 30 seconds to
 * either side, the outer two giving the rates of change. ComputeInstantConditions skips those
 * rates and yields only degradation and polarisation figures, going through the same BeamFigures.
 * Both need a PreparedSetup, whose beams come from the calculator's small cache. Angles pass
 * between functions in degrees and are turned into radians inside, and the geometry works on
 * elevations without refraction.
 */
#include "conditions/core/PathConditions.h"

#include "common/Constants.h"
#include "ephemeris/PreciseModel.h"

#include <erfa.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace {

constexpr double Rad = 1 / DegreesPerRadian;
// The rates are differences over t +- 30 s, per minute.
constexpr double HalfStepSeconds = 30;
constexpr double MnrFloor = 0.056234; // 10^(-25/20): MNR capped at 25 dB
// Bounds the memory of the cache, since a kept beam holds tables for the whole sky.
constexpr std::size_t KeptBeams = 8;
// TT - UTC where the leap-second table gives no answer (the classic series
// covers instants outside the precise model's years): today's value.
constexpr double FallbackTtMinusUtcSeconds = 69.184;
constexpr double DaysPerCentury = 36525;
constexpr double JulianDateJ2000 = 2451545.0;

// Brings an angle into the range above -180 up to and including 180: 190 becomes -170, and -180
// becomes 180.
double Wrap180(double degrees)
{
    double x = std::fmod(degrees, 360.0);
    if (x > 180) {
        x -= 360;
    } else if (x <= -180) {
        x += 360;
    }
    return x;
}

// The instant as two-part Julian dates of UT1 and TT.
PreciseTime TimeOf(const ModelOptions& options, const UtcInstant& instant)
{
    try {
        return PreciseTimeOf(options, instant);
    } catch (const std::invalid_argument&) {
        // Only the precise model insists on a proper time. For another model the fallback takes
        // UTC as UT1 and a fixed offset for TT, so that instants the time lookup refuses still
        // give conditions.
        if (options.Model == EphemerisModel::Precise) {
            throw;
        }
        PreciseTime time;
        time.JdWhole = JulianDateOfDayZero + instant.DayNumber;
        time.Ut1Fraction = instant.TimeOfDay;
        time.TtFraction = instant.TimeOfDay + FallbackTtMinusUtcSeconds / SecondsPerDay;
        return time;
    }
}

double CenturiesTt(const PreciseTime& time)
{
    // The whole day is reduced by J2000 before the fraction is added, which keeps digits that a
    // sum near 2.45 million would lose.
    return (time.JdWhole - JulianDateJ2000 + time.TtFraction) / DaysPerCentury;
}

struct Equatorial {
    double RightAscension; // degrees
    double Declination;    // degrees
};

// The topocentric direction of date from a geometric azimuth and elevation
// at a station, through the local sidereal time (degrees).
Equatorial OfDate(const Station& station, const MoonAtStation& moon, double localSiderealDeg)
{
    const double phi = station.Latitude * Rad;
    const double az = moon.Azimuth * Rad;
    const double el = moon.Elevation * Rad;
    // Azimuth counts from north through east, so a Moon in the east gets a negative hour angle and
    // thus a right ascension greater than the sidereal time. The result may lie outside 0 to 360;
    // the callers only feed it to functions where whole turns don't matter.
    const double hourAngle = std::atan2(-std::sin(az) * std::cos(el),
                                        std::cos(phi) * std::sin(el) - std::sin(phi) * std::cos(el) * std::cos(az));
    const double declination =
        std::asin(std::clamp(std::sin(phi) * std::sin(el) + std::cos(phi) * std::cos(el) * std::cos(az), -1.0, 1.0));
    return {localSiderealDeg - hourAngle / Rad, declination / Rad};
}

// Ecliptic longitude and latitude (degrees) of a direction of date, for the
// obliquity eps (radians).
conditions::Libration EclipticOf(const Equatorial& direction, double eps)
{
    const double a = direction.RightAscension * Rad;
    const double d = direction.Declination * Rad;
    // Both atan2 arguments are divided by the cosine of the declination, which is positive away
    // from the poles and so leaves the quadrant unchanged.
    const double longitude = std::atan2(std::sin(a) * std::cos(eps) + std::tan(d) * std::sin(eps), std::cos(a));
    const double latitude = std::asin(std::sin(d) * std::cos(eps) - std::cos(d) * std::sin(eps) * std::sin(a));
    return {longitude / Rad, latitude / Rad};
}

// What the rates need from one side of the instant.
struct Side {
    Sky sky;
    std::array<conditions::Libration, 2> libration;
};

Side SideAt(const ModelOptions& geometric, const UtcInstant& instant, const std::array<Station, 2>& stations)
{
    Side side{ComputeSky(geometric, instant, stations), {}};
    const PreciseTime time = TimeOf(geometric, instant);
    const double gmst = eraGmst06(time.JdWhole, time.Ut1Fraction, time.JdWhole, time.TtFraction) / Rad;
    const double eps = eraObl06(time.JdWhole, time.TtFraction);
    const double t = CenturiesTt(time);
    for (std::size_t i = 0; i < 2; ++i) {
        // Station longitude is subtracted from Greenwich sidereal time, so it counts positive to
        // the west. The direction is found per station because parallax makes the libration differ
        // between the two.
        const Equatorial ofDate = OfDate(stations[i], side.sky.Stations[i].Moon, gmst - stations[i].Longitude);
        const conditions::Libration ecliptic = EclipticOf(ofDate, eps);
        side.libration[i] = conditions::OpticalLibration(ecliptic.Longitude, ecliptic.Latitude, t);
    }
    return side;
}

// The figures that need a station's beam: the Moon's J2000 direction, the sky
// through the beam and the degradation. One code for every caller, so that
// the chart's figures are the conditions' to the last bit.
void BeamFigures(StationConditions& c, const Station& station, const MoonAtStation& moon, double gmst,
                 double (&precession)[3][3], const BeamSky& beam, const StationSetup& own)
{
    // The J2000 direction: of date through the sidereal time, then the
    // precession back to J2000 (nutation, below 0.006 deg, left out).
    const Equatorial ofDate = OfDate(station, moon, gmst - station.Longitude);
    double dateVector[3];
    eraS2c(ofDate.RightAscension * Rad, ofDate.Declination * Rad, dateVector);
    double j2000Vector[3];
    // The matrix turns J2000 into date; applying its transpose, which for a rotation is the
    // inverse, goes the other way.
    eraTrxp(precession, dateVector, j2000Vector);
    double ra = 0;
    double dec = 0;
    eraC2s(j2000Vector, &ra, &dec);
    c.RightAscensionJ2000 = eraAnp(ra) / Rad;
    c.DeclinationJ2000 = dec / Rad;
    c.BeamwidthDeg = own.BeamwidthDeg;
    c.ReceiverK = own.ReceiverK;
    c.SkyK = beam.At(c.RightAscensionJ2000, c.DeclinationJ2000);
    c.MoonFill = MoonFill(SemiDiameterDeg(moon.DistanceKm), own.BeamwidthDeg);
    // The Moon hides the sky behind it, so its share of the beam is replaced and not added: a fill
    // of 0.25 over a 250 K sky gives 0.75 * 250 + 0.25 * 210 = 240 K.
    c.AntennaK = (1 - c.MoonFill) * c.SkyK + c.MoonFill * MoonTemperatureK;
    c.ColdK = beam.ColdK();
    c.DgrdDb = conditions::DegradationDb(c.AntennaK, c.ColdK, own.ReceiverK, moon.DistanceKm);
}

} // namespace

namespace conditions {

// The sign follows the sine of the azimuth: positive with the Moon in the east, negative in the
// west. Due south of a northern station it is about 0.
double ParallacticAngle(double latitude, double azimuth, double elevation)
{
    const double phi = latitude * Rad;
    const double az = azimuth * Rad;
    const double el = elevation * Rad;
    return std::atan2(std::cos(phi) * std::sin(az),
                      std::sin(phi) * std::cos(el) - std::cos(phi) * std::cos(az) * std::sin(el))
           / Rad;
}

double PolarisationOffset(double parallactic1, double parallactic2)
{
    // A plane of polarisation repeats after 180 degrees, so the difference is folded to above -90
    // up to 90. Adding 720 keeps the fmod argument positive for angles from atan2. Example: 10 and
    // 170 differ by 160, which folds to -20.
    double offset = std::fmod(parallactic2 - parallactic1 + 720, 180.0);
    if (offset < 0) {
        offset += 180;
    }
    return offset > 90 ? offset - 180 : offset;
}

double MnrDb(double offsetDeg)
{
    // An offset of 0 or 90 degrees costs nothing and 22.5 costs about 3 dB. At 45 degrees the
    // cosine vanishes, and the floor keeps the logarithm finite.
    return -20 * std::log10(std::max(std::abs(std::cos(2 * offsetDeg * Rad)), MnrFloor));
}

double DegradationDb(double antennaK, double coldK, double receiverK, double distanceKm)
{
    // The first term compares system noise with the coldest sky, the second charges the fourth
    // power of distance for the way out and back. With the antenna at the cold reference, 400000
    // km gives about -2.0 dB, and perigee distance gives 0.
    return -10 * std::log10((antennaK + receiverK) / (coldK + receiverK)) - 40 * std::log10(distanceKm / PerigeeKm);
}

double SpreadHz(double frequencyMHz, double bounceFactor, double longitudeRate, double latitudeRate)
{
    // Degrees per minute to radians per second.
    const double rate = std::hypot(longitudeRate, latitudeRate) * Rad / 60;
    // At 144 MHz with factor 4, a libration rate of 0.01 degrees a minute gives about 9.7 Hz. The
    // 1e6 turns MHz into Hz, while radius and speed of light are both in kilometres.
    return bounceFactor * MoonRadiusKm * frequencyMHz * 1e6 / SpeedOfLightKmS * rate;
}

Libration OpticalLibration(double eclipticLongitude, double eclipticLatitude, double centuriesTt)
{
    const double t = centuriesTt;
    const double t2 = t * t;
    const double t3 = t2 * t;
    const double t4 = t3 * t;
    // The mean longitude of the Moon's ascending node and its argument of
    // latitude (Meeus, chapter 47), and the inclination of its equator.
    const double node = 125.0445479 - 1934.1362891 * t + 0.0020754 * t2 + t3 / 467441 - t4 / 60616000;
    const double argument = 93.2720950 + 483202.0175233 * t - 0.0036539 * t2 - t3 / 3526000 + t4 / 863310000;
    const double inclination = 1.54242 * Rad;
    const double w = (eclipticLongitude - node) * Rad;
    const double beta = eclipticLatitude * Rad;
    const double longitude =
        std::atan2(std::sin(w) * std::cos(beta) * std::cos(inclination) - std::sin(beta) * std::sin(inclination),
                   std::cos(w) * std::cos(beta))
            / Rad
        - argument;
    const double latitude =
        std::asin(-std::sin(w) * std::cos(beta) * std::sin(inclination) - std::sin(beta) * std::cos(inclination)) / Rad;
    // The argument of latitude grows by some 483202 degrees a century, so the raw difference can
    // be many turns away from the small libration angle until it is wrapped.
    return {Wrap180(longitude), latitude};
}

} // namespace conditions

UtcInstant ShiftedInstant(const UtcInstant& instant, double seconds)
{
    UtcInstant shifted{instant.DayNumber, instant.TimeOfDay + seconds / SecondsPerDay};
    // floor and not truncation, so that a step back over midnight works: time of day 0.0001 less
    // 30 seconds is about -0.000247, which becomes 0.999753 of the day before.
    const double days = std::floor(shifted.TimeOfDay);
    shifted.DayNumber += days;
    shifted.TimeOfDay -= days;
    // A tiny negative time plus one can round to exactly 1; it is carried to the next day so that
    // the time of day stays below 1.
    if (shifted.TimeOfDay >= 1) {
        shifted.DayNumber += 1;
        shifted.TimeOfDay = 0;
    }
    return shifted;
}

ConditionsCalculator::ConditionsCalculator(std::shared_ptr<const SkyMap> map)
    : map_(std::move(map))
{
}

std::shared_ptr<const BeamSky> ConditionsCalculator::Beam(double frequencyMHz, double beamwidthDeg)
{
    // Frequency and beamwidth must match exactly, as the slightest change alters the averages.
    const auto found = std::find_if(beams_.begin(), beams_.end(), [&](const auto& beam) {
        return beam->FrequencyMHz() == frequencyMHz && beam->BeamwidthDeg() == beamwidthDeg;
    });
    std::shared_ptr<const BeamSky> beam;
    if (found != beams_.end()) {
        beam = *found;
        // Removing the hit and appending it again below keeps the list in order of use, so the
        // front is the beam unused for longest and the one to drop when full.
        beams_.erase(found);
    } else {
        // Built before anything is dropped: if the constructor refuses the values, the cache stays
        // as it was. A dropped beam lives on while a PreparedSetup still holds it.
        beam = std::make_shared<const BeamSky>(map_, frequencyMHz, beamwidthDeg);
        if (beams_.size() >= KeptBeams) {
            beams_.erase(beams_.begin());
        }
    }
    beams_.push_back(beam);
    return beam;
}

PreparedSetup ConditionsCalculator::Prepare(const ConditionsSetup& setup)
{
    const double f = setup.FrequencyMHz;
    if (!(f >= 1 && f <= 300000)) {
        throw std::invalid_argument("the frequency must be within 1 to 300000 MHz");
    }
    for (const StationSetup& station : setup.Stations) {
        // The negated comparison also refuses NaN, and isfinite refuses infinity.
        if (!(station.ReceiverK >= 0) || !std::isfinite(station.ReceiverK)) {
            throw std::invalid_argument("the receiver noise temperature must not be negative");
        }
    }
    // The braces fix the order of the two calls, so stations with equal beamwidths share one beam:
    // the second call finds what the first has just stored.
    return {setup, {Beam(f, setup.Stations[0].BeamwidthDeg), Beam(f, setup.Stations[1].BeamwidthDeg)}};
}

InstantConditions ComputeInstantConditions(const ModelOptions& options, const UtcInstant& instant,
                                           const std::array<Station, 2>& stations, const PreparedSetup& prepared)
{
    ModelOptions geometric = options;
    geometric.Refraction = false;
    // Neither degradation nor polarisation uses range rates, so they are not asked for.
    geometric.RangeRates = false;
    return ComputeInstantConditions(geometric, instant, stations, ComputeSky(geometric, instant, stations), prepared);
}

InstantConditions ComputeInstantConditions(const ModelOptions& options, const UtcInstant& instant,
                                           const std::array<Station, 2>& stations, const Sky& sky,
                                           const PreparedSetup& prepared)
{
    // The options serve only to find the time here. The sky handed in must be for the same instant
    // and stations and without refraction, because its elevations are treated as geometric.
    const PreciseTime time = TimeOf(options, instant);
    const double gmst = eraGmst06(time.JdWhole, time.Ut1Fraction, time.JdWhole, time.TtFraction) / Rad;
    double precession[3][3];
    eraPmat06(time.JdWhole, time.TtFraction, precession);

    InstantConditions result;
    std::array<double, 2> parallactic{};
    for (std::size_t i = 0; i < 2; ++i) {
        const MoonAtStation& moon = sky.Stations[i].Moon;
        StationConditions c;
        BeamFigures(c, stations[i], moon, gmst, precession, *prepared.Beams[i], prepared.Setup.Stations[i]);
        result.DgrdDb[i] = c.DgrdDb;
        parallactic[i] = conditions::ParallacticAngle(stations[i].Latitude, moon.Azimuth, moon.Elevation);
    }
    result.PolOffsetDeg = conditions::PolarisationOffset(parallactic[0], parallactic[1]);
    result.MnrDb = conditions::MnrDb(result.PolOffsetDeg);
    return result;
}

PathConditions ConditionsCalculator::Compute(const ModelOptions& options, const UtcInstant& instant,
                                             const std::array<Station, 2>& stations, const ConditionsSetup& setup)
{
    const double f = setup.FrequencyMHz;
    // Done before the ephemeris work, so a bad setup throws early.
    const PreparedSetup prepared = Prepare(setup);
    const auto& beams = prepared.Beams;

    ModelOptions geometric = options;
    geometric.Refraction = false;
    geometric.RangeRates = true;
    // The two instants are one minute apart, so a plain difference of their values is already a
    // rate per minute and needs no division.
    const Side before = SideAt(geometric, ShiftedInstant(instant, -HalfStepSeconds), stations);
    const Side after = SideAt(geometric, ShiftedInstant(instant, HalfStepSeconds), stations);

    PathConditions result;
    result.SkyNow = ComputeSky(geometric, instant, stations);
    const Sky& sky = result.SkyNow;
    const PreciseTime time = TimeOf(geometric, instant);
    const double gmst = eraGmst06(time.JdWhole, time.Ut1Fraction, time.JdWhole, time.TtFraction) / Rad;
    double precession[3][3];
    eraPmat06(time.JdWhole, time.TtFraction, precession);

    std::array<conditions::Libration, 2> librationRate{};
    for (std::size_t i = 0; i < 2; ++i) {
        StationConditions& c = result.Stations[i];
        const MoonAtStation& moon = sky.Stations[i].Moon;
        const StationSetup& own = setup.Stations[i];
        c.Moon = moon;
        c.GeometricElevation = moon.Elevation;
        // Only the copy in c is raised by refraction. The reference moon and SkyNow stay
        // geometric, and the figures below are computed from them.
        if (options.Refraction && options.Model == EphemerisModel::Precise) {
            c.Moon.Elevation += RefractionDegrees(moon.Elevation, stations[i].Height);
        }

        BeamFigures(c, stations[i], moon, gmst, precession, *beams[i], own);
        c.EchoDelayS = 2 * moon.DistanceKm / SpeedOfLightKmS;
        c.DopplerEchoHz = DopplerEchoHz(f, moon.RangeRateKmS);
        c.DopplerEchoRateHzMin = DopplerEchoHz(f, after.sky.Stations[i].Moon.RangeRateKmS)
                                 - DopplerEchoHz(f, before.sky.Stations[i].Moon.RangeRateKmS);
        c.ParallacticDeg = conditions::ParallacticAngle(stations[i].Latitude, moon.Azimuth, moon.Elevation);

        // Wrapping the difference takes out a full turn if the angle passed 180 degrees between
        // the two instants.
        librationRate[i].Longitude = Wrap180(after.libration[i].Longitude - before.libration[i].Longitude);
        librationRate[i].Latitude = Wrap180(after.libration[i].Latitude - before.libration[i].Latitude);
        c.LibrationRateDegMin = std::hypot(librationRate[i].Longitude, librationRate[i].Latitude);
        c.SpreadEchoHz = conditions::SpreadHz(f, 4, librationRate[i].Longitude, librationRate[i].Latitude);
    }

    const auto between = [f](const Sky& s) {
        return DopplerBetweenHz(f, s.Stations[0].Moon.RangeRateKmS, s.Stations[1].Moon.RangeRateKmS);
    };
    result.DopplerBetweenHz = between(sky);
    result.DopplerBetweenRateHzMin = between(after.sky) - between(before.sky);
    // The factor is 2 because the rates of both stations are added; with equal rates this gives
    // the same spread as the own echo's factor of 4.
    result.SpreadBetweenHz = conditions::SpreadHz(f, 2, librationRate[0].Longitude + librationRate[1].Longitude,
                                                  librationRate[0].Latitude + librationRate[1].Latitude);
    result.PolOffsetDeg =
        conditions::PolarisationOffset(result.Stations[0].ParallacticDeg, result.Stations[1].ParallacticDeg);
    result.MnrDb = conditions::MnrDb(result.PolOffsetDeg);
    // Negated hour angles stand in for right ascensions. Greenwich sidereal time is missing from
    // both and cancels, as the separation depends only on their difference.
    result.MoonSunDeg =
        eraSeps(-sky.MoonGha * Rad, sky.MoonDeclination * Rad, -sky.SunGha * Rad, sky.SunDeclination * Rad) / Rad;
    return result;
}

long DegradationTenths(double dgrdDb)
{
    // Halves round away from zero. The rating works on these whole tenths, so it follows the
    // rounded figure: -1.46 becomes -15, which is good and not excellent.
    return std::lround(dgrdDb * 10);
}

DegradationRating RateDegradation(long dgrdTenths)
{
    // The limit itself already belongs to good, unlike the later limits, which belong to the
    // better rating: -25 is good and -26 fair. Positive values are excellent too.
    if (dgrdTenths > -15) {
        return DegradationRating::Excellent;
    }
    if (dgrdTenths >= -25) {
        return DegradationRating::Good;
    }
    if (dgrdTenths >= -40) {
        return DegradationRating::Fair;
    }
    if (dgrdTenths >= -55) {
        return DegradationRating::Poor;
    }
    return DegradationRating::VeryPoor;
}

const char* RatingWord(DegradationRating rating)
{
    switch (rating) {
    case DegradationRating::Excellent: return "excellent";
    case DegradationRating::Good: return "good";
    case DegradationRating::Fair: return "fair";
    case DegradationRating::Poor: return "poor";
    case DegradationRating::VeryPoor: return "very poor";
    }
    // Reached only by a value that is none of the named ratings.
    return "";
}
