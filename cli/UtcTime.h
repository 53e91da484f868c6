#pragma once

#include "ephemeris/Sky.h"

#include <chrono>
#include <string>
#include <string_view>

// A UTC instant as the user writes it: civil date, clock time, seconds with
// an optional fraction.
struct UtcTime {
    int Year = 2000;
    int Month = 1;   ///< 1 to 12
    int Day = 1;     ///< 1 to the month's last day
    int Hour = 0;    ///< 0 to 23
    int Minute = 0;  ///< 0 to 59
    double Second = 0; ///< [0, 60), with the fraction
    std::string FractionDigits; ///< the fraction of Second as written ("25" for .25), shown as given
};

// Reads YYYY-MM-DDTHH:MM[:SS[.fraction]][Z] or YYYY-MM-DD HH:MM[:SS[.fraction]]
// (UTC; 'T' and 'Z' in either case). "now" is not handled here: the caller
// owns the clock. A text of another form, a date the calendar does not have
// or a time out of range raises UsageError naming `what`.
UtcTime ParseUtcTime(std::string_view what, std::string_view text);

// Reads a bare date YYYY-MM-DD as its day's first second. Errors as
// ParseUtcTime, naming the text as typed.
UtcTime ParseUtcDate(std::string_view what, std::string_view text);

// The instant in the program's day numbers.
UtcInstant ToInstant(const UtcTime& time);

// A wall-clock reading as UtcTime (to the millisecond).
UtcTime FromSystemClock(std::chrono::system_clock::time_point now);

// ISO 8601 with 'Z': "2026-12-16T18:30:00Z"; a fraction of a second only when
// there is one ("2026-12-16T18:30:00.25Z").
std::string FormatIsoUtc(const UtcTime& time);

// ISO 8601 with exactly three decimals of the second, for lines that line up
// one under the other: "2026-12-16T18:30:00.000Z", "2026-12-16T18:30:00.250Z".
// The fraction is rounded to the millisecond, never up into the next second.
std::string FormatIsoUtcMilliseconds(const UtcTime& time);
