// The one conversion between the forms of a UTC instant: UTC seconds, the
// classic day number and fraction, sys_seconds, civil fields and ISO text.
#include "common/UtcSeconds.h"

#include "common/Calendar.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono;

// One instant written in each form, so a single row can drive the conversions both ways. Rows are
// filled by position, so the member order has to stay as the tables write it.
struct Known {
    const char* Iso;
    UtcFields Fields;
    // The day number is the floor, not the nearest whole: one second before day 0 is day -1 with
    // fraction 86399/86400, since -86400 + 86399 = -1. Fraction therefore stays in [0, 1) before
    // day 0 too.
    double DayNumber;
    double Fraction;
};

// Day numbers of known dates (days from 30 December 1899), at midnight, at
// noon and one second before midnight, across leap days, the century years
// and both ends of the supported years.
const Known KnownInstants[] = {
    {"1899-12-30T00:00:00Z", {1899, 12, 30, 0, 0, 0}, 0, 0},
    {"1899-12-29T23:59:59Z", {1899, 12, 29, 23, 59, 59}, -1, 86399.0 / 86400},
    {"1800-01-01T00:00:00Z", {1800, 1, 1, 0, 0, 0}, -36522, 0},
    {"1900-03-01T00:00:00Z", {1900, 3, 1, 0, 0, 0}, 61, 0},
    {"1970-01-01T00:00:00Z", {1970, 1, 1, 0, 0, 0}, 25569, 0},
    {"2000-01-01T12:00:00Z", {2000, 1, 1, 12, 0, 0}, 36526, 0.5},
    {"2000-02-29T06:00:00Z", {2000, 2, 29, 6, 0, 0}, 36585, 0.25},
    {"2024-02-29T23:59:59Z", {2024, 2, 29, 23, 59, 59}, 45351, 86399.0 / 86400},
    {"2026-12-16T18:30:00Z", {2026, 12, 16, 18, 30, 0}, 46372, 66600.0 / 86400},
    {"9999-12-31T23:59:59Z", {9999, 12, 31, 23, 59, 59}, 2958465, 86399.0 / 86400},
};

TEST(UtcSeconds, KnownInstantsInEveryForm)
{
    for (const Known& k : KnownInstants) {
        SCOPED_TRACE(k.Iso);
        const long long second = UtcSecondOf(k.Fields);
        // The expected second comes from the table alone. For 2000-01-01T12:00:00 it is 36526 *
        // 86400 + 43200 = 3155889600. The rounding removes the tiny error left by dividing by
        // 86400 in the table.
        EXPECT_EQ(second, static_cast<long long>(k.DayNumber) * 86400 + std::llround(k.Fraction * 86400));
        const DayAndFraction day = DayAndFractionOf(second);
        EXPECT_EQ(day.DayNumber, k.DayNumber);
        EXPECT_DOUBLE_EQ(day.Fraction, k.Fraction);
        // Ties the day number to the calendar's own count, so the two cannot drift apart.
        EXPECT_EQ(day.DayNumber, DayNumberFromCivil(k.Fields.Year, k.Fields.Month, k.Fields.Day));
        EXPECT_EQ(UtcSecondOf(k.DayNumber, k.Fraction), second);
        EXPECT_EQ(IsoUtcText(second), k.Iso);
        EXPECT_EQ(ParseIsoUtc(k.Iso), second);

        const UtcFields back = FieldsOf(second);
        EXPECT_EQ(back.Year, k.Fields.Year);
        EXPECT_EQ(back.Month, k.Fields.Month);
        EXPECT_EQ(back.Day, k.Fields.Day);
        EXPECT_EQ(back.Hour, k.Fields.Hour);
        EXPECT_EQ(back.Minute, k.Fields.Minute);
        EXPECT_EQ(back.Second, k.Fields.Second);

        const sys_seconds system = SysSecondsOf(second);
        EXPECT_EQ(UtcSecondOf(system), second);
        // Flooring matters before 1970, where the count is negative: a cast that truncates toward
        // zero would put 1899-12-29T23:59:59 on the 30th.
        const year_month_day date{floor<days>(system)};
        EXPECT_EQ(static_cast<int>(date.year()), k.Fields.Year);
        EXPECT_EQ(static_cast<unsigned>(date.day()), static_cast<unsigned>(k.Fields.Day));
    }
    // Pins the offset between the two time scales: the start of day 25569 is the zero of
    // sys_seconds.
    EXPECT_EQ(SysSecondsOf(UnixEpochDayNumber * SecondsPerDay), sys_seconds{});
}

