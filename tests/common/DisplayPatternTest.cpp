/*
 * Checks how numbers become text: by a display pattern, in a general form of up to 15 digits, and
 * as the bare rounded digits and exponent. Expected texts are tabulated with a point, and the
 * tables for pattern and general form run once with a point and once with a comma. The last test
 * closes the circle by reading shown values back with ParseReal. Its random values come from a
 * fixed seed, and no test depends on another.
 */
#include "common/DisplayPattern.h"

#include "ExactDouble.h"
#include "common/NumberLine.h"
#include "common/RealText.h"

#include <algorithm>
#include <cfloat>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Expected texts are written with '.'; each case is checked under both
// separators the program meets.
std::string WithSeparator(std::string text, char separator)
{
    std::replace(text.begin(), text.end(), '.', separator);
    return text;
}

struct PatternCase {
    const char* Pattern;
    double Value;
    const char* Shown;
};

TEST(FormatPattern, ShowsEveryPatternOfTheWindowsAndThePrintout)
{
    // Halves are judged on the decimal number, not on the stored double. 2.675 is stored slightly
    // below that value, yet has to show 2.68; rounding the binary value directly would give 2.67.
    // The same goes for 1.005 and 246.155.
    const PatternCase cases[] = {
        // Positions, spacings and angles.
        {"##0.00", 246.155, "246.16"},
        {"##0.00", -0.5, "-0.50"},
        {"##0.00", 0.0, "0.00"},
        {"##0.00", -0.001, "0.00"},
        {"##0.00", -0.005, "-0.01"},
        {"##0.00", 0.125, "0.13"},
        {"##0.00", 2.675, "2.68"},
        {"##0.00", 1.005, "1.01"},
        {"##0.00", 359.999, "360.00"},
        {"##0.00", -17.36, "-17.36"},
        {"##0.00", -17.355, "-17.36"},
        {"##0.00", 1e6, "1000000.00"},
        {"##0.00", 1e20, "100000000000000000000.00"},
        {"##0.00", std::numeric_limits<double>::denorm_min(), "0.00"},
        // Semi-diameter.
        {"00.000", 9.5, "09.500"},
        {"00.000", 16.7775, "16.778"},
        {"00.000", 15.51249, "15.512"},
        {"00.000", 0.0, "00.000"},
        {"00.000", -0.25, "-00.250"},
        {"00.000", 100.25, "100.250"},
        // Distances.
        {"######", 402459.83, "402460"},
        {"######", 356400.5, "356401"},
        {"######", 0.4, ""},
        {"######", -0.4, ""},
        {"######", 0.5, "1"},
        {"######", -0.5, "-1"},
        {"######", 0.0, ""},
        // Station entries and panels.
        {"###0.0000", 48.13756, "48.1376"},
        {"###0.0000", -10.5, "-10.5000"},
        {"###0.0000", 0.0, "0.0000"},
        {"###0.0000", 0.00005, "0.0001"},
        {"##0.000", 48.1375, "48.138"},
        {"##0.000", -10.5, "-10.500"},
        {"##0.000", 0.0, "0.000"},
        {"##0.000", -0.0004, "0.000"},
        // Link budget entries and results.
        {"##0.0", 251.5, "251.5"},
        {"##0.0", 170.0, "170.0"},
        {"##0.0", 22.1, "22.1"},
        {"##0.0", 0.2, "0.2"},
        {"##0.0", 0.25, "0.3"},
        {"##0.0", 0.0, "0.0"},
        {"##0.0", -0.04, "0.0"},
        {"#####", 200.0, "200"},
        {"#####", 2500.7, "2501"},
        {"#####", 0.4, ""},
        {"#####", 0.0, ""},
        {"#####", 123456789.0, "123456789"},
        // Printed station band.
        {"###0.00", 48.1375, "48.14"},
        {"###0.00", -10.5, "-10.50"},
        {"###0.00", 1234.575, "1234.58"},
        // Forms the program does not use but that the rules cover.
        {"#.##", 0.5, ".5"},
        {"0.0#", 1.5, "1.5"},
        {"0.0#", 1.25, "1.25"},
        {"0.0#", 2.0, "2.0"},
        {"0", 7.5, "8"},
    };
    for (char separator : {'.', ','}) {
        for (const PatternCase& c : cases) {
            SCOPED_TRACE(std::string(c.Pattern) + " of " + AllDigits(c.Value) + " with '" + separator + "'");
            EXPECT_EQ(FormatPattern(c.Pattern, c.Value, separator), WithSeparator(c.Shown, separator));
        }
    }
}

// The pattern has no say here: no padding, no separator, and a sign only for negative infinity.
TEST(FormatPattern, NonFiniteValuesShowAsWords)
{
    EXPECT_EQ(FormatPattern("##0.00", std::numeric_limits<double>::quiet_NaN(), ','), "NAN");
    EXPECT_EQ(FormatPattern("######", std::numeric_limits<double>::infinity(), ','), "INF");
    EXPECT_EQ(FormatPattern("00.000", -std::numeric_limits<double>::infinity(), ','), "-INF");
}

