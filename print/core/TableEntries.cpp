#include "print/core/TableEntries.h"

#include "common/Calendar.h"
#include "common/Errors.h"

#include <cstddef>
#include <string_view>

namespace {

bool IsUntyped(char c)
{
    return c == '_' || c == ' ';
}

// The digits typed into one numeric field of a masked entry, untyped
// positions dropped; empty when nothing was typed or something other than
// digits stands there.
std::string TypedDigits(std::string_view field)
{
    std::string digits;
    for (char c : field) {
        if (IsUntyped(c))
            continue;
        if (c < '0' || c > '9')
            return {};
        digits += c;
    }
    return digits;
}

// A whole number of at most nine digits (the masks allow two, the command
// line a few more), so that it fits a double exactly.
bool ReadDigits(std::string_view field, double& value)
{
    const std::string digits = TypedDigits(field);
    if (digits.empty() || digits.size() > 9)
        return false;
    value = 0;
    for (char c : digits)
        value = value * 10 + (c - '0');
    return true;
}

double ReadNumberField(const char* caption, const std::string& text, const char* unit)
{
    double value = 0;
    if (!ReadDigits(text, value))
        throw ConversionError(std::string(caption) + ": '" + text + "' is not a valid number of " + unit
                              + "; enter a whole number.");
    return value;
}

double ReadDateField(const std::string& text)
{
    const auto invalid = [&] {
        return ConversionError(std::string("Starting Date: '") + text + "' is not a valid date; enter dd.mm.yyyy.");
    };
    // Day and month may hold one typed digit; the year needs all four.
    const std::size_t first = text.find('.');
    const std::size_t second = first == std::string::npos ? first : text.find('.', first + 1);
    if (second == std::string::npos)
        throw invalid();
    const std::string day = TypedDigits(std::string_view(text).substr(0, first));
    const std::string month = TypedDigits(std::string_view(text).substr(first + 1, second - first - 1));
    const std::string year = text.substr(second + 1);
    if (day.empty() || day.size() > 2 || month.empty() || month.size() > 2)
        throw invalid();
    try {
        return ParseDate(day + "." + month + "." + year);
    } catch (const ConversionError&) {
        throw invalid();
    }
}

} // namespace

TableJobRequest ReadTableEntries(const TableEntryTexts& entries)
{
    TableJobRequest request;
    request.StartDate = ReadDateField(entries.Date);

    const std::size_t colon = entries.Time.find(':');
    double hours = 0;
    double minutes = 0;
    if (colon == std::string::npos || !ReadDigits(std::string_view(entries.Time).substr(0, colon), hours)
        || !ReadDigits(std::string_view(entries.Time).substr(colon + 1), minutes))
        throw ConversionError("Starting Time: '" + entries.Time + "' is not a valid time; enter hh:mm.");
    request.StartHours = hours;
    request.StartMinutes = minutes;

    request.DurationHours = ReadNumberField("Duration - Hrs", entries.Duration, "hours");
    request.StepMinutes = ReadNumberField("Time Step - Min", entries.Step, "minutes");
    // A step of nothing would never reach the end of the table.
    if (request.StepMinutes <= 0)
        throw ConversionError("Time Step - Min: the time step must be at least 1 minute.");
    return request;
}
