#pragma once

#include <string>
#include <string_view>

// A finite value as significant decimal digits: the value is
// (Negative ? -1 : 1) * D.DDD... * 10^Exponent, where Digits holds D D D ...
// without leading or trailing zeros. Zero is Digits "0", Exponent 0, and never
// negative.
struct DecimalDigits {
    bool Negative = false;
    std::string Digits = "0";
    int Exponent = 0;
};

// The value's exact decimal expansion (every double has a finite one) rounded
// to at most `significant` digits, a half rounded away from zero: 0.125 to two
// digits is 0.13, and 246.155, whose nearest double lies a little off the
// half, is 246.155 to fifteen. `significant` must be at least 1; the value
// must be finite.
DecimalDigits RoundedDecimal(double value, int significant);

// Formats a value through a display pattern such as "##0.00": '0' a digit
// always shown, '#' a digit shown only when significant, '.' the place of the
// decimal separator; no grouping. The value is first taken to 15 significant
// decimal digits, then rounded half away from zero at the last digit shown
// (246.155 in "##0.00" is "246.16"). Negatives get a leading '-', unless they
// round to zero. A pattern without any '0' shows a value that rounds to zero
// as an empty text. NaN and infinities show as "NAN", "INF" and "-INF".
// A pattern of another form (other characters, two points, no digit place)
// is a programming error and raises std::invalid_argument.
std::string FormatPattern(std::string_view pattern, double value, char decimalSeparator);

// The general number form: up to 15 significant digits, no trailing zeros,
// decimalSeparator in place of '.'. A plain decimal for magnitudes from
// 0.00001 up to below 1E15 (48.1375, -10, 0.5, 0.0001); outside that the
// exponent form, which the entries read back as well: 1.5E20, -2E-7.
// NaN and infinities show as "NAN", "INF" and "-INF".
std::string FormatGeneral(double value, char decimalSeparator);