// Every second around midnight comes back to itself through the day number
// and fraction, and midnight is the new day's fraction 0, not the old day's 1.
TEST(UtcSeconds, RoundTripsAroundMidnights)
{
    // Leap days, the day after one, and the ends of the supported years. Two seconds before
    // 1800-01-01 already lie in 1799, and the conversions have to carry those as well.
    const UtcFields midnights[] = {{1800, 1, 1, 0, 0, 0}, {1900, 3, 1, 0, 0, 0},  {2000, 2, 29, 0, 0, 0},
                                   {2000, 3, 1, 0, 0, 0}, {2024, 2, 29, 0, 0, 0}, {9999, 12, 31, 0, 0, 0}};
    for (const UtcFields& midnight : midnights) {
        SCOPED_TRACE(IsoUtcText(UtcSecondOf(midnight)));
        const long long at = UtcSecondOf(midnight);
        EXPECT_EQ(DayAndFractionOf(at).Fraction, 0.0);
        EXPECT_EQ(DayAndFractionOf(at - 1).DayNumber, DayAndFractionOf(at).DayNumber - 1);
        // 86399/86400 has no exact binary value, so the way back must round to the nearest second;
        // truncating could give one second less.
        for (long long second = at - 2; second <= at + 2; ++second) {
            const DayAndFraction day = DayAndFractionOf(second);
            EXPECT_GE(day.Fraction, 0.0);
            EXPECT_LT(day.Fraction, 1.0);
            EXPECT_EQ(UtcSecondOf(day.DayNumber, day.Fraction), second);
            EXPECT_EQ(UtcSecondOf(FieldsOf(second)), second);
            EXPECT_EQ(UtcSecondOf(SysSecondsOf(second)), second);
        }
    }
}

TEST(UtcSeconds, SystemClockPointsKeepTheirSubseconds)
{
    // 12 h and 1500 ms after midnight is second 43201.5 of the day, so the half second has to
    // survive in the fraction.
    const sys_time<milliseconds> noonAndAHalf = sys_days{2000y / 1 / 1} + 12h + 1500ms;
    const DayAndFraction day = DayAndFractionOf(noonAndAHalf);
    EXPECT_EQ(day.DayNumber, 36526);
    EXPECT_DOUBLE_EQ(day.Fraction, (12 * 3600 + 1.5) / 86400);
    // Before 1970 the second is taken toward the earlier one.
    const DayAndFraction before = DayAndFractionOf(sys_time<milliseconds>{-250ms});
    // A quarter second before the epoch falls in the last second of the previous day: 25569 - 1 =
    // 25568, with 86399.75 of its 86400 seconds gone.
    EXPECT_EQ(before.DayNumber, 25568);
    EXPECT_DOUBLE_EQ(before.Fraction, (86400 - 0.25) / 86400);
}

TEST(UtcSeconds, IsoTextWithAndWithoutSeconds)
{
    // The 59 seconds are chosen so that rounding would show up as 18:31. They also make the texts
    // without seconds below stand for at - 59.
    const long long at = UtcSecondOf(UtcFields{2026, 12, 16, 18, 30, 59});
    EXPECT_EQ(IsoUtcText(at), "2026-12-16T18:30:59Z");
    EXPECT_EQ(IsoUtcText(at, false), "2026-12-16T18:30Z"); // dropped, not rounded

    // The Z and the seconds may each be left out. Out-of-range fields, one-digit fields, a space
    // in place of the T, a date alone and a leap day in a common year (1900 included) must give no
    // value.
    const struct {
        const char* Text;
        std::optional<long long> Second;
    } texts[] = {
        {"2026-12-16T18:30:59Z", at},
        {"2026-12-16T18:30:59", at},
        {"2026-12-16T18:30Z", at - 59},
        {"2026-12-16T18:30", at - 59},
        {"2024-02-29T00:00Z", UtcSecondOf(UtcFields{2024, 2, 29, 0, 0, 0})},
        {"2026-02-29T00:00Z", std::nullopt},
        {"1900-02-29T00:00Z", std::nullopt},
        {"2026-12-16T24:00Z", std::nullopt},
        {"2026-12-16T18:60Z", std::nullopt},
        {"2026-12-16T18:30:60Z", std::nullopt},
        {"2026-12-16 18:30", std::nullopt},
        {"2026-12-16T18:3", std::nullopt},
        {"2026-12-16T18:30:5Z", std::nullopt},
        {"2026-12-16", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(t.Text);
        // Comparing the optionals themselves catches a wrong second, a refused good text and an
        // accepted bad one in one check.
        EXPECT_EQ(ParseIsoUtc(t.Text), t.Second);
    }
}

} // namespace
