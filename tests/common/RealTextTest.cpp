/*
 * Checks the conversion of decimal text to the nearest double at three levels. DecimalValue takes
 * a number already split into signs and digit strings, ScanDecimal reads a whole text under one of
 * two forms and returns an empty optional when it refuses, and ParseReal also allows blanks around
 * the number and throws a ConversionError. The calls share no state, so the rows of each table can
 * stand in any order.
 */
#include "common/RealText.h"

#include "ExactDouble.h"
#include "common/Errors.h"

#include <cfloat>
#include <limits>
#include <optional>
#include <utility>
#include <string>

#include <gtest/gtest.h>

namespace {

struct ValidCase {
    const char* Name;
    std::string Text;
    char Separator;
    double Value;
};

// Digits on one side of the separator are enough, so "5,e1" is 5 times 10 and gives 50.
TEST(ParseReal, ConvertsTheAcceptedForms)
{
    // Long inputs must be weighed as a whole. In "0.", 500 zeros and "1e501", the digit 1 stands
    // at place 501 and the exponent brings it back to 1.0, though 1e501 alone would overflow.
    // Above 2^53 doubles lie 2 apart, so 9007199254740993 is a tie that goes to the even neighbour
    // ending in 992, while a single 1 after a thousand zeros must turn it to 994.
    const ValidCase cases[] = {
        {"decimal comma", "50,5", ',', 50.5},
        {"band path loss", "251,5", ',', 251.5},
        {"decimal point", "48.1375", '.', 48.1375},
        {"blanks, sign and exponent", "  -1,5e3  ", ',', -1500.0},
        {"plus sign", "+7", ',', 7.0},
        {"capital exponent with sign", "1E-2", '.', 0.01},
        {"separator without fraction digits", "5,", ',', 5.0},
        {"separator without integer digits", ",5", ',', 0.5},
        {"exponent after a bare separator", "5,e1", ',', 50.0},
        {"zero", "0", ',', 0.0},
        {"negative zero", "-0", ',', -0.0},
        {"nearest double of 0.1", "0,1", ',', 0.1},
        {"largest double", "1.7976931348623157e308", '.', DBL_MAX},
        {"just below the overflow half rounds to the largest", "1.7976931348623158e308", '.', DBL_MAX},
        {"largest double to 15 digits", "-1,79769313486232E308", ',', -DBL_MAX},
        {"smallest denormal", "4.9406564584124654e-324", '.', std::numeric_limits<double>::denorm_min()},
        {"too small for a double", "1e-400", '.', 0.0},
        {"negative too small", "-1e-99999999999999999999", '.', -0.0},
        {"huge exponent on zero", "0e99999999999999999999", '.', 0.0},
        {"many leading zeros", "0." + std::string(500, '0') + "1e501", '.', 1.0},
        {"many trailing zeros", "1" + std::string(400, '0') + "e-400", '.', 1.0},
        {"tie between doubles goes to even", "9007199254740993", '.', 9007199254740992.0},
        {"a far digit breaks the tie", "9007199254740993." + std::string(1000, '0') + "1", '.', 9007199254740994.0},
    };
    for (const ValidCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_TRUE(SameDouble(ParseReal(c.Text, c.Separator), c.Value));
    }
}

struct InvalidCase {
    const char* Name;
    std::string Text;
    char Separator;
};

// The message names the complete text as passed in, blanks included, and not just the part that
// failed.
TEST(ParseReal, RejectsOtherTextsNamingThem)
{
    // The text with the NUL is given its length of 3, as a string built from the bare literal
    // would stop at the NUL and hold the valid number 1. Its literal is split so that the 5 does
    // not become part of the octal escape.
    const InvalidCase cases[] = {
        {"empty", "", ','},
        {"blanks only", "   ", ','},
        {"letters", "abc", ','},
        {"point under a comma locale", "1.5", ','},
        {"comma under a point locale", "1,5", '.'},
        {"lone minus", "-", ','},
        {"lone plus", "+", ','},
        {"lone separator", ",", ','},
        {"exponent without digits", "1e", ','},
        {"exponent sign without digits", "1e+", ','},
        {"blank inside", "1 5", ','},
        {"two separators", "1,5,6", ','},
        {"two signs", "--1", ','},
        {"hexadecimal", "0x10", '.'},
        {"beyond the largest double", "1e400", '.'},
        {"negative beyond the largest double", "-1.8e308", '.'},
        {"just beyond the largest to 15 digits", "1.797693134862321e308", '.'},
        {"huge exponent", "1e99999999999999999999", '.'},
        {"infinity by name", "inf", '.'},
        {"not a number by name", "nan", '.'},
        {"trailing text", "1,5 x", ','},
        {"tab is not a blank", "\t1", ','},
        {"grouping", "1.000,5", ','},
        {"embedded NUL", std::string("1\0" "5", 3), ','},
    };
    for (const InvalidCase& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            const double value = ParseReal(c.Text, c.Separator);
            ADD_FAILURE() << "accepted as " << AllDigits(value);
        } catch (const ConversionError& e) {
            EXPECT_STREQ(e.what(), ConversionError::InvalidFloat(c.Text).what());
        }
    }
}

