#pragma once

#include <string>
#include <string_view>

// Formats a value through a display pattern such as "##0.00": '0' a digit
// always shown, '#' a digit shown only when significant, '.' the place of the
// decimal separator; no grouping. The value is first taken to 15 significant
// decimal digits, then rounded half away from zero at the last digit shown
// (246.155 in "##0.00" is "246.16"). Negatives get a leading '-', unless they
// round to zero. A pattern without any '0' shows a value that rounds to zero
// as an empty text.
std::string FormatPattern(std::string_view pattern, double value, char decimalSeparator);

// The general number form: up to 15 significant digits, no trailing zeros, a
// plain decimal (no exponent) for the values a user meets, e.g. 48.1375,
// -10, 0.5 (with decimalSeparator in place of '.').
std::string FormatGeneral(double value, char decimalSeparator);
