#pragma once

#include <optional>
#include <string_view>

// Text to real as the entries take it: optional blanks, optional sign, digits
// with at most one decimalSeparator (at least one digit in all), optional
// exponent ('E' or 'e', optional sign, digits), optional blanks. Anything
// else, an empty text among them, or a value beyond the range of a double,
// raises ConversionError::InvalidFloat naming the text. A value too small for
// a double reads as zero; one up to the largest double rounded to 15 digits
// (1.79769313486232E308, as the general form shows it) reads as the largest.
double ParseReal(std::string_view text, char decimalSeparator);

// How much of a decimal number its digits may leave out.
enum class DecimalForm {
    Literal, ///< as the data files write it: digits first, and digits after a separator ("1", "1.5")
    Entry,   ///< as a person types it: also ".5" and "5.", as long as there is a digit
};

// The whole of text as [sign] digits [decimalSeparator digits]
// [('E' | 'e') [sign] digits], the digits around the separator as form
// allows; its value as DecimalValue gives it. Empty for any other text (no
// blanks are skipped) or a value beyond the range of a double.
std::optional<double> ScanDecimal(std::string_view text, char decimalSeparator, DecimalForm form);

// The double nearest to the decimal number made of the given parts (digits
// only, any of them may be empty; the caller has checked the form):
// sign, integer digits, fraction digits, exponent sign and exponent digits.
// Correctly rounded however many digits are given. Empty when the magnitude
// lies beyond the largest double, except that magnitudes up to the largest
// double rounded to 15 digits give the largest double, so that a value
// written to 15 digits always reads back; a magnitude below the smallest one
// gives a zero of the number's sign.
std::optional<double> DecimalValue(bool negative, std::string_view integerDigits,
                                   std::string_view fractionDigits, bool exponentNegative,
                                   std::string_view exponentDigits);
