/*
 * Checks that CurrentClock() follows the clock pointer of the current context at each call and
 * gives the system clock while that pointer is null, and that the system clock marks its two times
 * as UTC and local.
 */
#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>

#include "FakeClock.h"
#include "ScopedAppState.h"
#include "platform/AppContext.h"
#include "platform/Clock.h"

namespace {

TEST(ClockTest, ContextClockIsReadUntilTheSystemClockIsRestored)
{
    ScopedAppState saved;
    const QDateTime firstUtc(QDate(2024, 2, 29), QTime(23, 59, 59), Qt::UTC);
    const QDateTime secondUtc(QDate(2000, 1, 1), QTime(12, 0, 0), Qt::UTC);
    const FakeClock first(firstUtc, firstUtc.toLocalTime());
    const FakeClock second(secondUtc, secondUtc.toLocalTime());

    EXPECT_EQ(&CurrentClock(), &SystemClock()) << "a fresh context";
    saved.Context().clock = &first;
    EXPECT_EQ(CurrentClock().UtcNow(), first.UtcNow());
    saved.Context().clock = &second;
    EXPECT_EQ(CurrentClock().UtcNow(), second.UtcNow());
    // Both fakes are destroyed before saved, so the pointer is cleared while they still exist.
    saved.Context().clock = nullptr;
    EXPECT_EQ(&CurrentClock(), &SystemClock());
}

TEST(ClockTest, SystemClockGivesUtcAndLocalTime)
{
    EXPECT_EQ(SystemClock().UtcNow().timeSpec(), Qt::UTC);
    EXPECT_EQ(SystemClock().LocalNow().timeSpec(), Qt::LocalTime);
}

} // namespace
