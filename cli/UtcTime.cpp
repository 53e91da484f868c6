/*
 * Reads UTC times and dates typed by the user, turns them into the program's instants and writes
 * them back as ISO 8601 text. Parsing checks the fixed layout first, then the digits, then the
 * calendar and clock ranges, and throws UsageError at the first fault. A fraction of a second is
 * held twice, in Second for calculation and in FractionDigits for display, so both have to be set
 * together. Output goes through FormatIsoUtc, which shows the digits and not the number.
 */
#include "cli/UtcTime.h"

#include "cli/CliError.h"
#include "cli/Numbers.h"
#include "common/Calendar.h"
#include "common/UtcSeconds.h"

#include <cmath>
#include <algorithm>
#include <cstdio>

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Exactly `count` digits at text[pos]; -1 when they are not there.
int Digits(std::string_view text, std::size_t pos, std::size_t count)
{
    // Tested first, so a caller may ask for a field before it knows the text's length.
    if (pos + count > text.size()) {
        return -1;
    }
    int value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (!IsDigit(text[i])) {
            return -1;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Does not return, so the code after each call can rely on the check having passed.
[[noreturn]] void BadForm(std::string_view what, std::string_view text)
{
    throw UsageError(std::string(what) + ": \"" + std::string(text)
                     + "\" is not a UTC time (YYYY-MM-DDTHH:MM[:SS][Z], YYYY-MM-DD HH:MM[:SS] or now)");
}

} // namespace

UtcTime ParseUtcTime(std::string_view what, std::string_view text)
{
    // YYYY-MM-DD?HH:MM is 16 characters.
    if (text.size() < 16 || text[4] != '-' || text[7] != '-' || text[13] != ':') {
        BadForm(what, text);
    }
    const char separator = text[10];
    if (separator != 'T' && separator != 't' && separator != ' ') {
        BadForm(what, text);
    }
    UtcTime time;
    time.Year = Digits(text, 0, 4);
    time.Month = Digits(text, 5, 2);
    time.Day = Digits(text, 8, 2);
    time.Hour = Digits(text, 11, 2);
    time.Minute = Digits(text, 14, 2);
    if (time.Year < 0 || time.Month < 0 || time.Day < 0 || time.Hour < 0 || time.Minute < 0) {
        BadForm(what, text);
    }
    // What follows the minutes: nothing, "Z", ":SS" or ":SS.fraction", the last two with or
    // without "Z".
    std::string_view rest = text.substr(16);
    if (!rest.empty() && (rest.back() == 'Z' || rest.back() == 'z')) {
        // A space-separated time is written without the zone letter.
        if (separator == ' ') {
            BadForm(what, text);
        }
        // Taken off first, so the checks of seconds and fraction below see digits to the end.
        rest.remove_suffix(1);
    }
    if (!rest.empty()) {
        // ":SS" with an optional fraction.
        if (rest.size() < 3 || rest[0] != ':' || Digits(rest, 1, 2) < 0) {
            BadForm(what, text);
        }
        time.Second = Digits(rest, 1, 2);
        std::string_view fraction = rest.substr(3);
        if (!fraction.empty()) {
            if (fraction.size() < 2 || fraction[0] != '.') {
                BadForm(what, text);
            }
            for (char c : fraction.substr(1)) {
                if (!IsDigit(c)) {
                    BadForm(what, text);
                }
            }
            // For ":30.25" the fraction ".25" is read as 0.25 and makes 30.25, while "25" is kept
            // for display. A lone "." was refused above.
            time.Second += ParseCliNumber(what, "0" + std::string(fraction));
            time.FractionDigits = std::string(fraction.substr(1));
        }
    }
    if (!IsValidCivilDate(time.Year, time.Month, time.Day)) {
        throw UsageError(std::string(what) + ": \"" + std::string(text) + "\" is not a date of the calendar");
    }
    // Second 60 is refused, so a leap second cannot be entered.
    if (time.Hour > 23 || time.Minute > 59 || time.Second >= 60) {
        throw UsageError(std::string(what) + ": \"" + std::string(text)
                         + "\" is not a time of day (hours 0-23, minutes and seconds 0-59)");
    }
    return time;
}

UtcTime ParseUtcDate(std::string_view what, std::string_view text)
{
    UtcTime date;
    // Read before the length is tested: Digits gives -1 for a text that is too short, and the
    // condition below catches it.
    date.Year = Digits(text, 0, 4);
    date.Month = Digits(text, 5, 2);
    date.Day = Digits(text, 8, 2);
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || date.Year < 0 || date.Month < 0 || date.Day < 0) {
        throw UsageError(std::string(what) + ": \"" + std::string(text)
                         + "\" is not a UTC date or time (YYYY-MM-DD, YYYY-MM-DDTHH:MM[:SS][Z] or YYYY-MM-DD "
                           "HH:MM[:SS])");
    }
    if (!IsValidCivilDate(date.Year, date.Month, date.Day)) {
        throw UsageError(std::string(what) + ": \"" + std::string(text) + "\" is not a date of the calendar");
    }
    return date;
}

