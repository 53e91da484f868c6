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

// The classic range rate is a central difference; over a minute the distance
// must move by about sixty times it.
TEST(SkyTest, SeriesRangeRateFollowsTheDistance)
{
    const UtcInstant at{46000, 0.25};
    const UtcInstant minuteLater{46000, 0.25 + 60.0 / 86400};
    const Sky now = ComputeSky({}, at, TwoStations);
    const Sky later = ComputeSky({}, minuteLater, TwoStations);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const double moved = later.Stations[i].Moon.DistanceKm - now.Stations[i].Moon.DistanceKm;
        EXPECT_NEAR(moved / 60, now.Stations[i].Moon.RangeRateKmS, 0.002) << "km/s";
        EXPECT_LT(std::abs(now.Stations[i].Moon.RangeRateKmS), 1.2) << "km/s";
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
