#include <cmath>

#include <gtest/gtest.h>

#include "ephemeris/Ephemeris.h"
#include "ephemeris/EphemerisSteps.h"

namespace {

constexpr double Dpr = 180.0 / 3.14159265358979323846;
constexpr double Tol4 = 0.5e-4;

struct SpacingCase {
    const char* name;
    double moonElevation, moonAzimuth, sunElevation, sunAzimuth;
    double expected;
};

const SpacingCase SpacingCases[] = {
    {"plain difference", 10, 100, 20, 130, 31.6228},
    {"across north, Moon east of north", 0, 10, 0, 350, 20.0000},
    {"across north, Moon west of north", 0, 350, 0, 10, 20.0000},
    {"difference +340 folded to 20", 5, 350, -5, 10, 22.3607},
    {"difference -340 left, total folded", 5, 10, -5, 350, 19.8530},
    {"difference exactly -180 not folded", 60, 0, -60, 180, 143.6669},
    {"difference exactly +180 not folded", 30, 200, 10, 20, 178.8923},
    {"same place", 12.5, 77, 12.5, 77, 0.0},
    // Difference -359 with 30 degrees of elevation: the total passes a whole
    // turn and folds to a small positive angle, never a negative one.
    {"total beyond a whole turn", 20, 0.5, -10, 359.5, 0.2513},
};

TEST(SpacingTest, Table)
{
    for (const SpacingCase& c : SpacingCases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(MoonSunSpacing(c.moonElevation, c.moonAzimuth, c.sunElevation, c.sunAzimuth), c.expected,
                    Tol4);
    }
}

// The routine applies the same rule to each station's kept results.
TEST(SpacingTest, BothStationsFromTheirOwnResults)
{
    EphemerisState s;
    const SpacingCase& one = SpacingCases[3];
    const SpacingCase& two = SpacingCases[4];
    s.MoonElevation1 = one.moonElevation;
    s.MoonAzimuth1 = one.moonAzimuth;
    s.SunElevation1 = one.sunElevation;
    s.SunAzimuth1 = one.sunAzimuth;
    s.MoonElevation2 = two.moonElevation;
    s.MoonAzimuth2 = two.moonAzimuth;
    s.SunElevation2 = two.sunElevation;
    s.SunAzimuth2 = two.sunAzimuth;
    ComputeSpacing(s);
    EXPECT_NEAR(s.Spacing1, one.expected, Tol4);
    EXPECT_NEAR(s.Spacing2, two.expected, Tol4);
}

TEST(ObserverDistanceTest, SimpleTriangles)
{
    const double r = 384400;
    const double R = EarthRadiusKm;
    struct Case {
        const char* name;
        double topoElevation;
        double expected;
    };
    const Case cases[] = {
        {"overhead", 90, r - R},
        {"on the horizon: right angle at the station", 0, std::sqrt(r * r - R * R)},
        {"underfoot", -90, r + R},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(StationToBodyDistance(c.topoElevation, r, Dpr), c.expected, 1e-6);
    }
}

// The triangle closes: the station R above the centre, the Moon at distance d
// from the station in the direction of elevation h', lies r from the centre.
TEST(ObserverDistanceTest, TriangleCloses)
{
    const double elevations[] = {-60, -5, 0, 0.5, 4.36, 30.55, 89};
    const double distances[] = {356500, 384400, 406700};
    for (double h : elevations) {
        for (double r : distances) {
            SCOPED_TRACE(testing::Message() << "h' " << h << ", r " << r);
            const double d = StationToBodyDistance(h, r, Dpr);
            const double x = d * std::cos(h / Dpr);
            const double y = EarthRadiusKm + d * std::sin(h / Dpr);
            EXPECT_NEAR(std::hypot(x, y), r, 1e-6);
            EXPECT_GT(d, 0.0);
        }
    }
}

// Both stations at once, from the Moon's topocentric elevations and the
// distance that the lunar routine left.
TEST(ObserverDistanceTest, BothStationsMatchTheGeocentricView)
{
    EphemerisState s;
    s.DayCount = -0.5;
    s.TimeOfDay = 0.5;
    const double stations[2][2] = {{50, -10}, {0, 0}};
    double geo[2] = {};
    for (int i = 0; i < 2; ++i) {
        s.WorkLatitude = stations[i][0];
        s.WorkLongitude = stations[i][1];
        ComputeMoon(s);
        ComputeHourAngle(s);
        ComputeHorizon(s);
        geo[i] = s.GeoElevation;
        (i == 0 ? s.MoonElevation1 : s.MoonElevation2) = s.TopoElevation;
    }
    ComputeObserverDistance(s);

    // From the centre, the Moon is r cos h along the horizontal and r sin h
    // along the station's vertical.
    const double observer[2] = {s.ObserverDistance1, s.ObserverDistance2};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "station 1" : "station 2");
        const double h = geo[i] / Dpr;
        const double expected = std::hypot(s.Distance * std::cos(h), s.Distance * std::sin(h) - EarthRadiusKm);
        EXPECT_NEAR(observer[i], expected, 1e-6);
    }
}

TEST(ObserverDistanceTest, NoMoonYetStillANumber)
{
    const double elevations[] = {-90, -30, 0, 30, 90};
    for (double h : elevations) {
        SCOPED_TRACE(h);
        const double d = StationToBodyDistance(h, 0.0, Dpr);
        EXPECT_TRUE(std::isfinite(d));
        EXPECT_GE(d, 0.0);
        EXPECT_LE(d, EarthRadiusKm + 1e-9);
    }
}

} // namespace
