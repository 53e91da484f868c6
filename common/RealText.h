#pragma once

#include <string_view>

// Text to real as the entries take it: optional blanks, optional sign, digits
// with at most one decimalSeparator (at least one digit in all), optional
// exponent ('E' or 'e', optional sign, digits), optional blanks. Anything
// else, an empty text among them, or a value beyond the range of a double,
// raises ConversionError::InvalidFloat naming the text.
double ParseReal(std::string_view text, char decimalSeparator);
