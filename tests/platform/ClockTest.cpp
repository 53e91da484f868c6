#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>

#include "platform/Clock.h"

namespace {

class FixedClock : public Clock {
public:
    explicit FixedClock(QDateTime utc) : utc_(std::move(utc)) {}
    QDateTime UtcNow() const override { return utc_; }
    QDateTime LocalNow() const override { return utc_.toLocalTime(); }

private:
    QDateTime utc_;
};

TEST(ClockTest, InstalledClockIsReadUntilTheSystemClockIsRestored)
{
    const FixedClock first(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59), Qt::UTC));
    const FixedClock second(QDateTime(QDate(2000, 1, 1), QTime(12, 0, 0), Qt::UTC));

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