// One run of # and 0 with at most one point is the accepted form. Patterns without any digit
// place, with grouping, a second point, sections or an exponent are refused. The value is an
// ordinary 1.0, so only the pattern can cause the exception.
TEST(FormatPattern, RejectsPatternsOfAnotherForm)
{
    for (const char* pattern : {"", ".", "#,##0.00", "0.0.0", "##0.00;-##0.00", "0.00E+00", "abc"}) {
        SCOPED_TRACE(pattern);
        EXPECT_THROW(FormatPattern(pattern, 1.0, ','), std::invalid_argument);
    }
}

// Digits holds the significant digits without a point, and Exponent is the power of ten of the
// first one: 13 with -1 means 1.3E-1, that is 0.13.
struct DigitsCase {
    const char* Name;
    double Value;
    int Significant;
    bool Negative;
    const char* Digits;
    int Exponent;
};

// Here the exact value of the double is rounded, at the number of digits asked for. 0.125 is exact
// in binary, so two digits are a true half and give 13. 246.155 is stored just below, but 15
// digits bring it back to 246155. A carry moves the exponent: 9.96 at two digits becomes 10, kept
// as digit 1 with exponent 1. Negative zero loses its sign.
TEST(RoundedDecimal, RoundsTheExactExpansionHalfAwayFromZero)
{
    const DigitsCase cases[] = {
        {"zero", 0.0, 15, false, "0", 0},
        {"negative zero", -0.0, 15, false, "0", 0},
        {"exact half", 0.125, 2, false, "13", -1},
        {"negative exact half", -0.125, 2, true, "13", -1},
        {"double just below the decimal", 246.155, 15, false, "246155", 2},
        {"digits beyond the shortest form", 0.1, 20, false, "10000000000000000555", -1},
        {"carry into a new digit", 9.96, 2, false, "1", 1},
        {"carry in a denormal", 1e-320, 3, false, "1", -320},
        {"largest double in full", DBL_MAX, 17, false, "17976931348623157", 308},
        {"a digit of a negative value", -0.0049999, 1, true, "5", -3},
        {"trailing zeros dropped", 1500.0, 15, false, "15", 3},
    };
    for (const DigitsCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const DecimalDigits d = RoundedDecimal(c.Value, c.Significant);
        EXPECT_EQ(d.Negative, c.Negative);
        EXPECT_EQ(d.Digits, c.Digits);
        EXPECT_EQ(d.Exponent, c.Exponent);
    }
}

struct GeneralCase {
    double Value;
    const char* Shown;
};

TEST(FormatGeneral, ShowsUpTo15DigitsWithoutTrailingZeros)
{
    const GeneralCase cases[] = {
        {48.1375, "48.1375"},
        {-10.0, "-10"},
        {0.5, "0.5"},
        {0.0, "0"},
        {-0.0, "0"},
        {99.0, "99"},
        {50.5, "50.5"},
        {-179.99999, "-179.99999"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3.0, "0.333333333333333"},
        {2.0 / 3.0, "0.666666666666667"},
        {48.13756, "48.13756"},
        {0.0001, "0.0001"},
        {0.00001, "0.00001"},
        {0.000001, "1E-6"},
        {-2e-7, "-2E-7"},
        {123456789012345.0, "123456789012345"},
        {1234567890123456.0, "1.23456789012346E15"},
        {999999999999999.5, "1E15"},
        {1.5e20, "1.5E20"},
        {DBL_MAX, "1.79769313486232E308"},
        {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (char separator : {'.', ','}) {
        for (const GeneralCase& c : cases) {
            SCOPED_TRACE(AllDigits(c.Value) + " with '" + separator + "'");
            EXPECT_EQ(FormatGeneral(c.Value, separator), WithSeparator(c.Shown, separator));
        }
    }
}

// A station value shown in an entry and read back must be the value to 15
// digits, which is also what the station file keeps.
TEST(FormatGeneral, ReadsBackAsTheValueTo15Digits)
{
    // The fixed seed makes a failure repeat on the next run.
    std::mt19937_64 random(36526);
    std::uniform_real_distribution<double> degrees(-180.0, 180.0);
    // DBL_MAX is the hard one: its 15 digits, 1.79769313486232E308, lie above the largest double.
    // Reading them back must still not give infinity, which would show as INF and fail the checks
    // below.
    std::vector<double> values = {48.13756, -10.5, 1.0 / 3.0, 1e-300, -7e300, DBL_MAX};
    for (int i = 0; i < 500; ++i) {
        values.push_back(degrees(random));
        // Random bits taken as a double reach all magnitudes, far beyond the range of degrees.
        // They can also form NaN or infinity, which show as words and are left out.
        const double any = std::bit_cast<double>(random());
        if (std::isfinite(any)) {
            values.push_back(any);
        }
    }
    for (char separator : {'.', ','}) {
        for (double value : values) {
            SCOPED_TRACE(AllDigits(value));
            const std::string shown = FormatGeneral(value, separator);
            const double back = ParseReal(shown, separator);
            // The doubles themselves may differ, since 15 digits do not always single one out: 1.0
            // / 3.0 is shown as 0.333333333333333 and reads back slightly smaller. So the number
            // lines are compared.
            EXPECT_EQ(FormatNumberLine(back), FormatNumberLine(value)) << shown;
            // Showing the value read back has to give the same text, so repeated showing and
            // reading does not make an entry drift.
            EXPECT_EQ(FormatGeneral(back, separator), shown);
        }
    }
}

} // namespace
