/*
 * Checks the calendar's conversions between civil dates, day numbers counted from 30 December
 * 1899, and the texts for dates and times. A day number is a double whose whole part names the day
 * and whose fraction is the time within it. Dates go to a day number and back, so each direction
 * is held against the other as well as against fixed values. Parsing is tested for what it accepts
 * and for the ConversionError that quotes a refused text. The tests share no state and can run in
 * any order.
 */
#include "common/Calendar.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "common/Errors.h"

namespace {

// The numbers can be counted by hand: 30 December 1899 is 0, the 31st is 1, so 1 January 1900 is
// 2. Leap day 2000 is 36526 + 31 + 28 = 36585. Whole numbers of this size are exact in a double,
// so plain equality will do.
TEST(Calendar, DayNumbersOfKnownDates)
{
    struct Case {
        const char* name;
        int year, month, day;
        double dayNumber;
    };
    const Case cases[] = {
        {"day zero", 1899, 12, 30, 0},
        {"first day of 1900", 1900, 1, 1, 2},
        {"J2000 date", 2000, 1, 1, 36526},
        {"eve of 2000", 1999, 12, 31, 36525},
        {"leap day 2000", 2000, 2, 29, 36585},
        {"leap day 2024", 2024, 2, 29, 45351},
        {"5 January 2010", 2010, 1, 5, 40183},
        {"before day zero", 1899, 12, 29, -1},
        {"1 January 1800", 1800, 1, 1, -36522},
        {"end of 9999", 9999, 12, 31, 2958465},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DayNumberFromCivil(c.year, c.month, c.day), c.dayNumber);
        const CivilDate back = CivilFromDayNumber(c.dayNumber);
        EXPECT_EQ(back.Year, c.year);
        EXPECT_EQ(back.Month, c.month);
        EXPECT_EQ(back.Day, c.day);
    }
}

TEST(Calendar, InstantFallsOnTheDayBelowIt)
{
    // The fraction of a day never moves an instant to the next date, and a
    // negative instant belongs to the day before day zero.
    EXPECT_EQ(CivilFromDayNumber(36526.999).Day, 1);
    // Rounding has to go down, not towards zero: -0.25 belongs to day -1, 29 December, where
    // cutting the fraction off would give day 0, the 30th.
    EXPECT_EQ(CivilFromDayNumber(-0.25).Day, 29);
    EXPECT_EQ(CivilFromDayNumber(-0.25).Month, 12);
}

// Which date comes out is left open; it only has to have a month and day in range. Converting NaN
// or a double beyond an integer's range to an integer is undefined in C++, so such values need
// handling before that step.
TEST(Calendar, WildDayNumbersStillNameADate)
{
    for (const double wild : {1e300, -1e300, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        const CivilDate date = CivilFromDayNumber(wild);
        EXPECT_GE(date.Month, 1);
        EXPECT_LE(date.Month, 12);
        EXPECT_GE(date.Day, 1);
        EXPECT_LE(date.Day, 31);
    }
}

// Far from the present the calendar still runs: its 400-year cycle of
// 146097 days, leap years by the Gregorian rule, and dates that read back.
TEST(Calendar, YearsFarFromThePresentFollowTheCycle)
{
    struct Case {
        const char* name;
        int year, month, day;
        bool leap;
    };
    // Years are counted through zero, so the year before 1 is 0. Divisibility by 400 decides for
    // centuries on both sides: -400, 0 and 40000 are leap, -100 and 40100 are not.
    const Case cases[] = {
        {"start of the calendar", 1, 1, 1, false},
        {"year zero is leap", 0, 3, 1, true},
        {"before year zero", -1, 12, 31, false},
        {"a century before zero", -100, 2, 28, false},
        {"four centuries before zero", -400, 2, 29, true},
        {"beyond year 32767", 40000, 2, 29, true},
        {"a century beyond", 40100, 12, 31, false},
        {"far back", -50000, 6, 15, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsLeapYear(c.year), c.leap);
        EXPECT_EQ(DaysInMonth(c.year, 2), c.leap ? 29 : 28);
        const double dayNumber = DayNumberFromCivil(c.year, c.month, c.day);
        // Any 400 years hold 97 leap days (100 - 4 + 1), and 400 * 365 + 97 = 146097. Adding 400
        // keeps the leap rule, so 29 February exists in both years.
        EXPECT_EQ(DayNumberFromCivil(c.year + 400, c.month, c.day) - dayNumber, 146097.0);
        const CivilDate back = CivilFromDayNumber(dayNumber);
        EXPECT_EQ(back.Year, c.year);
        EXPECT_EQ(back.Month, c.month);
        EXPECT_EQ(back.Day, c.day);
        // Steps over the edges of months and years too: the day before 1 January of year 1 lies in
        // year 0, and the day before 1 March of year 0 is its 29 February.
        const CivilDate before = CivilFromDayNumber(dayNumber - 1);
        EXPECT_EQ(DayNumberFromCivil(before.Year, before.Month, before.Day), dayNumber - 1);
    }
}

TEST(Calendar, ParseDateAcceptsValidTexts)
{
    struct Case {
        const char* text;
        double dayNumber;
    };
    const Case cases[] = {
        {"01.01.2000", 36526},
        {"29.02.2024", 45351},
        {" 1. 1.2000", 36526}, // optional positions left blank by a masked entry
        {"1.1.2000", 36526},
        {"31.12.1999", 36525},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseDate(c.text), c.dayNumber);
    }
}

