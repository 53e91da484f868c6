/*
 * Turns a double into text by working on its decimal digits instead of on binary arithmetic.
 * RoundedDecimal expands the value exactly and rounds it to a digit count. FormatPattern rounds
 * that result once more at the pattern's last place, and FormatGeneral lays it out plain or with
 * an exponent. Both deal with NaN and infinities first, because RoundedDecimal reports those as
 * zero. Rounding can carry into a new leading digit or end in zero, so layout decisions are taken
 * only on the rounded digits.
 */
#include "common/DisplayPattern.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <system_error>

namespace {

// Every double's exact decimal expansion has at most 767 significant digits,
// so this many digits after the first one reproduce it without any rounding.
constexpr int ExactPrecision = 800;

// Keeps the first `count` digits and rounds half away from zero at the last
// kept one; count <= 0 rounds at a place above the leading digit. Trailing
// zeros are dropped.
void RoundToCount(DecimalDigits& d, long count)
{
    // The value is below a tenth of the rounding unit, so it cannot reach half: 0.04 to whole
    // numbers gives count -1 and becomes zero.
    if (count < 0) {
        d = DecimalDigits{};
        return;
    }
    const bool cut = count < static_cast<long>(d.Digits.size());
    // Must be read before the resize below removes the deciding digit. Looking at this one digit
    // is enough, since half and above both round away from zero.
    const bool up = cut && d.Digits[static_cast<std::size_t>(count)] >= '5';
    if (cut) {
        d.Digits.resize(static_cast<std::size_t>(count));
    }
    if (up) {
        std::size_t i = d.Digits.size();
        while (i > 0 && d.Digits[i - 1] == '9') {
            --i;
        }
        // 0.6 to whole numbers has count 0 and exponent -1; the carry makes it "1" with exponent
        // 0.
        if (i == 0) {
            // All nines (or nothing kept): the carry opens a new leading digit.
            d.Digits = "1";
            d.Exponent += 1;
        } else {
            d.Digits.resize(i);
            d.Digits[i - 1] = static_cast<char>(d.Digits[i - 1] + 1);
        }
    }
    while (!d.Digits.empty() && d.Digits.back() == '0') {
        d.Digits.pop_back();
    }
    // Nothing was kept and nothing carried, as for 0.3 to whole numbers. The reset also clears the
    // sign, so no negative zero survives.
    if (d.Digits.empty()) {
        d = DecimalDigits{};
    }
}

// Rounds half away from zero to a multiple of 10^unitExponent.
void RoundToUnit(DecimalDigits& d, int unitExponent)
{
    if (d.Digits == "0") {
        return;
    }
    // Digits from the leading place down to the unit: 246.155 has exponent 2, so unit -2 keeps 5
    // digits, and the sixth, a 5, turns "24615" into "24616".
    RoundToCount(d, static_cast<long>(d.Exponent) - unitExponent + 1);
}

bool IsZero(const DecimalDigits& d) { return d.Digits == "0"; }

// The digit of d at the place 10^power ('0' outside its digits).
char DigitAt(const DecimalDigits& d, long power)
{
    const long index = static_cast<long>(d.Exponent) - power;
    if (IsZero(d) || index < 0 || index >= static_cast<long>(d.Digits.size())) {
        return '0';
    }
    return d.Digits[static_cast<std::size_t>(index)];
}

const char* NonFiniteText(double value)
{
    // NaN must be tested first: it compares false with 0 and would otherwise come out as "INF".
    if (std::isnan(value)) {
        return "NAN";
    }
    return value < 0 ? "-INF" : "INF";
}

struct PatternShape {
    int MinIntegerDigits = 0; ///< integer places from the first '0' on
    int MinDecimals = 0;      ///< fraction places up to the last '0'
    int MaxDecimals = 0;      ///< all fraction places
    bool HasZero = false;
};

PatternShape ReadPattern(std::string_view pattern)
{
    const std::size_t point = pattern.find('.');
    // Without a point, find returns npos and substr takes the whole pattern. A second point lands
    // in the fraction part and is refused by the check below.
    const std::string_view integerPart = pattern.substr(0, point);
    const std::string_view fractionPart =
        point == std::string_view::npos ? std::string_view{} : pattern.substr(point + 1);
    if (pattern.empty() || integerPart.find_first_not_of("#0") != std::string_view::npos ||
        fractionPart.find_first_not_of("#0") != std::string_view::npos ||
        integerPart.size() + fractionPart.size() == 0) {
        throw std::invalid_argument("unsupported display pattern '" + std::string(pattern) + "'");
    }
    PatternShape shape;
    const std::size_t firstZero = integerPart.find('0');
    if (firstZero != std::string_view::npos) {
        // A '#' after the first '0' counts as well: "0#" demands two integer places.
        shape.MinIntegerDigits = static_cast<int>(integerPart.size() - firstZero);
    }
    const std::size_t lastZero = fractionPart.rfind('0');
    if (lastZero != std::string_view::npos) {
        shape.MinDecimals = static_cast<int>(lastZero + 1);
    }
    shape.MaxDecimals = static_cast<int>(fractionPart.size());
    shape.HasZero = pattern.find('0') != std::string_view::npos;
    return shape;
}

} // namespace

