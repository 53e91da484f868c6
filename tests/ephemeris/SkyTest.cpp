#include <array>
#include <cmath>
#include <stdexcept>

#include <gtest/gtest.h>

#include "ephemeris/Ephemeris.h"
#include "ephemeris/Sky.h"

namespace {

const std::array<Station, 2> TwoStations{Station{50, -10, 0}, Station{-33.9, -151.2, 0}};

// The classic model of the sky is the window's cycle: the same doubles, not
// merely close ones.
TEST(SkyTest, SeriesEqualsTheWindowCycleBitForBit)
{
    const UtcInstant instants[] = {{36526, 0.5}, {46000, 0.123456}, {54000, 0.999988}, {10, 0}};
    for (const UtcInstant& at : instants) {
        SCOPED_TRACE(at.DayNumber + at.TimeOfDay);
        EphemerisState s;
        s.Latitude1 = TwoStations[0].Latitude;
        s.Longitude1 = TwoStations[0].Longitude;
        s.Latitude2 = TwoStations[1].Latitude;
        s.Longitude2 = TwoStations[1].Longitude;
        SetInstant(s, at.DayNumber, at.TimeOfDay);
        ComputeStationsAndBodies(s);
        ComputeObserverDistance(s);

        const Sky sky = ComputeSky({}, at, TwoStations);
        EXPECT_EQ(sky.MoonGha, s.MoonGha);
        EXPECT_EQ(sky.MoonDeclination, s.MoonDeclination);
        EXPECT_EQ(sky.MoonSemiDiameter, s.MoonSemiDiameter);
        EXPECT_EQ(sky.MoonDistanceKm, s.Distance);
        EXPECT_EQ(sky.SunGha, s.SunGha);
        EXPECT_EQ(sky.SunDeclination, s.SunDeclination);
        EXPECT_EQ(sky.Stations[0].Moon.Elevation, s.MoonElevation1);
        EXPECT_EQ(sky.Stations[0].Moon.Azimuth, s.MoonAzimuth1);
        EXPECT_EQ(sky.Stations[0].Moon.DistanceKm, s.ObserverDistance1);
        EXPECT_EQ(sky.Stations[0].Sun.Elevation, s.SunElevation1);
        EXPECT_EQ(sky.Stations[0].Sun.Azimuth, s.SunAzimuth1);
        EXPECT_EQ(sky.Stations[0].Spacing, s.Spacing1);
        EXPECT_EQ(sky.Stations[1].Moon.Elevation, s.MoonElevation2);
        EXPECT_EQ(sky.Stations[1].Moon.Azimuth, s.MoonAzimuth2);
        EXPECT_EQ(sky.Stations[1].Moon.DistanceKm, s.ObserverDistance2);
        EXPECT_EQ(sky.Stations[1].Sun.Elevation, s.SunElevation2);
        EXPECT_EQ(sky.Stations[1].Sun.Azimuth, s.SunAzimuth2);
        EXPECT_EQ(sky.Stations[1].Spacing, s.Spacing2);
    }
}

// Over a minute the distance must move by about sixty times the range rate.
TEST(SkyTest, SeriesRangeRateFollowsTheDistance)
{
    const UtcInstant at{46000, 0.25};
    const UtcInstant minuteLater{46000, 0.25 + 60.0 / 86400};
    ModelOptions withRates;
    withRates.RangeRates = true;
    const Sky now = ComputeSky(withRates, at, TwoStations);
    const Sky later = ComputeSky(withRates, minuteLater, TwoStations);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const double moved = later.Stations[i].Moon.DistanceKm - now.Stations[i].Moon.DistanceKm;
        EXPECT_NEAR(moved / 60, now.Stations[i].Moon.RangeRateKmS, 0.002) << "km/s";
        EXPECT_LT(std::abs(now.Stations[i].Moon.RangeRateKmS), 1.2) << "km/s";
    }
}

// The range rates the series gave before they came from its derivative: the
// observer distance of two whole cycles one second either side of the
// instant, halved. The reference for the derivative.
std::array<double, 2> TwoCycleRangeRates(const UtcInstant& instant, const std::array<Station, 2>& stations)
{
    const auto distances = [&](double timeOfDay) {
        EphemerisState s;
        s.Latitude1 = stations[0].Latitude;
        s.Longitude1 = stations[0].Longitude;
        s.Latitude2 = stations[1].Latitude;
        s.Longitude2 = stations[1].Longitude;
        SetInstant(s, instant.DayNumber, timeOfDay);
        ComputeStationsAndBodies(s);
        ComputeObserverDistance(s);
        return std::array<double, 2>{s.ObserverDistance1, s.ObserverDistance2};
    };
    const auto before = distances(instant.TimeOfDay - 1 / 86400.0);
    const auto after = distances(instant.TimeOfDay + 1 / 86400.0);
    return {(after[0] - before[0]) / 2, (after[1] - before[1]) / 2};
}

