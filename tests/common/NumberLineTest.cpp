/*
 * Checks how doubles become text lines of fixed width and how such lines are read back. The tables
 * of cases put the name of the current row into the trace, so a failure tells which row broke. A
 * NumberLineReader keeps its place in the bytes between calls, so each reading row gets a new
 * reader and lists its expected values in reading order. The last test joins both directions: it
 * writes many values into one text and reads them back in turn.
 */
#include "common/NumberLine.h"

#include "ExactDouble.h"
#include "common/Errors.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Line is the complete result without a line end: a blank or minus, one digit, the point, 14
// digits, E, the exponent's sign and four exponent digits, which makes 1+1+1+14+1+1+4 = 23
// characters.
struct WriteCase {
    const char* Name;
    double Value;
    const char* Line;
};

// The halves are exact: 1234567890123445 lies below 2^53, so the double holds it fully and its
// 16th digit is a 5 with nothing after it. Half to even would end in 344, so the expected 345
// tells the two rules apart.
TEST(FormatNumberLine, WritesTwentyThreeCharactersRoundedHalfUp)
{
    // Negative zero is expected with a blank in the sign place, so writing drops the sign of a
    // zero, although the reader keeps it for the token -0.
    const WriteCase cases[] = {
        {"251.5", 251.5, " 2.51500000000000E+0002"},
        {"0.125", 0.125, " 1.25000000000000E-0001"},
        {"-10.5", -10.5, "-1.05000000000000E+0001"},
        {"zero", 0.0, " 0.00000000000000E+0000"},
        {"negative zero is zero", -0.0, " 0.00000000000000E+0000"},
        {"22.1 of the settings file", 22.1, " 2.21000000000000E+0001"},
        {"0.1 beyond its nearest double", 0.1, " 1.00000000000000E-0001"},
        {"half at the 16th digit goes up, not to even", 1234567890123445.0, " 1.23456789012345E+0015"},
        {"negative half goes away from zero", -1234567890123445.0, "-1.23456789012345E+0015"},
        {"half after an even digit goes up too", 1000000000000005.0, " 1.00000000000001E+0015"},
        {"fractional half", 100000000000000.5, " 1.00000000000001E+0014"},
        {"a half that carries into the exponent", 8999999999999995.0, " 9.00000000000000E+0015"},
        {"nines that carry", 9.9999999999999996, " 1.00000000000000E+0001"},
        {"just below a half stays", 1234567890123444.0, " 1.23456789012344E+0015"},
        {"2.675 whose double lies below the half", 2.675, " 2.67500000000000E+0000"},
        {"three-digit exponent", 1e100, " 1.00000000000000E+0100"},
        {"largest double", DBL_MAX, " 1.79769313486232E+0308"},
        {"smallest normal", DBL_MIN, " 2.22507385850720E-0308"},
        {"smallest denormal", std::numeric_limits<double>::denorm_min(), " 4.94065645841247E-0324"},
        {"negative tiny", -1e-5, "-1.00000000000000E-0005"},
        {"latitude", 48.13756, " 4.81375600000000E+0001"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string line = FormatNumberLine(c.Value);
        EXPECT_EQ(line, c.Line);
        EXPECT_EQ(line.size(), 23u);
    }
}

// Only the width and the failing read are fixed here, so the text chosen for a NaN or an infinity
// may change as long as the reader refuses it.
TEST(FormatNumberLine, NonFiniteValuesKeepTheWidthAndDoNotReadBack)
{
    const double values[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    for (double value : values) {
        SCOPED_TRACE(AllDigits(value));
        const std::string line = FormatNumberLine(value);
        EXPECT_EQ(line.size(), 23u);
        // FormatNumberLine returns no line end, so CR and LF are added to make a complete line.
        NumberLineReader reader(line + "\r\n");
        EXPECT_THROW(reader.ReadNumber(), InOutError);
    }
}

struct ReadCase {
    const char* Name;
    std::string Bytes;
    std::vector<double> Values; ///< read one after the other, exactly
};

// A read skips blanks and blank lines, takes one token and drops the rest of its line up to CR and
// one following LF. In "1.5\n2.5\n3.5\n" the first LF ends the token but not the line, so
// everything after 1.5 is dropped and the next reads give 0.0.
TEST(NumberLineReader, ReadsValuesByTheLineRules)
{
    const std::string sixtyFour = "1" + std::string(63, '0');
    // The literal after \x1A is split because a hexadecimal escape takes in all hex digits that
    // follow, so the 2 of 2.5 would join it. The written form of DBL_MAX, 1.79769313486232E+0308,
    // is rounded up beyond the largest double and must still read as DBL_MAX, or the writer's own
    // output would be refused.
    const ReadCase cases[] = {
        {"written form, then a missing line",
         " 2.51500000000000E+0002\r\n 1.25000000000000E-0001\r\n-1.05000000000000E+0001\r\n",
         {251.5, 0.125, -10.5, 0.0}},
        {"indented numbers", "   48.1375\r\n\t\t-10\r\n \t 0.5\r\n", {48.1375, -10.0, 0.5}},
        {"text after a blank", "48.1375 north, home\r\n-10.5\twest\r\n", {48.1375, -10.5, 0.0}},
        {"exponent and plain forms", "4.81375E1\r\n4.81375e+1\r\n481375E-4\r\n48.1375\r\n",
         {48.1375, 48.1375, 48.1375, 48.1375}},
        {"explicit plus sign and negative zero", "+5\r\n-0\r\n", {5.0, -0.0}},
        {"code 26 ends the file", "1.5\r\n\x1A" "2.5\r\n", {1.5, 0.0, 0.0}},
        {"code 26 right after a token", "1.5\x1A\r\n2.5\r\n", {1.5, 0.0, 0.0}},
        {"code 26 inside the rest of a line", "1.5 comment\x1A more\r\n2.5\r\n", {1.5, 0.0}},
        {"LF alone ends no line", "1.5\n2.5\n3.5\n", {1.5, 0.0, 0.0}},
        {"LF alone hides a bad second line", "1\n1,5\n", {1.0, 0.0}},
        {"CR alone ends a line", "1.5\r2.5\r3.5", {1.5, 2.5, 3.5}},
        {"blank lines between values are skipped", "1\r\n\r\n\r\n  \r\n2\r\n", {1.0, 2.0}},
        {"only one LF after the CR is taken", "1\r\n\n2\r\n", {1.0, 2.0}},
        {"empty file", "", {0.0, 0.0, 0.0, 0.0}},
        {"blanks only", " \t\r\n  ", {0.0, 0.0}},
        {"two lines for four values", "48.1375\r\n-10\r\n", {48.1375, -10.0, 0.0, 0.0}},
        {"largest double", "1.7976931348623157E308\r\n", {DBL_MAX}},
        {"largest doubles as written", " 1.79769313486232E+0308\r\n-1.79769313486232E+0308\r\n", {DBL_MAX, -DBL_MAX}},
        {"smallest denormal", "4.9406564584124654E-324\r\n", {std::numeric_limits<double>::denorm_min()}},
        {"too small for a double reads as zero", "1E-400\r\n-1e-99999\r\n", {0.0, -0.0}},
        {"a token of exactly 64 characters", sixtyFour + "\r\n", {1e63}},
        {"a huge exponent of zero", "0E99999999999999999999\r\n", {0.0}},
        {"leading and trailing zeros", "000012.50\r\n", {12.5}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.Name);
        NumberLineReader reader(c.Bytes);
        for (std::size_t i = 0; i < c.Values.size(); ++i) {
            SCOPED_TRACE("value " + std::to_string(i + 1));
            // Reads past the last line or past code 26 return 0.0 and do not throw, which is why
            // many rows list trailing zeros.
            EXPECT_TRUE(SameDouble(reader.ReadNumber(), c.Values[i]));
        }
    }
}

// NamedToken is the token as the message shows it, without the blanks before it or the rest of the
// line.
struct BadCase {
    const char* Name;
    std::string Bytes;
    std::vector<double> ValuesBefore; ///< read without error first
    std::string NamedToken;
};

TEST(NumberLineReader, RejectsTokensOfAnotherFormNamingThem)
{
    // One character over the accepted length. The value, 1e64, would fit a double easily, so the
    // length alone causes the refusal, and the message shows the first 64 characters followed by
    // three points.
    const std::string sixtyFive = "1" + std::string(64, '0');
    const BadCase cases[] = {
        {"decimal comma", "1,5\r\n", {}, "1,5"},
        {"letters", "abc\r\n", {}, "abc"},
        {"no digits before the point", ".5\r\n", {}, ".5"},
        {"no digits after the point", "5.\r\n", {}, "5."},
        {"exponent without digits", "1e\r\n", {}, "1e"},
        {"exponent sign without digits", "1E+\r\n", {}, "1E+"},
        {"two signs", "--1\r\n", {}, "--1"},
        {"two points", "1.2.3\r\n", {}, "1.2.3"},
        {"hexadecimal", "0x10\r\n", {}, "0x10"},
        {"infinity by name", "inf\r\n", {}, "inf"},
        {"trailing letter", "1.5e3x\r\n", {}, "1.5e3x"},
        {"lone sign", "-\r\n", {}, "-"},
        {"beyond the largest double", "1E400\r\n", {}, "1E400"},
        {"negative beyond the largest double", "-1.8e308\r\n", {}, "-1.8e308"},
        {"just beyond the largest written to 15 digits", "1.797693134862321E308\r\n", {}, "1.797693134862321E308"},
        {"huge exponent", "1e99999999999999999999\r\n", {}, "1e99999999999999999999"},
        {"the written form of an infinity", "                   +INF\r\n", {}, "+INF"},
        {"a bad value after good ones", "48.1375\r\n-10\r\n1,5\r\n3\r\n", {48.1375, -10.0}, "1,5"},
        {"over-long token", sixtyFive + "\r\n", {}, sixtyFive.substr(0, 64) + "..."},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.Name);
        NumberLineReader reader(c.Bytes);
        // These reads bring the reader to the bad token. They also show that an error is raised
        // only when its token is reached: 48.1375 and -10 are delivered before 1,5 throws.
        for (double expected : c.ValuesBefore) {
            EXPECT_TRUE(SameDouble(reader.ReadNumber(), expected));
        }
        try {
            reader.ReadNumber();
            ADD_FAILURE() << "no error";
        } catch (const InOutError& e) {
            // The expected text comes from the same factory function, so this pins the kind of
            // error and the token but leaves the wording free to change.
            EXPECT_STREQ(e.what(), InOutError::InvalidNumericInput(c.NamedToken).what());
        }
    }
}

// Unlike a number, a text line keeps its blanks and any LF inside it; it ends at a CR, at code 26
// or at the end of the bytes.
TEST(NumberLineReader, ReadsTheBandLineUpToItsCarriageReturn)
{
    struct TextCase {
        const char* Name;
        std::string Bytes;
        std::vector<std::string> Texts;
        // Read after the texts, this shows where ReadTextLine left the reader: a CR or LF wrongly
        // kept or dropped would shift what follows.
        double NumberAfter;
    };
    // In "a\r\n\nb\r\n4\r\n" the CR and the first LF close the text a, the second LF opens the
    // next text, "\nb", and the number read is 4.
    const TextCase cases[] = {
        {"band and a number", "144 MHz\r\n 2.51500000000000E+0002\r\n", {"144 MHz"}, 251.5},
        {"blanks kept", "  10 GHz \r\n1\r\n", {"  10 GHz "}, 1.0},
        {"empty band line", "\r\n2\r\n", {""}, 2.0},
        {"CR without LF", "a\rb\r\n3\r\n", {"a", "b"}, 3.0},
        {"one LF after the CR is taken, a second is text", "a\r\n\nb\r\n4\r\n", {"a", "\nb"}, 4.0},
        {"LF is part of the text", "144 MHz\n1\n", {"144 MHz\n1\n", ""}, 0.0},
        {"end of the bytes", "", {"", ""}, 0.0},
        {"code 26 ends the file", "432\x1A MHz\r\n5\r\n", {"432", ""}, 0.0},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.Name);
        NumberLineReader reader(c.Bytes);
        for (const std::string& text : c.Texts) {
            EXPECT_EQ(reader.ReadTextLine(), text);
        }
        EXPECT_TRUE(SameDouble(reader.ReadNumber(), c.NumberAfter));
    }
}