DecimalDigits RoundedDecimal(double value, int significant)
{
    if (value == 0 || !std::isfinite(value)) {
        return DecimalDigits{};
    }
    // "d.ddd...e+xxx" of the magnitude.
    std::array<char, ExactPrecision + 16> text{};
    // Fits the buffer: one digit, the point, 800 decimals and an exponent of at most five
    // characters such as "e-308".
    const auto result = std::to_chars(text.data(), text.data() + text.size(), std::fabs(value),
                                      std::chars_format::scientific, ExactPrecision);
    const std::string_view written(text.data(), static_cast<std::size_t>(result.ptr - text.data()));
    const std::size_t e = written.find('e');

    DecimalDigits d;
    d.Negative = value < 0;
    d.Digits.assign(1, written[0]);
    d.Digits.append(written.substr(2, e - 2));
    int exponent = 0;
    const std::string_view exponentText = written.substr(e + 1);
    // from_chars accepts a minus sign but no plus, so the plus is stepped over.
    std::from_chars(exponentText.data() + (exponentText[0] == '+' ? 1 : 0),
                    exponentText.data() + exponentText.size(), exponent);
    d.Exponent = exponent;
    RoundToCount(d, significant < 1 ? 1 : significant);
    return d;
}

std::string FormatPattern(std::string_view pattern, double value, char decimalSeparator)
{
    const PatternShape shape = ReadPattern(pattern);
    if (!std::isfinite(value)) {
        return NonFiniteText(value);
    }
    DecimalDigits d = RoundedDecimal(value, 15);
    // Works on the 15-digit decimal, so a half as typed is still a half here even when the nearest
    // double lies just below it.
    RoundToUnit(d, -shape.MaxDecimals);
    if (IsZero(d) && !shape.HasZero) {
        return {};
    }

    std::string out;
    if (d.Negative && !IsZero(d)) {
        out.push_back('-');
    }
    // The pattern sets only a minimum of integer places, so 1234.5 in "##0.00" keeps all four.
    // With -1 for zero, or for 0.5 in "#.0", the loop writes no integer digit unless a '0' demands
    // one.
    const long highest = IsZero(d) ? -1 : d.Exponent;
    for (long power = std::max<long>(highest, shape.MinIntegerDigits - 1); power >= 0; --power) {
        out.push_back(DigitAt(d, power));
    }
    std::string fraction;
    for (int place = 1; place <= shape.MaxDecimals; ++place) {
        fraction.push_back(DigitAt(d, -place));
    }
    // Only places after the last '0' may go: 2.5 in "0.0#" ends as "2.5", while 2 keeps its one
    // zero as "2.0".
    while (static_cast<int>(fraction.size()) > shape.MinDecimals && fraction.back() == '0') {
        fraction.pop_back();
    }
    if (!fraction.empty()) {
        out.push_back(decimalSeparator);
        out += fraction;
    }
    return out;
}

std::string FormatGeneral(double value, char decimalSeparator)
{
    if (!std::isfinite(value)) {
        return NonFiniteText(value);
    }
    const DecimalDigits d = RoundedDecimal(value, 15);
    if (IsZero(d)) {
        return "0";
    }
    std::string out;
    if (d.Negative) {
        out.push_back('-');
    }
    const long digitCount = static_cast<long>(d.Digits.size());
    // Up to exponent 14 the 15 digits reach the units place, so no integer digit is made up. The
    // test sees the rounded exponent: 999999999999999.875 has become 1E15 and takes the exponent
    // form.
    if (d.Exponent >= -5 && d.Exponent < 15) {
        if (d.Exponent < 0) {
            out.push_back('0');
        }
        for (long power = d.Exponent; power >= 0; --power) {
            out.push_back(DigitAt(d, power));
        }
        // Place of the last significant digit: 48.1375 has exponent 1 and 6 digits, giving -4, so
        // four decimals follow. Zero or more means a whole number without separator.
        const long lowest = d.Exponent - digitCount + 1;
        if (lowest < 0) {
            out.push_back(decimalSeparator);
            for (long power = -1; power >= lowest; --power) {
                out.push_back(DigitAt(d, power));
            }
        }
        return out;
    }
    out.push_back(d.Digits[0]);
    if (digitCount > 1) {
        out.push_back(decimalSeparator);
        out.append(d.Digits, 1);
    }
    out.push_back('E');
    out += std::to_string(d.Exponent);
    return out;
}