// The series' derivative gives the two-cycle difference's rates to 1e-6 km/s
// (0.07 Hz of echo Doppler at 10 GHz): at midnight and just before it, at
// the poles and across the date line, with the Moon overhead and below the
// horizon, over the years the program's tables are printed for.
TEST(SkyTest, SeriesRangeRateEqualsTheTwoCycleDifference)
{
    const struct {
        const char* Name;
        UtcInstant Instant;
        std::array<Station, 2> Stations;
    } cases[] = {
        {"evening in Europe", {46372, 0.77}, {Station{52.8, -6.4, 0}, Station{0, 0, 0}}},
        {"midnight at the poles", {36525, 0}, {Station{90, 0, 0}, Station{-90, 180, 0}}},
        {"last second of a day", {73109, 0.99999}, {Station{-33.9, -151.2, 0}, Station{40.7, 74, 0}}},
        {"two stations, one place", {46000, 0.25}, {Station{50, -10, 0}, Station{50, -10, 0}}},
        {"date line", {45000, 0.5}, {Station{-15, 179.99, 0}, Station{15, -179.99, 0}}},
        {"1800", {-36522, 0.3}, {Station{48.2, -16.4, 0}, Station{-1.3, -36.8, 0}}},
        {"2199", {109571, 0.6}, {Station{35.7, -139.7, 0}, Station{-34.6, 58.4, 0}}},
    };
    ModelOptions withRates;
    withRates.RangeRates = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::array<double, 2> reference = TwoCycleRangeRates(c.Instant, c.Stations);
        const Sky sky = ComputeSky(withRates, c.Instant, c.Stations);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_NEAR(sky.Stations[i].Moon.RangeRateKmS, reference[i], 1e-6) << "station " << i + 1 << ", km/s";
        }
    }
    // Sampled over a year, every minute's row of a table at once.
    for (int minute = 0; minute < 525600; minute += 997) {
        const UtcInstant at{46388.0 + minute / 1440, (minute % 1440) / 1440.0};
        const std::array<double, 2> reference = TwoCycleRangeRates(at, TwoStations);
        const std::array<double, 2> rates = SeriesRangeRates(at, TwoStations);
        for (std::size_t i = 0; i < 2; ++i) {
            ASSERT_NEAR(rates[i], reference[i], 1e-6) << "minute " << minute << ", station " << i + 1;
        }
    }
}

// Range rates are computed only when asked for; the rest of the sky is the
// same either way.
TEST(SkyTest, SeriesRangeRatesOnlyWhenAsked)
{
    const UtcInstant at{46000, 0.25};
    ModelOptions withRates;
    withRates.RangeRates = true;
    const Sky plain = ComputeSky({}, at, TwoStations);
    const Sky rated = ComputeSky(withRates, at, TwoStations);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(plain.Stations[i].Moon.RangeRateKmS, 0);
        EXPECT_NE(rated.Stations[i].Moon.RangeRateKmS, 0);
        EXPECT_EQ(plain.Stations[i].Moon.Elevation, rated.Stations[i].Moon.Elevation);
        EXPECT_EQ(plain.Stations[i].Moon.DistanceKm, rated.Stations[i].Moon.DistanceKm);
    }
}

TEST(SkyTest, AngularSeparation)
{
    struct Case {
        const char* name;
        double az1, el1, az2, el2, expected;
    } const cases[] = {
        {"same direction", 123, 45, 123, 45, 0},
        {"along the horizon", 10, 0, 100, 0, 90},
        {"across north", 350, 0, 10, 0, 20},
        {"zenith to horizon", 0, 90, 200, 0, 90},
        {"opposite", 0, 0, 180, 0, 180},
        {"up and down", 77, 30, 77, -30, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(AngularSeparation(c.az1, c.el1, c.az2, c.el2), c.expected, 1e-9) << "degrees";
    }
}

TEST(SkyTest, DopplerSignsAndSizes)
{
    // A Moon receding at 1 km/s lowers a 1296 MHz echo by 2 f v / c.
    EXPECT_NEAR(DopplerEchoHz(1296, 1), -8646.0, 0.5) << "Hz";
    EXPECT_NEAR(DopplerEchoHz(1296, -0.4), 3458.4, 0.5) << "Hz";
    // Between two stations each path counts once.
    EXPECT_NEAR(DopplerBetweenHz(1296, 0.5, 0.5), DopplerEchoHz(1296, 0.5), 1e-9) << "Hz";
    EXPECT_NEAR(DopplerBetweenHz(10368, 0.2, -0.3), 3458.4, 0.5) << "Hz";
}

} // namespace
