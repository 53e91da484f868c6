#include <gtest/gtest.h>

#include "common/Calendar.h"
#include "common/Constants.h"
#include "planner/core/CommonWindows.h"
#include "tracking/core/TrackedStation.h"

namespace {

// Longitudes are kept west positive.
TEST(TrackedStationTest, LocatorOfSixCharacters)
{
    struct Case {
        double latitude;
        double westLongitude;
        const char* locator;
    } const cases[] = {
        {41.7148, 72.7272, "FN31pr"}, // north, west
        {52.812, -6.396, "JO32et"},   // north, east
        {-33.9, -151.2, "QF56oc"},    // south, east
        {-54.8, 68.3, "FD55ue"},      // south, west
        {0, 0, "JJ00aa"},             // both zero: the first square north-east of them
        {90, -180, "RR99xx"},         // the far edges fall in the last square
        {-90, 180, "AA00aa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locator);
        EXPECT_EQ(c.locator, LocatorOf(Station{c.latitude, c.westLongitude, 0}));
    }
}

double MoonElevation(const Station& station, long long second)
{
    return ComputeSky({}, InstantOfSecond(second), {station, station}).Stations[0].Moon.Elevation;
}

// The rise is the second the Moon reaches the minimum, coming up; a Moon
// already up is passed over for its next rise.
TEST(TrackedStationTest, NextMoonriseIsTheSecondTheMoonComesUp)
{
    const Station station{52.812, -6.396, 0};
    const long long from = SecondOfDay(DayNumberFromCivil(2026, 12, 16));
    struct Case {
        double minimum;
    } const cases[] = {{0}, {10}, {-0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minimum);
        const std::optional<long long> rise = NextMoonrise({}, station, c.minimum, from);
        ASSERT_TRUE(rise);
        EXPECT_GT(*rise, from);
        EXPECT_LT(*rise - from, 2 * SecondsPerDay) << "the Moon rises about once a day";
        EXPECT_GE(MoonElevation(station, *rise), c.minimum);
        EXPECT_LT(MoonElevation(station, *rise - 1), c.minimum);

        // From within the pass it starts: the next rise, a day or so later.
        const std::optional<long long> next = NextMoonrise({}, station, c.minimum, *rise + 60);
        ASSERT_TRUE(next);
        EXPECT_GT(*next - *rise, SecondsPerDay / 2);
        EXPECT_LT(MoonElevation(station, *next - 1), c.minimum);
        EXPECT_GE(MoonElevation(station, *next), c.minimum);
    }
}

// A minimum the Moon never reaches there gives no rise, after a bounded search.
TEST(TrackedStationTest, NoMoonriseAboveAnUnreachableMinimum)
{
    const Station station{80.0, -15.0, 0};
    EXPECT_FALSE(NextMoonrise({}, station, 60, SecondOfDay(DayNumberFromCivil(2026, 12, 16)), 3));
}

} // namespace
