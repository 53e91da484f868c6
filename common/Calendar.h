#pragma once

#include <string>
#include <string_view>

// Day numbers count days from 30 December 1899, 0 h: 1 January 2000 is day
// 36526, dates before 30 December 1899 are negative. The proleptic Gregorian
// calendar is used throughout.

struct CivilDate {
    int Year;  ///< e.g. 2024
    int Month; ///< 1 to 12
    int Day;   ///< 1 to the last day of the month
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
bool IsValidCivilDate(int year, int month, int day);

// Day number of a valid civil date (a whole number).
double DayNumberFromCivil(int year, int month, int day);

// Civil date of the day on which the instant dayNumber falls (the integer
// part taken toward minus infinity, so -0.25 lies on 29 December 1899).
CivilDate CivilFromDayNumber(double dayNumber);

// "dd.mm.yyyy": day and month of one or two digits (an optional leading
// position may be a blank, as a masked entry leaves it), year of four digits,
// '.' between. Returns the day number; a text of another form or a day that
// the month does not have raises ConversionError::InvalidDate naming the text.
double ParseDate(std::string_view text);

// "hh:mm:ss": hours of one or two digits (leading blank allowed), minutes and
// seconds of two; hours 0-23, minutes and seconds 0-59. Returns the fraction
// of a day; anything else raises ConversionError::InvalidTime naming the text.
double ParseTimeOfDay(std::string_view text);

// dd.mm.yyyy of the day on which dayNumber falls.
std::string FormatDate(double dayNumber);

// hh:mm:ss of a fraction of a day in [0, 1), rounded to the nearest second
// (a reading of 0.5 is 12:00:00).
std::string FormatTimeOfDay(double fractionOfDay);
