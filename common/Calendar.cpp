#include "common/Calendar.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "common/Constants.h"
#include "common/Errors.h"

namespace {

namespace chrono = std::chrono;

// The Gregorian calendar repeats every 400 years, which are this many days.
// chrono's years end at +-32767, so whole cycles are carried beside it: any
// year a long long holds stays exact.
constexpr long long YearsPerCycle = 400;
constexpr long long DaysPerCycle = 146097;

// The quotient rounded toward minus infinity.
long long FloorDiv(long long value, long long divisor)
{
    return value / divisor - (value % divisor < 0 ? 1 : 0);
}

// The year of the same place in the cycle, one chrono holds.
chrono::year YearInCycle(long long year)
{
    return chrono::year(static_cast<int>(year - FloorDiv(year, YearsPerCycle) * YearsPerCycle));
}

// Days from 1 January 1970 of a proleptic Gregorian date; a day beyond the
// month's last counts on into the next.
long long DaysFromCivil(long long year, int month, int day)
{
    const long long cycles = FloorDiv(year, YearsPerCycle);
    const chrono::year_month_day date{YearInCycle(year), chrono::month(static_cast<unsigned>(month)), chrono::day(1)};
    return chrono::sys_days(date).time_since_epoch().count() + (day - 1) + cycles * DaysPerCycle;
}

// Reads a field of up to maxDigits positions at text[pos]: digits, the
// leading positions optionally blank (as a masked entry leaves an optional
// digit). Returns -1 when the field holds no digit. pos advances past it.
int ReadField(std::string_view text, std::size_t& pos, std::size_t maxDigits, bool leadingBlankAllowed)
{
    std::size_t start = pos;
    if (leadingBlankAllowed) {
        while (pos < text.size() && text[pos] == ' ' && pos - start < maxDigits - 1) {
            ++pos;
        }
    }
    int value = 0;
    std::size_t digits = 0;
    while (pos < text.size() && pos - start < maxDigits && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + (text[pos] - '0');
        ++digits;
        ++pos;
    }
    return digits == 0 ? -1 : value;
}

bool Expect(std::string_view text, std::size_t& pos, char literal)
{
    if (pos < text.size() && text[pos] == literal) {
        ++pos;
        return true;
    }
    return false;
}

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

bool IsLeapYear(int year)
{
    return YearInCycle(year).is_leap();
}

int DaysInMonth(int year, int month)
{
    if (month < 1 || month > 12) {
        return 0;
    }
    const chrono::year_month_day_last last{YearInCycle(year), chrono::month_day_last(chrono::month(static_cast<unsigned>(month)))};
    return static_cast<int>(static_cast<unsigned>(last.day()));
}

bool IsValidCivilDate(int year, int month, int day)
{
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

double DayNumberFromCivil(int year, int month, int day)
{
    return static_cast<double>(DaysFromCivil(year, month, day) + UnixEpochDayNumber);
}

CivilDate CivilFromDayNumber(double dayNumber)
{
    // Clamped so that any real, however wild, names some date.
    const double whole = std::isfinite(dayNumber) ? std::floor(dayNumber) : 0.0;
    const double limited = std::fmax(-1.0e9, std::fmin(1.0e9, whole));
    const long long days = static_cast<long long>(limited) - UnixEpochDayNumber;
    const long long cycles = FloorDiv(days, DaysPerCycle);
    const chrono::year_month_day date{chrono::sys_days(chrono::days(days - cycles * DaysPerCycle))};
    return {static_cast<int>(static_cast<long long>(static_cast<int>(date.year())) + cycles * YearsPerCycle),
            static_cast<int>(static_cast<unsigned>(date.month())), static_cast<int>(static_cast<unsigned>(date.day()))};
}

double ParseDate(std::string_view text)
{
    const std::string_view trimmed = TrimBlanks(text);
    std::size_t pos = 0;
    const int day = ReadField(trimmed, pos, 2, true);
    const bool firstDot = Expect(trimmed, pos, '.');
    const int month = ReadField(trimmed, pos, 2, true);
    const bool secondDot = Expect(trimmed, pos, '.');
    const std::size_t yearStart = pos;
    const int year = ReadField(trimmed, pos, 4, false);
    if (day < 0 || month < 0 || year < 0 || !firstDot || !secondDot || pos - yearStart != 4
        || pos != trimmed.size() || !IsValidCivilDate(year, month, day)) {
        throw ConversionError::InvalidDate(std::string(text));
    }
    return DayNumberFromCivil(year, month, day);
}

double ParseTimeOfDay(std::string_view text)
{
    const std::string_view trimmed = TrimBlanks(text);
    std::size_t pos = 0;
    const int hours = ReadField(trimmed, pos, 2, true);
    const bool firstColon = Expect(trimmed, pos, ':');
    const std::size_t minutesStart = pos;
    const int minutes = ReadField(trimmed, pos, 2, false);
    const bool minutesWhole = pos - minutesStart == 2;
    const bool secondColon = Expect(trimmed, pos, ':');
    const std::size_t secondsStart = pos;
    const int seconds = ReadField(trimmed, pos, 2, false);
    if (hours < 0 || minutes < 0 || seconds < 0 || !firstColon || !secondColon || !minutesWhole
        || pos - secondsStart != 2 || pos != trimmed.size() || hours > 23 || minutes > 59 || seconds > 59) {
        throw ConversionError::InvalidTime(std::string(text));
    }
    return (hours * 3600.0 + minutes * 60.0 + seconds) / SecondsPerDay;
}

std::string FormatDate(double dayNumber)
{
    const CivilDate date = CivilFromDayNumber(dayNumber);
    char text[32];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d", date.Day, date.Month, date.Year);
    return text;
}

std::string FormatTimeOfDay(double fractionOfDay)
{
    const double fraction = std::isfinite(fractionOfDay) ? fractionOfDay - std::floor(fractionOfDay) : 0.0;
    long long seconds = std::llround(fraction * SecondsPerDay) % SecondsPerDay;
    char text[16];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}
