/*
 * Checks the conditions calculator by working out its figures a second way, from the computed sky,
 * ERFA routines and closed formulas. Most of the larger tests run a table of station pairs, some
 * of them through both ephemeris models, on one shared calculator. Later tests call the helper
 * functions directly with values worked out by hand, mainly at the edges where an angle folds, a
 * ratio is capped or a rating changes. The last ones cover the reuse of prepared beams, the
 * refusal of bad setups and the rating words.
 */
#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>

#include <erfa.h>
#include <erfam.h>
#include <gtest/gtest.h>

#include "common/Calendar.h"
#include "conditions/core/PathConditions.h"
#include "ephemeris/PreciseModel.h"

namespace {

// Multiplying by this turns degrees into radians for the trigonometric and ERFA calls; dividing
// turns their results back.
constexpr double Rad = std::numbers::pi / 180;
// Speed of light in km/s, to go with distances in km: 2 * 384400 / 299792.458 is about 2.56 s.
constexpr double C = 299792.458;

// The hours become a fraction of the day and are not carried into the date, so they must stay
// below 24: 18.5 gives 0.7708.
UtcInstant At(int year, int month, int day, double hours)
{
    return {static_cast<double>(DayNumberFromCivil(year, month, day)), hours / 24};
}

// Range rates are switched on because the Doppler checks read them from the sky. Refraction is off
// unless asked for, which keeps the elevations geometric.
ModelOptions Options(EphemerisModel model, bool refraction = false)
{
    ModelOptions options;
    options.Model = model;
    options.Refraction = refraction;
    options.RangeRates = true;
    return options;
}

struct PathCase {
    const char* name;
    UtcInstant instant;
    std::array<Station, 2> stations;
};

// Longitudes count positive to the west, as Sydney's -151.2 shows. Tests pick rows 0 and 3 by
// index, so new rows belong at the end. The last row is 3.6 s before midnight, so a shift of 6 s
// crosses into the next day.
const PathCase Cases[] = {
    {"Europe-America evening", At(2026, 12, 16, 18.5), {Station{52.812, -6.396, 10}, Station{40.7, 74.0, 30}}},
    {"Sydney-Reykjavik", At(2025, 3, 1, 3.0), {Station{-33.9, -151.2, 40}, Station{64.1, 21.9, 20}}},
    {"equator and near the pole", At(2030, 7, 15, 12.0), {Station{0, 0, 0}, Station{85, 100, 0}}},
    {"same station twice", At(2024, 1, 10, 6.25), {Station{35, -139.7, 0}, Station{35, -139.7, 0}}},
    {"across midnight", At(2027, 5, 3, 23.999), {Station{-45, 70, 0}, Station{10, -120, 0}}},
};

const EphemerisModel Models[] = {EphemerisModel::Precise, EphemerisModel::Series};

std::shared_ptr<ConditionsCalculator> Calculator()
{
    // Built on first use and then shared, so beams prepared for one test can serve the next.
    static const auto calculator = std::make_shared<ConditionsCalculator>(TheSkyMap());
    return calculator;
}

// p of a station by ERFA's own parallactic angle (astronomical sign: the
// negative of the operators' convention).
double ErfaParallactic(double latitude, double azimuth, double elevation)
{
    double ha = 0;
    double dec = 0;
    // Goes from azimuth and elevation to hour angle and declination first, because ERFA's
    // parallactic angle is defined on those.
    eraAe2hd(azimuth * Rad, elevation * Rad, latitude * Rad, &ha, &dec);
    return -eraHd2pa(ha, dec, latitude * Rad) / Rad;
}

TEST(PathConditionsTest, GeometryAgainstTheFormulasForATableOfPaths)
{
    ConditionsSetup setup;
    setup.FrequencyMHz = 1296;
    // The two stations differ in beam and receiver, so a mix-up of their indexes shows in the
    // figures.
    setup.Stations = {StationSetup{10, 50}, StationSetup{3.2, 25}};
    for (const EphemerisModel model : Models) {
        for (const PathCase& c : Cases) {
            SCOPED_TRACE(std::string(c.name) + (model == EphemerisModel::Precise ? " precise" : " series"));
            const Sky sky = ComputeSky(Options(model), c.instant, c.stations);
            const PathConditions p = Calculator()->Compute(Options(model), c.instant, c.stations, setup);
            std::array<double, 2> parallactic{};
            for (std::size_t i = 0; i < 2; ++i) {
                const MoonAtStation& moon = sky.Stations[i].Moon;
                const StationConditions& s = p.Stations[i];
                EXPECT_DOUBLE_EQ(s.Moon.Azimuth, moon.Azimuth);
                EXPECT_DOUBLE_EQ(s.Moon.Elevation, moon.Elevation);
                // The angle needs the geometric direction; with refraction off, the sky's
                // elevation is just that.
                parallactic[i] = ErfaParallactic(c.stations[i].Latitude, moon.Azimuth, moon.Elevation);
                EXPECT_NEAR(s.ParallacticDeg, parallactic[i], 1e-9);
                EXPECT_NEAR(s.EchoDelayS, 2 * moon.DistanceKm / C, 1e-12);
                // A coarse bound that does not rest on the formula above: 2.3 to 2.7 s means a
                // Moon at about 345,000 to 405,000 km. A one-way delay, near 1.3 s, would fail.
                EXPECT_NEAR(s.EchoDelayS, 2.5, 0.2);
                // The share of a Gaussian beam filled by the Moon's disc, from its radius of
                // 1737.4 km. At 384,400 km the semi-diameter is 0.259 degrees, which fills about
                // 1.8 % of a 3.2 degree beam and 0.19 % of a 10 degree one.
                const double semiDiameter = std::asin(1737.4 / moon.DistanceKm) / Rad;
                const double fill = 1
                                    - std::exp(-4 * std::numbers::ln2 * semiDiameter * semiDiameter
                                               / (s.BeamwidthDeg * s.BeamwidthDeg));
                EXPECT_NEAR(s.MoonFill, fill, 1e-12);
                // The beam sees the Moon at 210 K over the filled share and the sky over the rest.
                EXPECT_NEAR(s.AntennaK, (1 - fill) * s.SkyK + fill * 210, 1e-9);
                // Two losses add up: noise above the coldest sky, and distance beyond 356,400 km.
                // The echo weakens with the fourth power of distance, hence the factor 40: at
                // 406,700 km that is -2.29 dB.
                const double dgrd = -10 * std::log10((s.AntennaK + s.ReceiverK) / (s.ColdK + s.ReceiverK))
                                    - 40 * std::log10(moon.DistanceKm / 356400);
                EXPECT_NEAR(s.DgrdDb, dgrd, 1e-9);
                // Slightly above 0 is allowed, because a station with the Moon high can be nearer
                // to it than the 356,400 km reference.
                EXPECT_LT(s.DgrdDb, 0.4);
                EXPECT_GT(s.DgrdDb, -30.0);
                // An average over the map cannot lie below the coldest beam average; the 0.999
                // leaves room for numerical differences.
                EXPECT_GE(s.SkyK, Calculator()->Beam(1296, s.BeamwidthDeg)->MinimumK() * 0.999);
                // The sky behind the Moon is the map seen through the beam at
                // the Moon's J2000 direction, whatever way it is averaged.
                const double direct =
                    Calculator()->Beam(1296, s.BeamwidthDeg)->DirectAverage(s.RightAscensionJ2000, s.DeclinationJ2000);
                // The two ways of averaging differ numerically, so they need only agree within 5
                // %.
                EXPECT_NEAR(s.SkyK, direct, 0.05 * direct);
                EXPECT_GT(s.LibrationRateDegMin, 0.0);
                EXPECT_LT(s.LibrationRateDegMin, 0.01);
            }
            // Offset in (-90, 90], its sign that of p2 - p1 folded.
            EXPECT_GT(p.PolOffsetDeg, -90.0);
            EXPECT_LE(p.PolOffsetDeg, 90.0);
            // The remainder lies in [-90, 90], so at a quarter turn its sign may differ from the
            // offset's. Comparing sine and cosine of the doubled angle treats -90 and 90 as the
            // same polarisation.
            const double folded = std::remainder(parallactic[1] - parallactic[0], 180.0);
            EXPECT_NEAR(std::sin(2 * p.PolOffsetDeg * Rad), std::sin(2 * folded * Rad), 1e-9);
            EXPECT_NEAR(std::cos(2 * p.PolOffsetDeg * Rad), std::cos(2 * folded * Rad), 1e-9);
            // At 45 degrees the cosine goes to zero and the logarithm grows without limit; the
            // minimum holds the figure at 25 dB.
            EXPECT_NEAR(p.MnrDb, std::min(25.0, -20 * std::log10(std::abs(std::cos(2 * folded * Rad)))), 1e-6);
            // The echo between the stations spreads no more than the two own
            // echoes on average (half the bounce factor, summed rates).
            EXPECT_LE(p.SpreadBetweenHz, (p.Stations[0].SpreadEchoHz + p.Stations[1].SpreadEchoHz) / 2 + 1e-9);
            // The geocentric Moon-Sun angle from the same sky.
            const double cosAngle = std::sin(sky.MoonDeclination * Rad) * std::sin(sky.SunDeclination * Rad)
                                    + std::cos(sky.MoonDeclination * Rad) * std::cos(sky.SunDeclination * Rad)
                                          * std::cos((sky.MoonGha - sky.SunGha) * Rad);
            // The difference in hour angle takes the place of one in right ascension. Its sign
            // does not matter, since the cosine is even.
            EXPECT_NEAR(p.MoonSunDeg, std::acos(cosAngle) / Rad, 1e-6);
        }
    }
}

TEST(PathConditionsTest, OneStationTwiceHasNoOffsetAndTheSameFigures)
{
    // The row with the same station twice. Equal range rates and libration rates make the figures
    // between the stations equal to each station's own echo.
    const PathCase& c = Cases[3];
    const PathConditions p = Calculator()->Compute(Options(EphemerisModel::Precise), c.instant, c.stations, {});
    EXPECT_DOUBLE_EQ(p.PolOffsetDeg, 0);
    EXPECT_DOUBLE_EQ(p.MnrDb, 0);
    EXPECT_DOUBLE_EQ(p.SpreadBetweenHz, p.Stations[0].SpreadEchoHz);
    EXPECT_DOUBLE_EQ(p.DopplerBetweenHz, p.Stations[0].DopplerEchoHz);
}

// The rates are the derivatives of the program's own Doppler: a finer
// difference of it agrees.
TEST(PathConditionsTest, DopplerRatesAreTheDerivativeOfTheProgramsDoppler)
{
    // Doppler grows in proportion to frequency, so a high one makes an error in the rate easier to
    // see.
    const double f = 10368;
    ConditionsSetup setup;
    setup.FrequencyMHz = f;
    for (const EphemerisModel model : Models) {
        for (const PathCase& c : Cases) {
            SCOPED_TRACE(c.name);
            const PathConditions p = Calculator()->Compute(Options(model), c.instant, c.stations, setup);
            // The sky 6 s before and after gives a central difference over 12 s. The shift has to
            // carry over midnight for the last row of the table.
            const Sky before = ComputeSky(Options(model), ShiftedInstant(c.instant, -6), c.stations);
            const Sky after = ComputeSky(Options(model), ShiftedInstant(c.instant, 6), c.stations);
            const Sky now = ComputeSky(Options(model), c.instant, c.stations);
            for (std::size_t i = 0; i < 2; ++i) {
                // The difference spans 12 s, a fifth of a minute, so multiplying by 5 gives Hz per
                // minute.
                const double rate = (DopplerEchoHz(f, after.Stations[i].Moon.RangeRateKmS)
                                     - DopplerEchoHz(f, before.Stations[i].Moon.RangeRateKmS))
                                    * 5;
                // The two differences use different steps, so they may disagree by 0.01 Hz/min
                // plus a ten-thousandth of the rate.
                EXPECT_NEAR(p.Stations[i].DopplerEchoRateHzMin, rate, 0.01 + 1e-4 * std::abs(rate));
                EXPECT_DOUBLE_EQ(p.Stations[i].DopplerEchoHz, DopplerEchoHz(f, now.Stations[i].Moon.RangeRateKmS));
            }
            const auto between = [f](const Sky& s) {
                return DopplerBetweenHz(f, s.Stations[0].Moon.RangeRateKmS, s.Stations[1].Moon.RangeRateKmS);
            };
            const double rate = (between(after) - between(before)) * 5;
            EXPECT_NEAR(p.DopplerBetweenRateHzMin, rate, 0.01 + 1e-4 * std::abs(rate));
            EXPECT_DOUBLE_EQ(p.DopplerBetweenHz, between(now));
        }
    }
}

// The Moon's J2000 direction from the station differs from its geocentric
// J2000 direction by the parallax, (station radius / distance) cos(el).
TEST(PathConditionsTest, MoonsJ2000DirectionIsTopocentric)
{
    for (const EphemerisModel model : Models) {
        for (const PathCase& c : Cases) {
            SCOPED_TRACE(c.name);
            const PathConditions p = Calculator()->Compute(Options(model), c.instant, c.stations, {});
            const PreciseTime time = PreciseTimeOf(Options(model), c.instant);
            double moon[2][3];
            // Gives the geocentric position in moon[0] and the velocity in moon[1], in
            // astronomical units; the constant below converts metres per unit. The routine expects
            // terrestrial time, hence the TT fraction.
            eraMoon98(time.JdWhole, time.TtFraction, moon);
            const double geocentricKm =
                std::sqrt(moon[0][0] * moon[0][0] + moon[0][1] * moon[0][1] + moon[0][2] * moon[0][2]) * ERFA_DAU
                / 1000;
            for (std::size_t i = 0; i < 2; ++i) {
                const StationConditions& s = p.Stations[i];
                double xyz[3];
                // Only the station's distance from the Earth's centre is wanted. That does not
                // depend on longitude, so 0 will do.
                eraGd2gc(ERFA_WGS84, 0, c.stations[i].Latitude * Rad, c.stations[i].Height, xyz);
                const double stationKm = std::sqrt(xyz[0] * xyz[0] + xyz[1] * xyz[1] + xyz[2] * xyz[2]) / 1000;
                // The parallax is largest at the horizon, about 0.95 degrees for 6,371 km against
                // 384,400 km, and vanishes overhead.
                const double parallax =
                    std::asin(stationKm / geocentricKm * std::cos(s.GeometricElevation * Rad)) / Rad;
                double topo[3];
                eraS2c(s.RightAscensionJ2000 * Rad, s.DeclinationJ2000 * Rad, topo);
                // The separation depends on direction only, so one vector may be of unit length
                // and the other in astronomical units.
                const double angle = eraSepp(topo, moon[0]) / Rad;
                // The series model is coarser and gets 0.5 degrees. That is still below the
                // parallax of a low Moon, so a geocentric direction would be noticed there.
                EXPECT_NEAR(angle, parallax, model == EphemerisModel::Precise ? 0.01 : 0.5);
            }
        }
    }
}

TEST(PathConditionsTest, RefractionChangesTheElevationShownOnly)
{
    const PathCase& c = Cases[0];
    const auto plain = Calculator()->Compute(Options(EphemerisModel::Precise), c.instant, c.stations, {});
    const auto refracted = Calculator()->Compute(Options(EphemerisModel::Precise, true), c.instant, c.stations, {});
    for (std::size_t i = 0; i < 2; ++i) {
        const double el = plain.Stations[i].Moon.Elevation;
        // The correction is worked out from the geometric elevation and added to it once. The
        // angle and sky temperature below must not move, as they belong to the Moon's true
        // direction.
        EXPECT_DOUBLE_EQ(refracted.Stations[i].Moon.Elevation, el + RefractionDegrees(el, c.stations[i].Height));
        EXPECT_DOUBLE_EQ(refracted.Stations[i].GeometricElevation, el);
        EXPECT_DOUBLE_EQ(refracted.Stations[i].ParallacticDeg, plain.Stations[i].ParallacticDeg);
        EXPECT_DOUBLE_EQ(refracted.Stations[i].SkyK, plain.Stations[i].SkyK);
    }
}

TEST(PathConditionsTest, OffsetFoldsIntoTheHalfOpenQuarterTurn)
{
    // Polarisation repeats every 180 degrees: -80 to 80 is 160, which folds to -20, and a
    // difference of -90 becomes +90. At 50 degrees |cos 100| is 0.174, giving 15.2 dB, while 25 dB
    // corresponds to a cosine of 0.056.
    struct Case {
        double p1, p2, offset, mnr;
    } const cases[] = {
        {10, 40, 30, -20 * std::log10(0.5)},
        {-80, 80, -20, -20 * std::log10(std::cos(40 * Rad))},
        {0, 90, 90, 0},
        {0, -90, 90, 0},
        {170, -170, 20, -20 * std::log10(std::cos(40 * Rad))},
        {0, 180, 0, 0},
        {45, 0, -45, 25}, // capped
        {0, 46, 46, 25},  // still capped: |cos 92 deg| is below the floor
        {0, 50, 50, -20 * std::log10(std::cos(80 * Rad))},
        {-179, 179, -2, -20 * std::log10(std::cos(4 * Rad))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.p1) + " -> " + std::to_string(c.p2));
        const double offset = conditions::PolarisationOffset(c.p1, c.p2);
        EXPECT_NEAR(offset, c.offset, 1e-12);
        EXPECT_NEAR(conditions::MnrDb(offset), c.mnr, 1e-4);
    }
}

