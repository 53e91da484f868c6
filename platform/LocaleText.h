#pragma once

#include <QString>
#include <string_view>

// Texts under the user's regional settings (QLocale()): the decimal separator
// follows the locale; dates are dd.mm.yyyy and times hh:mm:ss everywhere.

// The locale's decimal separator ('.' where the locale's is not one character).
char LocaleDecimalSeparator();

// Text to real with the locale's separator; ConversionError naming the text.
double StrToFloat(const QString& text);

// A value through a display pattern ("##0.00", "######" ...), locale separator.
QString FormatFloat(std::string_view pattern, double value);

// The general number form with the locale's separator (station entries,
// print-window labels): 48.1375 -> "48,1375" under a comma locale.
QString FloatToStr(double value);

// "dd.mm.yyyy" to a day number; ConversionError naming the text.
double StrToDate(const QString& text);
// Day number to "dd.mm.yyyy".
QString DateToStr(double dayNumber);
// Day number to "dd.mmm.yyyy" with the locale's standalone abbreviated month
// name ("05.Mär.2024" under de_DE, "05.Mar.2024" under C).
QString DateToStrWithMonthName(double dayNumber);

// "hh:mm:ss" to a fraction of a day; ConversionError naming the text.
double StrToTime(const QString& text);
// Fraction of a day to "hh:mm:ss".
QString TimeToStr(double fractionOfDay);
