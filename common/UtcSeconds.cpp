/*
 * Turns a whole count of seconds into a day number and fraction, a std::chrono time, civil fields
 * or ISO text, and back. The chrono forms differ from the count by one constant shift, and the
 * calendar work is left to std::chrono, so the conversions of civil fields pass through
 * sys_seconds. ParseIsoUtc checks its fields before converting them, because the UtcSecondOf it
 * calls does no checking of its own.
 */
#include "common/UtcSeconds.h"

#include <cmath>
#include <cstdio>

namespace chrono = std::chrono;

namespace {

// 25569 * 86400 = 2209161600, the UTC second at which Unix time is 0.
constexpr long long UnixEpochSecond = UnixEpochDayNumber * SecondsPerDay;

// Rounds the quotient down, where C++ division rounds toward zero. With a = -1 and b = 86400, q is
// 0 and the remainder -1, so the result is -1: one second before the epoch falls on day -1, not
// day 0.
long long FloorDiv(long long a, long long b)
{
    const long long q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Exactly `count` digits at text[pos]; -1 when they are not there.
int Digits(std::string_view text, std::size_t pos, std::size_t count)
{
    if (pos + count > text.size()) {
        return -1;
    }
    int value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return -1;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

} // namespace

DayAndFraction DayAndFractionOf(long long utcSecond, double subsecond)
{
    const long long day = FloorDiv(utcSecond, SecondsPerDay);
    const long long second = utcSecond - day * SecondsPerDay;
    return {static_cast<double>(day), (static_cast<double>(second) + subsecond) / SecondsPerDay};
}

long long UtcSecondOf(double dayNumber, double fraction)
{
    // A fraction that rounds up to a whole day carries over by plain addition: 0.999999 * 86400 =
    // 86399.91 gives 86400, which is 0 h of the next day.
    return static_cast<long long>(std::floor(dayNumber)) * SecondsPerDay
           + std::llround(fraction * static_cast<double>(SecondsPerDay));
}

chrono::sys_seconds SysSecondsOf(long long utcSecond)
{
    return chrono::sys_seconds{chrono::seconds{utcSecond - UnixEpochSecond}};
}

long long UtcSecondOf(chrono::sys_seconds time)
{
    return time.time_since_epoch().count() + UnixEpochSecond;
}

UtcFields FieldsOf(long long utcSecond)
{
    const chrono::sys_seconds time = SysSecondsOf(utcSecond);
    // floor keeps the time of day from going negative for instants before 1970.
    const chrono::sys_days day = chrono::floor<chrono::days>(time);
    const chrono::year_month_day date{day};
    const chrono::hh_mm_ss<chrono::seconds> clock{time - day};
    return {static_cast<int>(date.year()),
            static_cast<int>(static_cast<unsigned>(date.month())),
            static_cast<int>(static_cast<unsigned>(date.day())),
            static_cast<int>(clock.hours().count()),
            static_cast<int>(clock.minutes().count()),
            static_cast<int>(clock.seconds().count())};
}

long long UtcSecondOf(const UtcFields& fields)
{
    const chrono::sys_days day{chrono::year{fields.Year} / chrono::month{static_cast<unsigned>(fields.Month)}
                               / chrono::day{static_cast<unsigned>(fields.Day)}};
    return UtcSecondOf(chrono::sys_seconds{day}) + fields.Hour * 3600LL + fields.Minute * 60LL + fields.Second;
}

std::string IsoUtcText(long long utcSecond, bool withSeconds)
{
    const UtcFields f = FieldsOf(utcSecond);
    char text[40];
    if (withSeconds) {
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", f.Year, f.Month, f.Day, f.Hour, f.Minute,
                      f.Second);
    } else {
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02dZ", f.Year, f.Month, f.Day, f.Hour, f.Minute);
    }
    return text;
}

std::optional<long long> ParseIsoUtc(std::string_view text)
{
    if (!text.empty() && text.back() == 'Z') {
        text.remove_suffix(1);
    }
    // The length is tested first, so the fixed positions after it lie within the text.
    if ((text.size() != 16 && text.size() != 19) || text[4] != '-' || text[7] != '-' || text[10] != 'T'
        || text[13] != ':' || (text.size() == 19 && text[16] != ':')) {
        return std::nullopt;
    }
    UtcFields f;
    f.Year = Digits(text, 0, 4);
    f.Month = Digits(text, 5, 2);
    f.Day = Digits(text, 8, 2);
    f.Hour = Digits(text, 11, 2);
    f.Minute = Digits(text, 14, 2);
    f.Second = text.size() == 19 ? Digits(text, 17, 2) : 0;
    const chrono::year_month_day date{chrono::year{f.Year}, chrono::month{static_cast<unsigned>(f.Month)},
                                      chrono::day{static_cast<unsigned>(f.Day)}};
    // Digits gives -1 for a field that is not all digits; those tests come before date.ok(), which
    // refuses month 0 or 30 February.
    if (f.Year < 0 || f.Month < 0 || f.Day < 0 || f.Hour < 0 || f.Minute < 0 || f.Second < 0 || !date.ok()
        || f.Hour > 23 || f.Minute > 59 || f.Second > 59) {
        return std::nullopt;
    }
    return UtcSecondOf(f);
}
