/*
 * Writes reals as fixed-width lines and reads them back from a file's bytes. The reader moves one
 * position forward only, and both read methods finish a line through TakeRestOfLine, so the calls
 * must follow the order of the lines in the file. A code 26 is never stepped over: once it is
 * reached, each further read gives 0 or an empty text.
 */
#include "common/NumberLine.h"

#include "common/DisplayPattern.h"
#include "common/Errors.h"
#include "common/RealText.h"

#include <cmath>
#include <cstdlib>
#include <optional>

namespace {

// Sign, digit, point, 14 digits, 'E', exponent sign and 4 exponent digits.
constexpr std::size_t LineWidth = 23;
constexpr std::size_t SignificantDigits = 15;
constexpr std::size_t MaxTokenLength = 64;
constexpr unsigned char EndOfFileMark = 26;
constexpr unsigned char LastBlankCode = 32;

// Right-aligned to the line width, so the file keeps its shape; reading it
// back reports the token as invalid numeric input.
std::string NonFiniteLine(double value)
{
    const std::string text = std::isnan(value) ? "NAN" : (value < 0 ? "-INF" : "+INF");
    return std::string(LineWidth - text.size(), ' ') + text;
}

} // namespace

std::string FormatNumberLine(double value)
{
    if (!std::isfinite(value)) {
        return NonFiniteLine(value);
    }
    const DecimalDigits d = RoundedDecimal(value, static_cast<int>(SignificantDigits));
    std::string digits = d.Digits;
    // RoundedDecimal drops trailing zeros, so "2515" is filled up again to 15 digits.
    digits.resize(SignificantDigits, '0');

    std::string line;
    line.reserve(LineWidth);
    line.push_back(d.Negative ? '-' : ' ');
    line.push_back(digits[0]);
    line.push_back('.');
    line.append(digits, 1);
    line.push_back('E');
    line.push_back(d.Exponent < 0 ? '-' : '+');
    const std::string exponent = std::to_string(std::abs(d.Exponent));
    // A double's decimal exponent has at most three digits, so this count cannot wrap below zero;
    // 2 becomes "0002".
    line.append(4 - exponent.size(), '0');
    line += exponent;
    return line;
}

NumberLineReader::NumberLineReader(std::string_view bytes) : bytes_(bytes) {}

double NumberLineReader::ReadNumber()
{
    while (position_ < bytes_.size()) {
        const auto c = static_cast<unsigned char>(bytes_[position_]);
        if (c == EndOfFileMark) {
            return 0;
        }
        if (c > LastBlankCode) {
            break;
        }
        // CR and LF are skipped here too, so empty lines before a number do not count.
        ++position_;
    }
    if (position_ >= bytes_.size()) {
        return 0;
    }
    const std::size_t start = position_;
    while (position_ < bytes_.size() && static_cast<unsigned char>(bytes_[position_]) > LastBlankCode) {
        ++position_;
    }
    const std::string_view token = std::string_view(bytes_).substr(start, position_ - start);
    // Done before the token is checked, so after an exception the reader already stands on the
    // next line. The token stays valid because bytes_ is not changed.
    TakeRestOfLine();

    if (token.size() > MaxTokenLength) {
        throw InOutError::InvalidNumericInput(std::string(token.substr(0, MaxTokenLength)) + "...");
    }
    const std::optional<double> value = ScanDecimal(token, '.', DecimalForm::Literal);
    if (!value) {
        throw InOutError::InvalidNumericInput(std::string(token));
    }
    return *value;
}

std::string NumberLineReader::ReadTextLine() { return std::string(TakeRestOfLine()); }

std::string_view NumberLineReader::TakeRestOfLine()
{
    const std::size_t start = position_;
    // A lone LF does not stop this: after the 1 in "1\n2\r", the 2 is passed over as the rest of
    // the line.
    while (position_ < bytes_.size() && bytes_[position_] != '\r' &&
           static_cast<unsigned char>(bytes_[position_]) != EndOfFileMark) {
        ++position_;
    }
    const std::string_view text = std::string_view(bytes_).substr(start, position_ - start);
    if (position_ < bytes_.size() && bytes_[position_] == '\r') {
        ++position_;
        if (position_ < bytes_.size() && bytes_[position_] == '\n') {
            ++position_;
        }
    }
    return text;
}