// The value rounded to 15 significant digits, by the C library in the "C"
// locale. It rounds exact halves to even, so it serves only for values whose
// expansion does not end in such a half, as for random bit patterns.
double RoundedByLibrary(double value)
{
    // Ample room: the longest finite result, such as -1.79769313486232e+308, has 22 characters and
    // the closing NUL.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.14e", value);
    return std::strtod(buffer, nullptr);
}

TEST(NumberLine, WrittenAndReadBackEqualsTheValueTo15Digits)
{
    // The fixed seed gives the same values in every run, so a failure can be repeated.
    std::mt19937_64 random(20240229);
    std::string file;
    std::vector<double> values = {251.5, -10.5, 0.125, 48.13756, 1.0 / 3.0, 2.0 / 3.0, 1e-300, -7e300};
    for (int i = 0; i < 2000; ++i) {
        // Random bit patterns spread over all exponents and both signs, which a uniform range of
        // values would not. About one in 2048 is an infinity or a NaN; these are left out because
        // their lines do not read back.
        double value = std::bit_cast<double>(random());
        if (std::isfinite(value)) {
            values.push_back(value);
        }
    }
    for (double value : values) {
        file += FormatNumberLine(value) + "\r\n";
    }
    // One reader serves the whole text, so a line read too far or too short would also upset the
    // values after it.
    NumberLineReader reader(file);
    for (double value : values) {
        SCOPED_TRACE(AllDigits(value));
        const double back = reader.ReadNumber();
        // Fifteen digits do not restore every double: 1/3 is written as 3.33333333333333E-0001 and
        // comes back as a slightly smaller value. The comparison is therefore with the rounded
        // value, not the original.
        EXPECT_TRUE(SameDouble(back, RoundedByLibrary(value)));
        // Writing the rounded value again gives the same line.
        EXPECT_EQ(FormatNumberLine(back), FormatNumberLine(value));
    }
    // One more read proves that no token is left after the last value.
    EXPECT_TRUE(SameDouble(reader.ReadNumber(), 0.0));
}

} // namespace
