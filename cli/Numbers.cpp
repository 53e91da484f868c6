/*
 * Converts numbers between text and double for the command line and its output. Input is first
 * checked against a strict form and then converted by from_chars, so the locale plays no part and
 * words such as inf or nan are refused. Output uses the shortest text that reads back to the same
 * double, or a fixed number of decimals where a display pattern is wanted.
 */
#include "cli/Numbers.h"

#include "cli/CliError.h"
#include "common/DisplayPattern.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace {

// Unlike std::isdigit, this does not depend on the locale and accepts negative char values.
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Whether text is [sign] digits [. digits] [e [sign] digits] with at least
// one digit in the mantissa.
bool HasNumberForm(std::string_view text)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    std::size_t mantissaDigits = 0;
    while (i < text.size() && IsDigit(text[i])) {
        ++i;
        ++mantissaDigits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) {
            ++i;
            ++mantissaDigits;
        }
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, "." and "+" do not.
    if (mantissaDigits == 0) {
        return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        std::size_t exponentDigits = 0;
        while (i < text.size() && IsDigit(text[i])) {
            ++i;
            ++exponentDigits;
        }
        if (exponentDigits == 0) {
            return false;
        }
    }
    // Anything left over, such as a unit or a space, makes the whole text invalid.
    return i == text.size();
}

std::string Quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

} // namespace

// The number in text, or a UsageError that begins with what, the name the user knows the value by.
double ParseCliNumber(std::string_view what, std::string_view text)
{
    if (!HasNumberForm(text)) {
        if (text.find(',') != std::string_view::npos) {
            std::string dotted(text);
            for (char& c : dotted) {
                if (c == ',') {
                    c = '.';
                }
            }
            // The hint is given only if the replacement yields a number: "1296,05" suggests
            // "1296.05", but "1,296.05" would become "1.296.05" and gets the plain message.
            if (HasNumberForm(dotted)) {
                throw UsageError(std::string(what) + ": " + Quoted(text)
                                 + " is not a number: use '.' as the decimal point (" + Quoted(dotted) + ")");
            }
        }
        throw UsageError(std::string(what) + ": " + Quoted(text) + " is not a number");
    }
    // from_chars takes no leading '+'.
    std::string_view digits = text.front() == '+' ? text.substr(1) : text;
    double value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Underflow reads as zero like everywhere else in the program;
        // overflow has no value.
        bool tiny = true;
        for (char c : digits) {
            if (c == 'e' || c == 'E') {
                break;
            }
            if (c >= '1' && c <= '9') {
                tiny = false;
            }
        }
        const std::size_t e = digits.find_first_of("eE");
        const bool negativeExponent = e != std::string_view::npos && e + 1 < digits.size() && digits[e + 1] == '-';
        if (tiny || negativeExponent) {
            return digits.front() == '-' ? -0.0 : 0.0;
        }
        throw UsageError(std::string(what) + ": " + Quoted(text) + " is too large");
    }
    // A second guard: the whole text must have been used, so a number is never taken from just the
    // front of it.
    if (error != std::errc() || end != digits.data() + digits.size()) {
        throw UsageError(std::string(what) + ": " + Quoted(text) + " is not a number");
    }
    return value;
}

void AppendShortestNumber(std::string& out, double value)
{
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // The longest shortest form of a double has 24 characters, as in -2.2250738585072014e-308, so
    // to_chars always has room and its error code needs no test.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

std::string ShortestNumber(double value)
{
    std::string text;
    AppendShortestNumber(text, value);
    return text;
}

// Only the point is exchanged; no grouping is added, and an exponent stays as it is.
std::string ShortestNumberLocal(double value, char decimalSeparator)
{
    std::string text = ShortestNumber(value);
    for (char& c : text) {
        if (c == '.') {
            c = decimalSeparator;
        }
    }
    return text;
}

std::string RoundedNumberLocal(double value, int decimals, char decimalSeparator)
{
    // The windows' own patterns ("0.00") round the way their panels do.
    std::string pattern = "0";
    // Two decimals give the pattern "0.00"; zero or a negative count leaves "0", a whole number
    // without a separator.
    if (decimals > 0) {
        pattern += '.' + std::string(static_cast<std::size_t>(decimals), '0');
    }
    return FormatPattern(pattern, value, decimalSeparator);
}
