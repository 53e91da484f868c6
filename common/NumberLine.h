#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The data files' form of a real, one per line, lines ended by CR LF.
//
// Written as exactly 23 characters, whatever the locale: ' ' or '-', the first
// significant digit, '.', 14 more digits, 'E', the exponent's sign and four
// exponent digits; rounded to 15 significant digits of the value's exact
// decimal expansion, a half rounded away from zero.
// 251.5 -> " 2.51500000000000E+0002". NaN and infinities, which no number line
// can hold, are written right-aligned as "NAN", "+INF" and "-INF" so that
// reading them back reports them.
std::string FormatNumberLine(double value);

// Reads number lines (and the settings file's one text line) from the bytes
// of a file. The reader keeps its own copy of the bytes, so it may be built
// from a temporary.
class NumberLineReader {
public:
    explicit NumberLineReader(std::string_view bytes);

    // Skips codes up to 32; at the end of the bytes or a code 26 returns 0
    // without error. Otherwise takes a token of at most 64 characters with
    // codes above 32: optional sign, digits with an optional '.' and digits,
    // optional exponent. Then skips the rest of the line up to and including
    // the next CR and one LF directly after it (only CR ends a line). A token
    // of another form, a longer one, or one beyond the range of a double
    // raises InOutError::InvalidNumericInput naming the token; a value too
    // small for a double reads as zero, and the largest double as written
    // (1.79769313486232E+0308) reads back as the largest double.
    double ReadNumber();

    // Everything up to the next CR (empty at the end of the bytes), then the
    // CR and one LF directly after it. A code 26 ends the file here too.
    std::string ReadTextLine();

private:
    // The text up to the next CR, code 26 or the end; consumes it and the CR
    // with one LF directly after it.
    std::string_view TakeRestOfLine();

    std::string bytes_;
    std::size_t position_ = 0;
};
