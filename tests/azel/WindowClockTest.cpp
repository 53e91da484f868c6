/*
 * Checks the clock against fixed UTC instants passed in by each test, so results never depend on
 * the machine's time. An instant is read as a whole day number, with day 0 at 1899-12-30, plus a
 * fraction of that day. The tests cover plain reading, running on from a set time, returning to
 * UTC, and turning a day and fraction back into seconds.
 */
#include "azel/WindowClock.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

QDateTime Utc(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone::utc());
}

} // namespace

TEST(WindowClock, ReadingDropsMillisecondsAndSplitsDateAndTime)
{
    struct Case {
        const char* name;
        QDateTime utc;
        double date;
        double time;
    };
    // Milliseconds must be dropped towards the earlier second, even before 1970. There
    // 06:00:00.250 is -64799.75 s from 1970, and cutting towards zero would give 06:00:01 instead
    // of 0.25. The fraction also counts forward from midnight on negative days, so 18:00 on day -1
    // is 0.75.
    const Case cases[] = {
        {"J2000 noon, 999 ms dropped", Utc(2000, 1, 1, 12, 0, 0, 999), 36526, 0.5},
        {"midnight", Utc(2000, 1, 1, 0, 0, 0), 36526, 0.0},
        {"last second of a day", Utc(1999, 12, 31, 23, 59, 59, 500), 36525, 86399.0 / 86400},
        {"before 1970", Utc(1969, 12, 31, 6, 0, 0, 250), 25568, 0.25},
        {"before the day-number epoch", Utc(1899, 12, 29, 18, 0, 0, 1), -1, 0.75},
        {"leap day", Utc(2024, 2, 29, 9, 5, 3), 45351, (9 * 3600 + 5 * 60 + 3) / 86400.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ClockReading reading = WindowClock().Read(c.utc);
        // Whole seconds over 86400: the values are exact, not approximate.
        EXPECT_NEAR(reading.Date, c.date, 0.0);
        EXPECT_NEAR(reading.Time, c.time, 0.0);
    }
}

TEST(WindowClock, SetClockRunsOnFromTheSetInstant)
{
    // Set at a system reading with milliseconds: the set clock must still
    // step exactly when the system clock passes a whole second.
    const QDateTime setAt = Utc(2021, 6, 1, 8, 30, 0, 700);
    struct Case {
        const char* name;
        double setDate;
        double setTime;
        QDateTime now;
        double date;
        double time;
    };
    const double lastSecond = 86399.0 / 86400;
    // Elapsed time is the difference of whole system seconds: from 0.700 to 1.000 only 300 ms
    // pass, yet the clock moves one second.
    const Case cases[] = {
        {"at once", 45351, 0.5, setAt, 45351, 0.5},
        {"same system second", 45351, 0.5, Utc(2021, 6, 1, 8, 30, 0, 999), 45351, 0.5},
        {"one second on", 45351, 0.5, Utc(2021, 6, 1, 8, 30, 1, 0), 45351, 0.5 + 1 / 86400.0},
        {"an hour on", 45351, 0.5, Utc(2021, 6, 1, 9, 30, 0, 900), 45351, 0.5 + 3600 / 86400.0},
        {"over midnight", 36525, lastSecond, Utc(2021, 6, 1, 8, 30, 1, 100), 36526, 0.0},
        {"into the past", -1, 0.75, Utc(2021, 6, 1, 8, 30, 2, 0), -1, 0.75 + 2 / 86400.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowClock clock;
        clock.SetTo(c.setDate, c.setTime, setAt);
        EXPECT_TRUE(clock.IsSetByHand());
        const ClockReading reading = clock.Read(c.now);
        EXPECT_NEAR(reading.Date, c.date, 0.0);
        // The expected sums may round differently from a single division by 86400, hence the small
        // tolerance.
        EXPECT_NEAR(reading.Time, c.time, 1e-15);
    }
}

TEST(WindowClock, FollowUtcDropsTheSetTime)
{
    WindowClock clock;
    clock.SetTo(40000, 0.25, Utc(2022, 3, 4, 5, 6, 7));
    clock.FollowUtc();
    EXPECT_FALSE(clock.IsSetByHand());
    // Any offset left from SetTo would shift this reading away from day 36526.
    const ClockReading reading = clock.Read(Utc(2000, 1, 1, 12, 0, 0));
    EXPECT_NEAR(reading.Date, 36526, 0.0);
    EXPECT_NEAR(reading.Time, 0.5, 0.0);
}

TEST(WindowClock, InstantOfDateAndTimeRoundsToTheSecond)
{
    EXPECT_EQ(EpochSecondsOf(36526, 0.5), 36526LL * 86400 + 43200);
    // A fraction a hair below a whole second still means that second.
    EXPECT_EQ(EpochSecondsOf(36526, 43199.9999999 / 86400), 36526LL * 86400 + 43200);
    // Day -1 starts at -86400 and the fraction adds 64800, giving -21600.
    EXPECT_EQ(EpochSecondsOf(-1, 0.75), -86400LL + 64800);
}