TEST(PathConditionsTest, DegradationIsZeroAtPerigeeOnTheColdestSky)
{
    // Each row moves away from the zero point in few terms: doubling the noise with a noiseless
    // receiver costs 3.01 dB. With a 50 K receiver, 130 K against 30 K is 180 / 80 and costs 3.52
    // dB.
    struct Case {
        double antennaK, coldK, receiverK, distanceKm, dgrd;
    } const cases[] = {
        {30, 30, 50, 356400, 0},
        {30, 30, 0, 356400, 0},
        {60, 30, 0, 356400, -10 * std::log10(2.0)},
        {30, 30, 50, 406700, -40 * std::log10(406700 / 356400.0)},
        {30, 30, 50, 356400 * std::pow(10, -0.3 / 40), 0.3}, // the Moon high near perigee: a plus
        {130, 30, 50, 356400, -10 * std::log10(180 / 80.0)},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(conditions::DegradationDb(c.antennaK, c.coldK, c.receiverK, c.distanceKm), c.dgrd, 1e-12);
    }
    // The coldest sky with the Moon at perigee is T_cold itself.
    const auto beam = Calculator()->Beam(144, 15);
    // The cold reference includes the Moon's own share of the beam at perigee. If ColdK were the
    // bare sky minimum, the result here would not be 0.
    const double fill0 = MoonFill(SemiDiameterDeg(356400), 15);
    EXPECT_NEAR(conditions::DegradationDb((1 - fill0) * beam->MinimumK() + fill0 * 210, beam->ColdK(), 50, 356400), 0,
                1e-12);
}