// The arguments are the minus flag, the integer digits, the fraction digits, the minus flag of the
// exponent and its digits: true, "1", "5", true, "1" means -1.5e-1, or -0.15. No digits at all
// count as zero here; ScanDecimal is what refuses a lone sign.
TEST(DecimalValue, ReportsOverflowAndKeepsTheSignOfZero)
{
    EXPECT_FALSE(DecimalValue(false, "2", "", false, "308").has_value());
    EXPECT_FALSE(DecimalValue(true, "2", "", false, "308").has_value());
    EXPECT_TRUE(SameDouble(DecimalValue(true, "", "", false, "").value(), -0.0));
    EXPECT_TRUE(SameDouble(DecimalValue(true, "1", "5", true, "1").value(), -0.15));
    // The smallest denormal is about 4.94e-324 and half of it about 2.47e-324, so 2e-324 rounds
    // down to zero and 3e-324 up to the denormal. Too small a value is thus no error, unlike too
    // large a one.
    EXPECT_TRUE(SameDouble(DecimalValue(false, "2", "", true, "324").value(), 0.0));
    EXPECT_TRUE(SameDouble(DecimalValue(false, "3", "", true, "324").value(),
                           std::numeric_limits<double>::denorm_min()));
}

// The two reading rules differ only in the digits around the separator; the
// rest (no blanks, a complete exponent, nothing after the number) is shared.
TEST(ScanDecimal, ReadsEachFormUnderItsRule)
{
    // Literal and Entry hold the value expected under the form of the same name; an empty one
    // means that the form refuses the text.
    struct Case {
        const char* Text;
        char Separator;
        std::optional<double> Literal;
        std::optional<double> Entry;
    };
    const std::optional<double> none;
    // An overflow such as 2e308 gives the same empty result as a malformed text, so a caller
    // cannot tell them apart.
    const Case cases[] = {
        {"1.5", '.', 1.5, 1.5},
        {"-1.5e3", '.', -1500.0, -1500.0},
        {"+2E-2", '.', 0.02, 0.02},
        {"251,5", ',', 251.5, 251.5},
        {".5", '.', none, 0.5},
        {"5.", '.', none, 5.0},
        {"-.5e1", '.', none, -5.0},
        {"5.e1", '.', none, 50.0},
        {".", '.', none, none},
        {"-", '.', none, none},
        {"", '.', none, none},
        {"e5", '.', none, none},
        {"1e", '.', none, none},
        {"1e+", '.', none, none},
        {"1,5", '.', none, none},
        {"1.5", ',', none, none},
        {" 1", '.', none, none},
        {"1 ", '.', none, none},
        {"1.5x", '.', none, none},
        {"1.2.3", '.', none, none},
        {"2e308", '.', none, none},
        {"1e-400", '.', 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        for (const auto& [form, expected] : {std::pair{DecimalForm::Literal, c.Literal},
                                             std::pair{DecimalForm::Entry, c.Entry}}) {
            SCOPED_TRACE(form == DecimalForm::Literal ? "literal" : "entry");
            const std::optional<double> value = ScanDecimal(c.Text, c.Separator, form);
            // This must be an ASSERT: it leaves the test on a mismatch, so the value is not
            // dereferenced below when it is empty. Once both agree, testing expected alone is
            // enough.
            ASSERT_EQ(value.has_value(), expected.has_value());
            if (expected) {
                EXPECT_TRUE(SameDouble(*value, *expected));
            }
        }
    }
}

} // namespace
