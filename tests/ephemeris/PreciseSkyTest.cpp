#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "common/Calendar.h"
#include "ephemeris/PreciseModel.h"
#include "ephemeris/Sky.h"

namespace {

constexpr double SecondsPerDay = 86400;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

ModelOptions Precise(double dut1 = 0, bool refraction = false)
{
    ModelOptions options;
    options.Model = EphemerisModel::Precise;
    options.Dut1Seconds = dut1;
    options.Refraction = refraction;
    return options;
}

UtcInstant At(int year, int month, int day, double hours = 0)
{
    return {DayNumberFromCivil(year, month, day), hours / 24};
}

const std::array<Station, 2> TwoStations{Station{50, -10, 120}, Station{-33.9, -151.2, 40}};

// Every bad input is refused before anything is computed, with a message
// that names the allowed range; the edges of each range are accepted.
TEST(PreciseSkyTest, RefusesInputsOutsideTheirRanges)
{
    struct Case {
        const char* name;
        double dut1;
        Station station;
        UtcInstant instant;
        const char* message; // nullptr: accepted
    } const cases[] = {
        {"DUT1 too large", 0.91, {}, At(2020, 1, 1), "-0.9 to +0.9 s"},
        {"DUT1 too small", -0.91, {}, At(2020, 1, 1), "-0.9 to +0.9 s"},
        {"DUT1 not a number", NaN, {}, At(2020, 1, 1), "-0.9 to +0.9 s"},
        {"DUT1 at +0.9", 0.9, {}, At(2020, 1, 1), nullptr},
        {"DUT1 at -0.9", -0.9, {}, At(2020, 1, 1), nullptr},
        {"height below -500 m", 0, {10, 20, -500.5}, At(2020, 1, 1), "-500 to 9000 m"},
        {"height above 9000 m", 0, {10, 20, 9000.5}, At(2020, 1, 1), "-500 to 9000 m"},
        {"height not a number", 0, {10, 20, NaN}, At(2020, 1, 1), "-500 to 9000 m"},
        {"height at -500 m", 0, {10, 20, -500}, At(2020, 1, 1), nullptr},
        {"height at 9000 m", 0, {10, 20, 9000}, At(2020, 1, 1), nullptr},
        {"latitude beyond the pole", 0, {90.5, 20, 0}, At(2020, 1, 1), "-90 to +90"},
        {"latitude at the south pole", 0, {-90, 20, 0}, At(2020, 1, 1), nullptr},
        {"last moment of 1799", 0, {}, {DayNumberFromCivil(1799, 12, 31), 86399.0 / 86400}, "1800 to 2200"},
        {"first moment of 1800", 0, {}, At(1800, 1, 1), nullptr},
        {"last second of 2200", 0, {}, {DayNumberFromCivil(2200, 12, 31), 86399.0 / 86400}, nullptr},
        {"first day of 2201", 0, {}, At(2201, 1, 1), "1800 to 2200"},
        {"far future", 0, {}, {1e9, 0}, "1800 to 2200"},
        {"instant not a number", 0, {}, {NaN, 0}, "not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::array<Station, 2> stations{c.station, Station{}};
        if (c.message == nullptr) {
            EXPECT_NO_THROW(ComputeSky(Precise(c.dut1), c.instant, stations));
            continue;
        }
        try {
            ComputeSky(Precise(c.dut1), c.instant, stations);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// TT - UTC: the leap-second table from 1960 on, and before it Delta T from
// the historical record (tabulated yearly values, good to a few tenths of a
// second; the polynomial must stay within a second of them).
TEST(PreciseSkyTest, TtMinusUtc)
{
    struct Case {
        const char* name;
        UtcInstant instant;
        double expected; // seconds
        double tolerance;
    } const cases[] = {
        {"after the last leap second", At(2017, 1, 1), 37 + 32.184, 1e-9},
        {"far future keeps the last value", At(2150, 6, 1), 37 + 32.184, 1e-9},
        {"last day before it", At(2016, 12, 31, 23.99), 36 + 32.184, 1e-9},
        {"1999", At(1999, 1, 1, 12), 32 + 32.184, 1e-9},
        {"start of leap seconds", At(1972, 1, 1), 10 + 32.184, 1e-9},
        {"drifting UTC of 1965", At(1965, 1, 1), 35.7, 0.5},
        {"1955", At(1955, 1, 1), 31.1, 1.0},
        {"1950", At(1950, 1, 1), 29.1, 1.0},
        {"1940", At(1940, 1, 1), 24.3, 1.0},
        {"1930", At(1930, 1, 1), 24.0, 1.0},
        {"1920", At(1920, 1, 1), 21.2, 1.0},
        {"1910", At(1910, 1, 1), 10.5, 1.0},
        {"1900", At(1900, 1, 1), -2.7, 1.0},
        {"1880", At(1880, 1, 1), -5.4, 1.0},
        {"1850", At(1850, 1, 1), 7.1, 1.0},
        {"1800", At(1800, 1, 1), 13.7, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(TtMinusUtcSeconds(c.instant), c.expected, c.tolerance) << "seconds";
    }
}

// DUT1 moves UT1 and with it the Earth's rotation, and nothing else: the
// hour angles grow by the sidereal rate, the declinations stay.
TEST(PreciseSkyTest, Dut1TurnsTheEarthOnly)
{
    const UtcInstant at = At(2024, 3, 10, 7.25);
    const PreciseTime plain = PreciseTimeOf(Precise(), at);
    const PreciseTime shifted = PreciseTimeOf(Precise(0.5), at);
    EXPECT_NEAR((shifted.Ut1Fraction - plain.Ut1Fraction) * SecondsPerDay, 0.5, 1e-6) << "seconds";
    EXPECT_NEAR((shifted.TtFraction - plain.TtFraction) * SecondsPerDay, 0, 1e-6) << "seconds";

    const Sky a = ComputeSky(Precise(), at, TwoStations);
    const Sky b = ComputeSky(Precise(0.5), at, TwoStations);
    const double siderealDegPerSecond = 360.98564736629 / SecondsPerDay;
    EXPECT_NEAR(b.MoonGha - a.MoonGha, 0.5 * siderealDegPerSecond, 1e-6) << "degrees";
    EXPECT_NEAR(b.SunGha - a.SunGha, 0.5 * siderealDegPerSecond, 1e-6) << "degrees";
    EXPECT_NEAR(b.MoonDeclination, a.MoonDeclination, 1e-9) << "degrees";
    EXPECT_NEAR(b.MoonDistanceKm, a.MoonDistanceKm, 1e-6) << "km";
}

// A station right under the Moon (or the Sun) sees it at the zenith, one at
// the antipode at the nadir; the ranges differ by the Earth's diameter. This
// ties the hour angles and declinations to the stations' horizons and the
// signs of the longitudes.
TEST(PreciseSkyTest, ZenithAndNadirUnderTheBodies)
{
    const UtcInstant instants[] = {At(1957, 10, 4, 19.5), At(2000, 1, 1, 12), At(2031, 7, 17, 3.1),
                                   At(2099, 12, 30, 22)};
    for (const UtcInstant& at : instants) {
        SCOPED_TRACE(at.DayNumber);
        const Sky sky = ComputeSky(Precise(), at, TwoStations);
        // The declination is geocentric; the station's latitude geodetic:
        // they differ by up to 0.19 degrees.
        const Station underMoon{sky.MoonDeclination, sky.MoonGha, 0};
        const Station oppositeMoon{-sky.MoonDeclination, sky.MoonGha - 180, 0};
        const Sky moon = ComputeSky(Precise(), at, {underMoon, oppositeMoon});
        EXPECT_GT(moon.Stations[0].Moon.Elevation, 89.7) << "degrees";
        EXPECT_LT(moon.Stations[1].Moon.Elevation, -89.7) << "degrees";
        EXPECT_NEAR(moon.Stations[0].Moon.DistanceKm, sky.MoonDistanceKm - 6368, 12) << "km";
        EXPECT_NEAR(moon.Stations[1].Moon.DistanceKm, sky.MoonDistanceKm + 6368, 12) << "km";

        const Station underSun{sky.SunDeclination, sky.SunGha, 0};
        const Station oppositeSun{-sky.SunDeclination, sky.SunGha + 180, 0};
        const Sky sun = ComputeSky(Precise(), at, {underSun, oppositeSun});
        EXPECT_GT(sun.Stations[0].Sun.Elevation, 89.7) << "degrees";
        EXPECT_LT(sun.Stations[1].Sun.Elevation, -89.7) << "degrees";
    }
}

// The range rate comes from the velocities; it must be the derivative of
// the range the model itself gives, for stations still and fast, low and
// high, at the equator (465 m/s of rotation) and at a pole (none).
TEST(PreciseSkyTest, RangeRateIsTheDerivativeOfTheRange)
{
    struct Case {
        const char* name;
        Station station;
    } const cases[] = {
        {"equator", {0, 75, 0}},
        {"mid latitude", {52.4, -13.1, 35}},
        {"south, high", {-23.0, 67.8, 5050}},
        {"north pole", {90, 0, 0}},
        {"near the south pole", {-89.99, 139.3, 2835}},
    };
    const UtcInstant instants[] = {At(1969, 7, 20, 20.3), At(2010, 2, 3, 5.5), At(2077, 11, 9, 16.75)};
    for (const Case& c : cases) {
        for (const UtcInstant& at : instants) {
            SCOPED_TRACE(std::string(c.name) + " at day " + std::to_string(at.DayNumber));
            const std::array<Station, 2> stations{c.station, c.station};
            const Sky now = ComputeSky(Precise(), at, stations);
            const Sky before = ComputeSky(Precise(), {at.DayNumber, at.TimeOfDay - 1 / SecondsPerDay}, stations);
            const Sky after = ComputeSky(Precise(), {at.DayNumber, at.TimeOfDay + 1 / SecondsPerDay}, stations);
            const double difference = (after.Stations[0].Moon.DistanceKm - before.Stations[0].Moon.DistanceKm) / 2;
            EXPECT_NEAR(now.Stations[0].Moon.RangeRateKmS, difference, 2e-5) << "km/s";
            // The Moon's radial speed is under 0.1 km/s; the station adds at
            // most its 0.465 km/s of rotation.
            EXPECT_LT(std::abs(now.Stations[0].Moon.RangeRateKmS), 0.6) << "km/s";
        }
    }
}

// The classic series is known to be off by up to about 0.4 degrees for the
// Moon and 1,250 km in its distance; a precise figure further from it than
// that is a fault of ours (a frame, a sign, a unit), not of the series.
TEST(PreciseSkyTest, StaysNearTheClassicSeries)
{
    const std::array<Station, 2> stations{Station{50, -10, 0}, Station{-33.9, -151.2, 0}};
    for (int year = 1960; year <= 2090; year += 13) {
        for (int k = 0; k < 5; ++k) {
            const UtcInstant at = At(year, 1 + 2 * k, 3 + 5 * k, 4.7 * k);
            SCOPED_TRACE(std::to_string(year) + "/" + std::to_string(k));
            ModelOptions seriesWithRates;
            seriesWithRates.RangeRates = true;
            const Sky series = ComputeSky(seriesWithRates, at, stations);
            const Sky precise = ComputeSky(Precise(), at, stations);
            EXPECT_NEAR(precise.MoonDeclination, series.MoonDeclination, 0.4) << "degrees";
            EXPECT_NEAR(std::remainder(precise.MoonGha - series.MoonGha, 360), 0, 0.5) << "degrees";
            EXPECT_NEAR(precise.MoonDistanceKm, series.MoonDistanceKm, 1300) << "km";
            EXPECT_NEAR(precise.MoonSemiDiameter, series.MoonSemiDiameter, 0.1) << "arc-minutes";
            EXPECT_NEAR(precise.SunDeclination, series.SunDeclination, 0.05) << "degrees";
            EXPECT_NEAR(std::remainder(precise.SunGha - series.SunGha, 360), 0, 0.05) << "degrees";
            for (std::size_t i = 0; i < 2; ++i) {
                const StationSky& p = precise.Stations[i];
                const StationSky& s = series.Stations[i];
                EXPECT_NEAR(p.Moon.Elevation, s.Moon.Elevation, 0.5) << "degrees";
                EXPECT_LT(AngularSeparation(p.Moon.Azimuth, p.Moon.Elevation, s.Moon.Azimuth, s.Moon.Elevation), 0.6)
                    << "degrees";
                EXPECT_LT(AngularSeparation(p.Sun.Azimuth, p.Sun.Elevation, s.Sun.Azimuth, s.Sun.Elevation), 0.05)
                    << "degrees";
                EXPECT_NEAR(p.Moon.DistanceKm, s.Moon.DistanceKm, 1300) << "km";
                EXPECT_NEAR(p.Moon.RangeRateKmS, s.Moon.RangeRateKmS, 0.05) << "km/s";
                EXPECT_NEAR(p.Separation,
                            AngularSeparation(p.Moon.Azimuth, p.Moon.Elevation, p.Sun.Azimuth, p.Sun.Elevation), 1e-9)
                    << "degrees";
            }
        }
    }
}

// Refraction against Bennett's formula, which gives it from the apparent
// elevation (an independent fit to the same tables), at sea level; fixed
// points of the standard tables; the thinner air of a high station.
TEST(PreciseSkyTest, Refraction)
{
    constexpr double rad = 3.14159265358979323846 / 180;
    // Bennett at 1010 hPa and 10 deg C, arc-minutes, from the apparent elevation.
    auto bennett = [&](double apparent) { return 1 / std::tan((apparent + 7.31 / (apparent + 4.4)) * rad); };
    // The standard atmosphere at sea level against 1010 hPa and 10 deg C.
    const double seaLevel = (1013.25 / 1010) * (283 / 288.15);
    const double elevations[] = {-1, -0.5, 0, 0.5, 1, 2, 5, 10, 20, 30, 45, 60, 80};
    for (double h : elevations) {
        SCOPED_TRACE(h);
        const double r = RefractionDegrees(h, 0);
        // Below the horizon both fits are stretched and part by up to an
        // arc-minute; above it they agree closely.
        const double tolerance = h < 0 ? 1.0 : 0.15;
        EXPECT_NEAR(r * 60, bennett(h + r) * seaLevel, tolerance) << "arc-minutes";
    }
    EXPECT_NEAR(RefractionDegrees(45, 0) * 60, 0.97, 0.03) << "arc-minutes at 45 degrees";
    EXPECT_NEAR(RefractionDegrees(90, 0), 0, 1e-4) << "degrees at the zenith";
    EXPECT_GE(RefractionDegrees(90, 0), 0) << "degrees at the zenith";
    EXPECT_EQ(RefractionDegrees(-1.001, 0), 0) << "below -1 degree";
    EXPECT_EQ(RefractionDegrees(-30, 0), 0) << "far below the horizon";
    // ICAO standard atmosphere at 5000 m: 540.5 hPa and 255.65 K.
    const double thin = (540.5 / 1013.25) * (288.15 / 255.65);
    EXPECT_NEAR(RefractionDegrees(10, 5000) / RefractionDegrees(10, 0), thin, 0.003) << "ratio at 5000 m";
}

// With refraction on, each elevation is lifted by the refraction at its own
// airless value and station height; the azimuths and ranges stay.
TEST(PreciseSkyTest, RefractionLiftsBothBodies)
{
    const std::array<Station, 2> stations{Station{47.1, -8.3, 1500}, Station{-12, 77, 3400}};
    for (int hour = 0; hour < 24; hour += 3) {
        SCOPED_TRACE(hour);
        const UtcInstant at = At(2025, 5, 21, hour);
        const Sky airless = ComputeSky(Precise(), at, stations);
        const Sky refracted = ComputeSky(Precise(0, true), at, stations);
        for (std::size_t i = 0; i < 2; ++i) {
            const StationSky& a = airless.Stations[i];
            const StationSky& r = refracted.Stations[i];
            EXPECT_NEAR(r.Moon.Elevation - a.Moon.Elevation, RefractionDegrees(a.Moon.Elevation, stations[i].Height),
                        1e-12)
                << "degrees";
            EXPECT_NEAR(r.Sun.Elevation - a.Sun.Elevation, RefractionDegrees(a.Sun.Elevation, stations[i].Height),
                        1e-12)
                << "degrees";
            EXPECT_EQ(r.Moon.Azimuth, a.Moon.Azimuth);
            EXPECT_EQ(r.Moon.DistanceKm, a.Moon.DistanceKm);
        }
    }
}

} // namespace
