// Qt's date-times and the program's UTC seconds.
#include "platform/UtcDateTime.h"

#include "common/UtcSeconds.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

TEST(UtcDateTime, InstantsMeetQtsDateTimes)
{
    // The cases are a date long before the Unix epoch, the epoch itself, the last second of a leap
    // day and the last second of the year 9999.
    const struct {
        UtcFields Fields;
        QDateTime Expected;
    } cases[] = {
        {{1800, 1, 1, 0, 0, 0}, QDateTime(QDate(1800, 1, 1), QTime(0, 0), QTimeZone::utc())},
        {{1970, 1, 1, 0, 0, 0}, QDateTime(QDate(1970, 1, 1), QTime(0, 0), QTimeZone::utc())},
        {{2024, 2, 29, 23, 59, 59}, QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59), QTimeZone::utc())},
        {{9999, 12, 31, 23, 59, 59}, QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), QTimeZone::utc())},
    };
    for (const auto& c : cases) {
        const long long second = UtcSecondOf(c.Fields);
        SCOPED_TRACE(IsoUtcText(second));
        EXPECT_EQ(DateTimeOfUtcSecond(second), c.Expected);
        // Comparing QDateTimes compares instants, whatever zone they are written in, so the UTC
        // form needs a check of its own.
        EXPECT_EQ(DateTimeOfUtcSecond(second).timeSpec(), Qt::UTC);
        EXPECT_EQ(UtcSecondOfDateTime(c.Expected), second);
        // The same instant written in another zone.
        EXPECT_EQ(UtcSecondOfDateTime(c.Expected.toTimeZone(QTimeZone(2 * 3600))), second);
    }
}

TEST(UtcDateTime, MillisecondsAreDroppedTowardTheEarlierSecond)
{
    const QDateTime epoch(QDate(1970, 1, 1), QTime(0, 0), QTimeZone::utc());
    // The product is the epoch in the program's seconds. 999 ms after it is still that second, but
    // 1 ms before it belongs to the second before. Rounding toward zero would give the epoch for
    // both.
    EXPECT_EQ(UtcSecondOfDateTime(epoch.addMSecs(999)), UnixEpochDayNumber * SecondsPerDay);
    EXPECT_EQ(UtcSecondOfDateTime(epoch.addMSecs(-1)), UnixEpochDayNumber * SecondsPerDay - 1);
}

} // namespace
