#include "common/RealText.h"

#include "common/Errors.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>

namespace {

// Halfway points between neighbouring doubles have at most 767 significant
// digits; keeping more than that, plus one sticky digit for anything cut
// off, leaves every rounding decision unchanged.
constexpr std::size_t KeptDigits = 800;

// Far enough beyond both ends of the double range (about 1E308 and 5E-324)
// that anything outside is plainly too large or too small.
constexpr std::int64_t ExponentLimit = 400;

// The largest double, 1.7976931348623157E308, rounded to 15 digits.
constexpr std::string_view LargestTo15Digits = "179769313486232";
constexpr std::int64_t LargestExponent = 308;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The exponent's value, held at a bound once it is far outside any range
// that matters, so that no digit string overflows it.
std::int64_t SaturatedExponent(std::string_view digits)
{
    constexpr std::int64_t cap = 1'000'000'000;
    std::int64_t value = 0;
    for (char c : digits) {
        value = value * 10 + (c - '0');
        if (value > cap) {
            return cap;
        }
    }
    return value;
}

} // namespace

std::optional<double> DecimalValue(bool negative, std::string_view integerDigits,
                                   std::string_view fractionDigits, bool exponentNegative,
                                   std::string_view exponentDigits)
{
    const double signedZero = negative ? -0.0 : 0.0;
    std::string digits;
    digits.reserve(integerDigits.size() + fractionDigits.size());
    digits.append(integerDigits);
    digits.append(fractionDigits);
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) {
        return signedZero;
    }
    const std::size_t last = digits.find_last_not_of('0');

    // Decimal exponent of the leading significant digit.
    const std::int64_t exponent = exponentNegative ? -SaturatedExponent(exponentDigits)
                                                   : SaturatedExponent(exponentDigits);
    const std::int64_t leading =
        static_cast<std::int64_t>(integerDigits.size()) - 1 - static_cast<std::int64_t>(first) + exponent;
    if (leading > ExponentLimit) {
        return std::nullopt;
    }
    if (leading < -ExponentLimit) {
        return signedZero;
    }

    // Canonical form "d.ddd...e<leading>" of the magnitude.
    std::string_view significant(digits.data() + first, last - first + 1);
    const bool cutOff = significant.size() > KeptDigits;
    if (cutOff) {
        significant = significant.substr(0, KeptDigits);
    }
    std::string canonical;
    canonical.reserve(significant.size() + 16);
    canonical.push_back(significant[0]);
    if (significant.size() > 1) {
        canonical.push_back('.');
        canonical.append(significant.substr(1));
        if (cutOff) {
            canonical.push_back('1');
        }
    }
    canonical.push_back('e');
    canonical += std::to_string(leading);

    double magnitude = 0;
    const auto [end, error] = std::from_chars(canonical.data(), canonical.data() + canonical.size(), magnitude,
                                              std::chars_format::scientific);
    (void)end;
    if (error == std::errc::result_out_of_range) {
        if (leading <= 0) {
            return signedZero;
        }
        // The largest doubles written to 15 digits lie just beyond the
        // largest double; they read back as it, so every written value can be
        // read again. Digit strings without trailing zeros compare as their
        // values do.
        if (leading == LargestExponent && !cutOff && significant <= LargestTo15Digits) {
            return negative ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
        }
        return std::nullopt;
    }
    if (error != std::errc{} || !std::isfinite(magnitude)) {
        return std::nullopt;
    }
    return negative ? -magnitude : magnitude;
}

std::optional<double> ScanDecimal(std::string_view text, char decimalSeparator, DecimalForm form)
{
    std::size_t pos = 0;
    const std::size_t size = text.size();
    const auto digitsFrom = [&](std::size_t start) {
        while (pos < size && IsDigit(text[pos])) {
            ++pos;
        }
        return text.substr(start, pos - start);
    };
    bool negative = false;
    if (pos < size && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    const std::string_view integerDigits = digitsFrom(pos);
    if (integerDigits.empty() && form == DecimalForm::Literal) {
        return std::nullopt;
    }
    std::string_view fractionDigits;
    if (pos < size && text[pos] == decimalSeparator) {
        ++pos;
        fractionDigits = digitsFrom(pos);
        if (fractionDigits.empty() && form == DecimalForm::Literal) {
            return std::nullopt;
        }
    }
    if (integerDigits.empty() && fractionDigits.empty()) {
        return std::nullopt;
    }
    bool exponentNegative = false;
    std::string_view exponentDigits;
    if (pos < size && (text[pos] == 'E' || text[pos] == 'e')) {
        ++pos;
        if (pos < size && (text[pos] == '+' || text[pos] == '-')) {
            exponentNegative = text[pos] == '-';
            ++pos;
        }
        exponentDigits = digitsFrom(pos);
        if (exponentDigits.empty()) {
            return std::nullopt;
        }
    }
    if (pos != size) {
        return std::nullopt;
    }
    return DecimalValue(negative, integerDigits, fractionDigits, exponentNegative, exponentDigits);
}

double ParseReal(std::string_view text, char decimalSeparator)
{
    const std::size_t first = text.find_first_not_of(' ');
    const std::string_view number =
        first == std::string_view::npos ? std::string_view() : text.substr(first, text.find_last_not_of(' ') + 1 - first);
    const std::optional<double> value = ScanDecimal(number, decimalSeparator, DecimalForm::Entry);
    if (!value) {
        throw ConversionError::InvalidFloat(std::string(text));
    }
    return *value;
}
