#pragma once

#include <string>
#include <string_view>

// Numbers on the command line and in machine output.

// A decimal number as typed on the command line: optional sign, digits with
// at most one '.', optional exponent. '.' is the decimal point whatever the
// locale; a comma is refused with a hint. `what` names the option or field in
// the message of the UsageError raised for anything else (empty text, "inf",
// "nan", hexadecimal, trailing characters, a value beyond a double).
double ParseCliNumber(std::string_view what, std::string_view text);

// The shortest text that reads back to the same double, '.' as the decimal
// point, never the locale's: 0.1 -> "0.1", 380000 -> "380000", 1e-7 -> "1e-07".
// NaN and infinities, which no machine format here can carry, give "null".
std::string ShortestNumber(double value);

// Appends ShortestNumber(value) to out without a temporary string.
void AppendShortestNumber(std::string& out, double value);

// ShortestNumber with decimalSeparator in place of '.', for text meant for
// people.
std::string ShortestNumberLocal(double value, char decimalSeparator);

// Figures in text for people, rounded as the windows show them. CSV and JSON
// keep every digit (ShortestNumber).
inline constexpr int AngleDecimals = 2;        ///< degrees to 0.01
inline constexpr int CoordinateDecimals = 3;   ///< a station's latitude and longitude, as its panel shows them
inline constexpr int DistanceDecimals = 0;     ///< kilometres to 1
inline constexpr int DopplerDecimals = 0;      ///< hertz to 1
inline constexpr int DecibelDecimals = 2;      ///< decibels to 0.01
inline constexpr int SemiDiameterDecimals = 3; ///< arc minutes to 0.001
inline constexpr int RangeRateDecimals = 4;    ///< km/s to 0.1 m/s

// value rounded half away from zero to `decimals` places (0 to 9), with
// decimalSeparator in place of '.'; a value that rounds to zero has no sign.
std::string RoundedNumberLocal(double value, int decimals, char decimalSeparator);
