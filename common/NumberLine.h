#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The data files' form of a real, one per line, lines ended by CR LF.
//
// Written as exactly 23 characters, whatever the locale: ' ' or '-', the first
// significant digit, '.', 14 more digits, 'E', the exponent's sign and four
// exponent digits; rounded to 15 significant digits of the value's exact
// decimal expansion, a half rounded up. 251.5 -> " 2.51500000000000E+0002".
std::string FormatNumberLine(double value);

// Reads number lines (and the settings file's one text line) from the bytes
// of a file.
class NumberLineReader {
public:
    explicit NumberLineReader(std::string_view bytes);

    // Skips codes up to 32; at the end of the bytes or a code 26 returns 0
    // without error. Otherwise takes a token of at most 64 characters with
    // codes above 32: optional sign, digits with an optional '.' and digits,
    // optional exponent. Then skips the rest of the line up to and including
    // the next CR and one LF directly after it. A token of another form, or
    // one beyond the range of a double, raises InOutError::InvalidNumericInput.
    double ReadNumber();

    // Everything up to the next CR (empty at the end of the bytes), then the
    // CR and one LF directly after it.
    std::string ReadTextLine();

private:
    std::string_view bytes_;
    std::size_t position_ = 0;
};
