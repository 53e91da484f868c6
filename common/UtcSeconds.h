#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "common/Constants.h"

// UTC instants as the program counts them: whole seconds from the day-number
// epoch, 30 December 1899, 0 h UTC (a "UTC second"; 1 January 1970 is
// 25569 * 86400), and the one place where they meet the other forms of a
// time: the classic day number and fraction of a day, std::chrono's
// sys_seconds and ISO 8601 text. No leap seconds: every day has 86400.
// Dates are those of the proleptic Gregorian calendar within the years
// -32767 to 32767 (the reach of std::chrono::year).

// The classic form: the day number of the date (a whole number) and the time
// of day as a fraction of a day in [0, 1).
struct DayAndFraction {
    double DayNumber = 0;
    double Fraction = 0;
};

// A civil UTC date and time of day.
struct UtcFields {
    int Year = 1899;
    int Month = 12; ///< 1 to 12
    int Day = 30;   ///< 1 to the month's last day
    int Hour = 0;   ///< 0 to 23
    int Minute = 0; ///< 0 to 59
    int Second = 0; ///< 0 to 59
};

// The day number and fraction of a UTC second, plus part of a second (0 to
// below 1) when the instant has one.
DayAndFraction DayAndFractionOf(long long utcSecond, double subsecond = 0);

// The UTC second of a date's day number (a fraction of it is dropped) and a
// time of day as a fraction of a day, rounded to the nearest second.
long long UtcSecondOf(double dayNumber, double fraction);

std::chrono::sys_seconds SysSecondsOf(long long utcSecond);
long long UtcSecondOf(std::chrono::sys_seconds time);

// A point of the system clock in the classic form, to its full resolution.
template <class Duration>
DayAndFraction DayAndFractionOf(std::chrono::sys_time<Duration> time)
{
    const auto whole = std::chrono::floor<std::chrono::seconds>(time);
    const double subsecond = std::chrono::duration<double>(time - whole).count();
    return DayAndFractionOf(UtcSecondOf(std::chrono::sys_seconds{whole}), subsecond);
}

UtcFields FieldsOf(long long utcSecond);
// The UTC second of a valid civil date and time.
long long UtcSecondOf(const UtcFields& fields);

// "2026-12-16T18:30:00Z", or without the seconds "2026-12-16T18:30Z"
// (the seconds dropped, not rounded).
std::string IsoUtcText(long long utcSecond, bool withSeconds = true);

// Reads YYYY-MM-DDTHH:MM or YYYY-MM-DDTHH:MM:SS with an optional 'Z', a date
// of the calendar and a time of day (hours 0-23, minutes and seconds 0-59).
// std::nullopt for anything else.
std::optional<long long> ParseIsoUtc(std::string_view text);