// Meeus, Astronomical Algorithms, example 53.a (1992 April 12, 0h TT): with
// the longitude of date (the apparent 133.167265 less the nutation
// 0.004610) the optical libration is l = -1.206, b = +4.194 degrees.
TEST(PathConditionsTest, OpticalLibrationAsMeeus)
{
    // The third argument is the time in Julian centuries from J2000: -0.0772210815 * 36525 is
    // -2820.5 days, which is 1992 April 12, 0h. The example gives three decimals, hence the
    // tolerance.
    const auto libration = conditions::OpticalLibration(133.167265 - 0.004610, -3.229126, -0.077221081451);
    EXPECT_NEAR(libration.Longitude, -1.206, 0.001);
    EXPECT_NEAR(libration.Latitude, 4.194, 0.001);
    // 6,743 Hz per GHz per degree per minute for the own echo, half of it
    // between the stations.
    EXPECT_NEAR(conditions::SpreadHz(1000, 4, 0.6, 0.8), 6743, 1);
    EXPECT_NEAR(conditions::SpreadHz(1000, 2, 1, 0), 6743.0 / 2, 0.5);
}

TEST(PathConditionsTest, KeepsThePreparedBeamAndRefusesBadSetups)
{
    // A calculator of its own, so the beams kept in it are only those this test asks for.
    ConditionsCalculator calculator(TheSkyMap());
    // Holding this pointer keeps the beam alive, so an equal address below means the same object
    // and not a new one in reused memory.
    const auto first = calculator.Beam(432, 12);
    EXPECT_EQ(calculator.Beam(432, 12).get(), first.get());
    EXPECT_NE(calculator.Beam(432, 12.5).get(), first.get());
    const PathCase& c = Cases[0];
    const ModelOptions options = Options(EphemerisModel::Precise);
    ConditionsSetup setup;
    setup.FrequencyMHz = 432;
    setup.Stations = {StationSetup{12, 50}, StationSetup{12, 50}};
    calculator.Compute(options, c.instant, c.stations, setup);
    // Compute with the same frequency and beamwidth must neither replace nor drop the beam
    // prepared earlier, even after one of another width was made.
    EXPECT_EQ(calculator.Beam(432, 12).get(), first.get());

    // Each bad setup starts again from the good one, so exactly one field can be the cause of the
    // exception.
    ConditionsSetup bad = setup;
    bad.Stations[1].ReceiverK = -1;
    EXPECT_THROW(calculator.Compute(options, c.instant, c.stations, bad), std::invalid_argument);
    bad = setup;
    bad.Stations[0].BeamwidthDeg = 0;
    EXPECT_THROW(calculator.Compute(options, c.instant, c.stations, bad), std::invalid_argument);
    bad = setup;
    bad.FrequencyMHz = 300001;
    EXPECT_THROW(calculator.Compute(options, c.instant, c.stations, bad), std::invalid_argument);
}

} // namespace

namespace {

// The word rates the value as shown (0.1 dB): each edge on its side.
TEST(PathConditionsTest, DegradationRatedInWordsAsShown)
{
    // The pairs sit on either side of each edge once rounded to tenths: -1.44 becomes -1.4 and is
    // excellent, -1.45 becomes -1.5 and is good. The last tenths of good, fair and poor are -2.5,
    // -4.0 and -5.5.
    struct Case {
        double dgrd;
        const char* word;
    } const cases[] = {
        {0.3, "excellent"}, {-1.44, "excellent"}, {-1.45, "good"}, {-1.5, "good"},       {-2.5, "good"},
        {-2.54, "good"},    {-2.55, "fair"},      {-2.6, "fair"},  {-4.0, "fair"},       {-4.04, "fair"},
        {-4.05, "poor"},    {-5.5, "poor"},       {-5.54, "poor"}, {-5.56, "very poor"}, {-12, "very poor"},
    };
    for (const Case& c : cases) {
        // Rounding comes before rating, so the word can never contradict the figure printed beside
        // it.
        EXPECT_STREQ(RatingWord(RateDegradation(DegradationTenths(c.dgrd))), c.word) << c.dgrd;
    }
}

} // namespace