// The year needs four digits and may not be 0000, though the day arithmetic itself handles year 0.
// Only ConversionError is caught, so any other exception fails the test.
TEST(Calendar, ParseDateRejectsInvalidTextsNamingThem)
{
    for (const char* text : {"31.02.2024", "29.02.2023", "00.01.2000", "01.13.2000", "__.__.____", "1.1.20",
                             "01/01/2000", "", "01.01.2000x", "32.01.2000", "01.01.0000", "abc"}) {
        SCOPED_TRACE(text);
        try {
            ParseDate(text);
            ADD_FAILURE() << "accepted";
        } catch (const ConversionError& error) {
            EXPECT_EQ(std::string(error.what()), "'" + std::string(text) + "' is not a valid date");
        }
    }
}

// A time is a fraction of a day: 9:05:03 is 32703 s out of 86400. The hour may have a blank for
// its first digit, but minutes and seconds need two digits, and 24:00:00 is refused.
TEST(Calendar, ParseTimeOfDay)
{
    EXPECT_DOUBLE_EQ(ParseTimeOfDay("12:00:00"), 0.5);
    EXPECT_DOUBLE_EQ(ParseTimeOfDay("06:00:00"), 0.25);
    EXPECT_DOUBLE_EQ(ParseTimeOfDay(" 9:05:03"), (9 * 3600 + 5 * 60 + 3) / 86400.0);
    EXPECT_DOUBLE_EQ(ParseTimeOfDay("23:59:59"), 86399 / 86400.0);
    for (const char* text : {"24:00:00", "12:60:00", "12:00:60", "__:__:__", "12:0:00", "12:00", "", "1200:00"}) {
        SCOPED_TRACE(text);
        try {
            ParseTimeOfDay(text);
            ADD_FAILURE() << "accepted";
        } catch (const ConversionError& error) {
            EXPECT_EQ(std::string(error.what()), "'" + std::string(text) + "' is not a valid time");
        }
    }
}

TEST(Calendar, FormatDateAndTime)
{
    EXPECT_EQ(FormatDate(36526), "01.01.2000");
    EXPECT_EQ(FormatDate(36526.75), "01.01.2000");
    EXPECT_EQ(FormatDate(-1), "29.12.1899");
    EXPECT_EQ(FormatTimeOfDay(0.5), "12:00:00");
    EXPECT_EQ(FormatTimeOfDay((9 * 3600 + 5 * 60 + 3) / 86400.0), "09:05:03");
    // 86399/86400 has no exact double, so multiplying back can land just below the whole second.
    // Cutting instead of rounding could then show 23:59:58.
    EXPECT_EQ(FormatTimeOfDay(86399 / 86400.0), "23:59:59");
    EXPECT_EQ(FormatTimeOfDay(0.0), "00:00:00");
}

} // namespace
