#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>

#include "FakeClock.h"
#include "platform/Clock.h"

namespace {

TEST(ClockTest, InstalledClockIsReadUntilTheSystemClockIsRestored)
{
    const QDateTime firstUtc(QDate(2024, 2, 29), QTime(23, 59, 59), Qt::UTC);
    const QDateTime secondUtc(QDate(2000, 1, 1), QTime(12, 0, 0), Qt::UTC);
    const FakeClock first(firstUtc, firstUtc.toLocalTime());
    const FakeClock second(secondUtc, secondUtc.toLocalTime());

    const Clock* before = InstallClock(&first);
    EXPECT_EQ(CurrentClock().UtcNow(), first.UtcNow());
    EXPECT_EQ(InstallClock(&second), &first);
    EXPECT_EQ(CurrentClock().UtcNow(), second.UtcNow());
    EXPECT_EQ(InstallClock(before), &second);
    EXPECT_NE(&CurrentClock(), &second);
    EXPECT_EQ(before, nullptr);
}

TEST(ClockTest, SystemClockGivesUtcAndLocalTime)
{
    ASSERT_EQ(InstallClock(nullptr), nullptr);
    EXPECT_EQ(CurrentClock().UtcNow().timeSpec(), Qt::UTC);
    EXPECT_EQ(CurrentClock().LocalNow().timeSpec(), Qt::LocalTime);
}

} // namespace
