#include <cmath>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "common/Calendar.h"
#include "ephemeris/Ephemeris.h"
#include "ephemeris/EphemerisSteps.h"

namespace {

constexpr double Dpr = 180.0 / 3.14159265358979323846;

// 1 January 2000, station 1 at 50 N 10 E, station 2 at 0, 0.
EphemerisState FirstOfJanuary2000(double timeOfDay)
{
    EphemerisState s;
    s.DayCount = -0.5;
    s.TimeOfDay = timeOfDay;
    s.Latitude1 = 50;
    s.Longitude1 = -10;
    s.Latitude2 = 0;
    s.Longitude2 = 0;
    return s;
}

// The values the live window shows at J2000.0, to the digits it shows them:
// each must lie within half a unit of the last digit shown.
TEST(StationsAndBodiesTest, J2000ForTwoStations)
{
    EphemerisState s = FirstOfJanuary2000(0.5);
    ComputeStationsAndBodies(s);
    ComputeObserverDistance(s);

    struct Case {
        const char* name;
        double value;
        double expected;
        double tolerance;
    };
    const Case cases[] = {
        {"MoonAzimuth1", s.MoonAzimuth1, 246.16, 0.005},
        {"MoonElevation1", s.MoonElevation1, 4.36, 0.005},
        {"SunAzimuth1", s.SunAzimuth1, 188.80, 0.005},
        {"SunElevation1", s.SunElevation1, 16.51, 0.005},
        {"Spacing1", s.Spacing1, 58.62, 0.005},
        {"MoonAzimuth2", s.MoonAzimuth2, 257.26, 0.005},
        {"MoonElevation2", s.MoonElevation2, 30.55, 0.005},
        {"SunAzimuth2", s.SunAzimuth2, 178.06, 0.005},
        {"SunElevation2", s.SunElevation2, 66.95, 0.005},
        {"Spacing2", s.Spacing2, 87.16, 0.005},
        {"MoonGha", s.MoonGha, 58.03, 0.005},
        {"MoonDeclination", s.MoonDeclination, -10.86, 0.005},
        {"SunGha", s.SunGha, 359.17, 0.005},
        {"SunDeclination", s.SunDeclination, -23.03, 0.005},
        {"MoonSemiDiameter", s.MoonSemiDiameter, 14.847, 0.0005},
        {"Distance", s.Distance, 402460, 0.5},
        // Afterwards the routine results are the Sun's at station 2.
        {"RightAscension", s.RightAscension, -78.7142, 0.5e-4},
        {"GeoElevation", s.GeoElevation, 66.9526, 0.5e-4},
        {"WorkLatitude", s.WorkLatitude, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.value, c.expected, c.tolerance);
    }
    // Both Moons are up, so the window shows both distances: each between
    // the distance from the centre less and plus the Earth's radius.
    EXPECT_GT(s.ObserverDistance1, s.Distance - EarthRadiusKm);
    EXPECT_LT(s.ObserverDistance1, s.Distance);
    EXPECT_LT(s.ObserverDistance2, s.ObserverDistance1); // higher Moon, nearer
}

TEST(StationsAndBodiesTest, MidnightMoonBelowBothHorizons)
{
    EphemerisState s = FirstOfJanuary2000(0.0);
    ComputeStationsAndBodies(s);
    EXPECT_LT(s.MoonElevation1, 0.0);
    EXPECT_LT(s.MoonElevation2, 0.0);
    EXPECT_GT(s.MoonElevation1, -90.0);
    EXPECT_GT(s.MoonElevation2, -90.0);
}

TEST(StationsAndBodiesTest, EqualStationsGiveEqualValues)
{
    EphemerisState s = FirstOfJanuary2000(0.3);
    s.Latitude2 = s.Latitude1;
    s.Longitude2 = s.Longitude1;
    ComputeStationsAndBodies(s);
    ComputeObserverDistance(s);
    EXPECT_EQ(s.MoonElevation1, s.MoonElevation2);
    EXPECT_EQ(s.MoonAzimuth1, s.MoonAzimuth2);
    EXPECT_EQ(s.SunElevation1, s.SunElevation2);
    EXPECT_EQ(s.SunAzimuth1, s.SunAzimuth2);
    EXPECT_EQ(s.Spacing1, s.Spacing2);
    EXPECT_EQ(s.ObserverDistance1, s.ObserverDistance2);
}

// Each run recomputes everything from the time argument and the stations, so
// a run for another instant (the table printer's, say) leaves no trace.
TEST(StationsAndBodiesTest, EarlierRunLeavesNoTrace)
{
    EphemerisState fresh = FirstOfJanuary2000(0.5);
    ComputeStationsAndBodies(fresh);

    EphemerisState used = FirstOfJanuary2000(0.5);
    used.DayCount = 8937.5;
    used.TimeOfDay = 1.75;
    ComputeStationsAndBodies(used);
    ComputeObserverDistance(used);
    used.DayCount = -0.5;
    used.TimeOfDay = 0.5;
    ComputeStationsAndBodies(used);

    const double pairs[][2] = {
        {fresh.MoonElevation1, used.MoonElevation1}, {fresh.MoonAzimuth1, used.MoonAzimuth1},
        {fresh.SunElevation1, used.SunElevation1},   {fresh.SunAzimuth1, used.SunAzimuth1},
        {fresh.MoonElevation2, used.MoonElevation2}, {fresh.MoonAzimuth2, used.MoonAzimuth2},
        {fresh.SunElevation2, used.SunElevation2},   {fresh.SunAzimuth2, used.SunAzimuth2},
        {fresh.Spacing1, used.Spacing1},             {fresh.Spacing2, used.Spacing2},
        {fresh.MoonGha, used.MoonGha},               {fresh.SunGha, used.SunGha},
        {fresh.MoonDeclination, used.MoonDeclination}, {fresh.SunDeclination, used.SunDeclination},
        {fresh.MoonSemiDiameter, used.MoonSemiDiameter}, {fresh.Distance, used.Distance},
    };
    int index = 0;
    for (const auto& pair : pairs) {
        SCOPED_TRACE(index++);
        EXPECT_NEAR(pair[0], pair[1], 1e-9);
    }
}

// Describes the first value out of its range, or returns an empty text.
std::string CheckRanges(const EphemerisState& s)
{
    std::ostringstream out;
    auto check = [&out](const char* name, double value, double low, double high) {
        if (out.tellp() == 0 && !(value >= low && value <= high)) {
            out << name << " = " << value << " outside [" << low << ", " << high << "]";
        }
    };
    check("MoonElevation1", s.MoonElevation1, -90, 90);
    check("MoonElevation2", s.MoonElevation2, -90, 90);
    check("SunElevation1", s.SunElevation1, -90, 90);
    check("SunElevation2", s.SunElevation2, -90, 90);
    check("MoonAzimuth1", s.MoonAzimuth1, 0, 360);
    check("MoonAzimuth2", s.MoonAzimuth2, 0, 360);
    check("SunAzimuth1", s.SunAzimuth1, 0, 360);
    check("SunAzimuth2", s.SunAzimuth2, 0, 360);
    check("MoonGha", s.MoonGha, 0, std::nextafter(360.0, 0.0));
    check("SunGha", s.SunGha, 0, std::nextafter(360.0, 0.0));
    check("MoonDeclination", s.MoonDeclination, -29.5, 29.5);
    check("SunDeclination", s.SunDeclination, -23.5, 23.5);
    check("MoonSemiDiameter", s.MoonSemiDiameter, 14.0, 17.0);
    check("Distance", s.Distance, 350000, 420000);
    check("Spacing1", s.Spacing1, 0, 180);
    check("Spacing2", s.Spacing2, 0, 180);
    check("ObserverDistance1", s.ObserverDistance1, s.Distance - EarthRadiusKm - 1e-6,
          s.Distance + EarthRadiusKm + 1e-6);
    check("ObserverDistance2", s.ObserverDistance2, s.Distance - EarthRadiusKm - 1e-6,
          s.Distance + EarthRadiusKm + 1e-6);
    // The routine results are the Sun's at station 2: its right ascension
    // must be in the quadrant of its ecliptic longitude.
    check("RightAscension", s.RightAscension, -270, 90);
    return out.str();
}

// Difference of two angles on the circle, degrees in [0, 180].
double CircleDifference(double a, double b)
{
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return std::fmin(d, 360 - d);
}

// Two centuries of instants, every few days at a drifting time of day (some
// beyond one day, as the table printer passes them), at stations from pole
// to pole: every value is finite and in its range, and the right ascensions
// lie in the quadrant that their direction gives.
TEST(StationsAndBodiesTest, SweepOverTwoCenturiesAndManyStations)
{
    const double stations[][2] = {
        {90, 0},   {-90, 0},     {0, 0},       {50, -10},     {-33.9, -18.4},
        {89.999, 179.9}, {-45, 180}, {64.8, 147.7}, {-77.85, -166.7}, {35, 90},
    };
    const double first = DayNumberFromCivil(1900, 1, 1);
    const double last = DayNumberFromCivil(2100, 12, 31);
    int instants = 0;
    int failures = 0;
    for (double dayNumber = first; dayNumber <= last; dayNumber += 3.37) {
        const double date = std::floor(dayNumber);
        double timeOfDay = dayNumber - date;
        if (instants % 17 == 0) {
            timeOfDay += 1; // a time of day beyond the date, as the printer carries it
        }
        ++instants;
        for (const auto& station : stations) {
            EphemerisState s;
            s.DayCount = date - 36526.5;
            s.TimeOfDay = timeOfDay;
            s.Latitude1 = station[0];
            s.Longitude1 = station[1];
            s.Latitude2 = -station[0];
            s.Longitude2 = -station[1];
            ComputeStationsAndBodies(s);
            ComputeObserverDistance(s);
            std::string problem = CheckRanges(s);

            // The Sun: its right ascension matches the direction of its longitude.
            const double n = s.DayCount + s.TimeOfDay;
            const SunSeries sun = EvaluateSunSeries(n, Dpr);
            const double sunDirection = std::atan2(std::cos(sun.Obliquity / Dpr) * std::sin(sun.EclipticLongitude / Dpr),
                                                   std::cos(sun.EclipticLongitude / Dpr)) * Dpr;
            if (problem.empty() && CircleDifference(s.RightAscension, sunDirection) > 1e-7) {
                problem = "Sun right ascension " + std::to_string(s.RightAscension) + " against direction "
                          + std::to_string(sunDirection);
            }

            // The Moon: right ascension in [0, 360) and in the quadrant of (l, m).
            EphemerisState moon = s;
            ComputeMoon(moon);
            const MoonSeries ms = EvaluateMoonSeries(n / 36525, Dpr);
            const double cb = std::cos(ms.Latitude / Dpr);
            const double l = cb * std::cos(ms.Longitude / Dpr);
            const double m = 0.9175 * cb * std::sin(ms.Longitude / Dpr) - 0.3978 * std::sin(ms.Latitude / Dpr);
            const double moonDirection = std::atan2(m, l) * Dpr;
            if (problem.empty()
                && (!(moon.RightAscension >= 0 && moon.RightAscension < 360)
                    || CircleDifference(moon.RightAscension, moonDirection) > 1e-7)) {
                problem = "Moon right ascension " + std::to_string(moon.RightAscension) + " against direction "
                          + std::to_string(moonDirection);
            }

            if (!problem.empty()) {
                if (++failures <= 5) {
                    ADD_FAILURE() << "day number " << dayNumber << " + " << timeOfDay << ", station "
                                  << station[0] << ", " << station[1] << ": " << problem;
                }
            }
        }
    }
    EXPECT_EQ(failures, 0);
    EXPECT_GT(instants, 21000);
}

} // namespace