namespace {

// Drops the fraction; callers that need it take it from Second themselves.
UtcFields WholeFields(const UtcTime& time)
{
    return {time.Year, time.Month, time.Day, time.Hour, time.Minute, static_cast<int>(std::floor(time.Second))};
}

} // namespace

UtcInstant ToInstant(const UtcTime& time)
{
    const double whole = std::floor(time.Second);
    // The whole second and the rest go in separately: 30.25 is passed on as second 30 and 0.25.
    const DayAndFraction day = DayAndFractionOf(UtcSecondOf(WholeFields(time)), time.Second - whole);
    return {day.DayNumber, day.Fraction};
}

UtcTime FromSystemClock(std::chrono::system_clock::time_point now)
{
    // Floor rounds down before 1970 too, so the remainder stays within 0 to 999: 1 ms before the
    // epoch is second -1 and 999 thousandths.
    const auto milliseconds = std::chrono::floor<std::chrono::milliseconds>(now);
    const auto second = std::chrono::floor<std::chrono::seconds>(milliseconds);
    const UtcFields fields = FieldsOf(UtcSecondOf(std::chrono::sys_seconds{second}));
    UtcTime time{fields.Year, fields.Month, fields.Day, fields.Hour, fields.Minute, static_cast<double>(fields.Second),
                 ""};
    const auto thousandths = (milliseconds - second).count();
    time.Second += thousandths / 1000.0;
    if (thousandths != 0) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%03d", static_cast<int>(thousandths));
        time.FractionDigits = digits;
        // Ends at a nonzero digit, which the test above guarantees: 250 gives "25" and 5 gives
        // "005".
        while (time.FractionDigits.back() == '0') {
            time.FractionDigits.pop_back();
        }
    }
    return time;
}

std::string FormatIsoUtc(const UtcTime& time)
{
    std::string text = IsoUtcText(UtcSecondOf(WholeFields(time)));
    if (!time.FractionDigits.empty()) {
        // Goes in before the last character, the "Z".
        text.insert(text.size() - 1, "." + time.FractionDigits);
    }
    return text;
}

std::string FormatIsoUtcMilliseconds(const UtcTime& time)
{
    const double fraction = time.Second - std::floor(time.Second);
    // 0.9996 s rounds to 1000, which would need a fourth digit, and is held at 999.
    const int milliseconds = std::clamp(static_cast<int>(std::lround(fraction * 1000)), 0, 999);
    char digits[12];
    std::snprintf(digits, sizeof digits, "%03d", milliseconds);
    UtcTime shown = time;
    // Replaces the typed digits in a copy. "000" is not empty, so FormatIsoUtc prints the decimals
    // of a whole second too.
    shown.FractionDigits = digits;
    return FormatIsoUtc(shown);
}
