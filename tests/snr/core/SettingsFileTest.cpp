/*
 * Checks the settings file in both directions: a budget turned into bytes, and bytes read back
 * into a budget. The format is a band line followed by nine number lines in the order of
 * LinkBudgetInputs, and that table also lets the helpers here walk the fields by index. Reads go
 * into a budget prefilled by Previous(), which shows whether a field was set, zeroed or left
 * alone. Problems come back as a list, and a final test covers the sentence shown for one of them.
 */
#include "snr/core/SettingsFile.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

std::string FileOf(const std::vector<std::string>& lines)
{
    std::string bytes;
    // The last line gets its CR LF too, so a file built here never ends in the middle of a line.
    for (const std::string& line : lines)
        bytes += line + "\r\n";
    return bytes;
}

const std::vector<std::string> DefaultLines = {
    "144 MHz",
    " 2.51500000000000E+0002",
    " 2.00000000000000E+0002",
    " 1.50000000000000E+0000",
    " 2.21000000000000E+0001",
    " 2.00000000000000E-0001",
    " 1.70000000000000E+0002",
    " 7.50000000000000E+0002",
    " 2.21000000000000E+0001",
    " 5.00000000000000E-0001",
};

std::array<double, 9> ValuesOf(const LinkBudget& budget)
{
    std::array<double, 9> values{};
    // Field is a pointer to member, so position i here means the same input as number line i of
    // the file and as the Input index of a problem.
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = budget.*LinkBudgetInputs[i].Field;
    return values;
}

// A budget whose every field differs from the defaults and from zero, so a
// field that was not touched by a read shows as this value.
LinkBudget Previous()
{
    LinkBudget budget;
    budget.BandName = "previous";
    // Field 0 gets -1, field 2 gets -3 and field 7 gets -8, so a kept value also tells which field
    // it came from.
    for (std::size_t i = 0; i < LinkBudgetInputs.size(); ++i)
        budget.*LinkBudgetInputs[i].Field = -1.0 - static_cast<double>(i);
    return budget;
}

TEST(SettingsFileTest, DefaultBudgetIsWrittenByteForByteAndReadsBack)
{
    const std::string bytes = SettingsFileBytes(DefaultLinkBudget());
    EXPECT_EQ(bytes.size(), 234u);
    EXPECT_EQ(bytes, FileOf(DefaultLines));

    LinkBudget read = Previous();
    EXPECT_TRUE(ReadSettings(bytes, read).empty());
    EXPECT_EQ(read.BandName, "144 MHz");
    const std::array<double, 9> expected = ValuesOf(DefaultLinkBudget());
    const std::array<double, 9> values = ValuesOf(read);
    for (std::size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(LinkBudgetInputs[i].Caption);
        // A tolerance of zero demands exact equality: the 15 significant digits written must
        // restore the default values without any rounding difference.
        EXPECT_NEAR(values[i], expected[i], 0.0);
    }
}

TEST(SettingsFileTest, ControlCharactersInTheBandTextBecomeBlanks)
{
    struct Case {
        const char* band;
        const char* line;
    };
    // Each control byte becomes one blank, so CR LF gives two and the length is kept. Left in, a
    // CR would end the band line early and 0x1A would end the whole file for the reader. Bytes
    // from 0x80 up, as in the UTF-8 letters of the last row, pass unchanged.
    const Case cases[] = {
        {"10 GHz", "10 GHz"},
        {"6 m\r\nband", "6 m  band"},
        {"\n", " "},
        {"23 cm\x1A", "23 cm "},
        {"\t3 cm\x7F\x01", " 3 cm  "},
        {"", ""},
        {"2,3 GHz \xC3\xA9t\xC3\xA9", "2,3 GHz \xC3\xA9t\xC3\xA9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.band);
        EXPECT_EQ(SettingsBandLine(c.band), c.line);
        LinkBudget budget = DefaultLinkBudget();
        budget.BandName = c.band;
        std::vector<std::string> lines = DefaultLines;
        lines[0] = c.line;
        EXPECT_EQ(SettingsFileBytes(budget), FileOf(lines));

        // What is written reads back whole, every number included.
        LinkBudget read = Previous();
        EXPECT_TRUE(ReadSettings(SettingsFileBytes(budget), read).empty());
        EXPECT_EQ(read.BandName, c.line);
        // This is the last number in the file, so it would be wrong if the band text had spilled
        // onto a second line and pushed the numbers down by one.
        EXPECT_NEAR(read.TransmitCableLoss, 0.5, 1e-12);
    }
}

// A file as a user or another program may have left it, and what each field
// holds after reading it over Previous().
struct ReadCase {
    const char* name;
    std::string bytes;
    const char* band;
    // In LinkBudgetInputs order. A negative entry is the value from Previous(), meaning the read
    // left that field alone.
    std::array<double, 9> values;
    // Each entry holds the line number counted from 1 with the band line and blank lines included,
    // the field index counted from 0, the reason, and a hint that may be empty.
    std::vector<SettingsProblem> problems;
};

TEST(SettingsFileTest, HandWrittenFilesReadFieldByField)
{
    const ReadCase cases[] = {
        {"indented numbers, text after a blank, exponent forms",
         FileOf({"432 MHz", "  261.0 dB", "500", "1.5", "+2.21e1", "0.2", "170", "750", "22.1", "0.5"}),
         "432 MHz", {261.0, 500.0, 1.5, 22.1, 0.2, 170.0, 750.0, 22.1, 0.5}, {}},
        {"only the band line: every number reads as 0", FileOf({"432 MHz"}), "432 MHz",
         {0, 0, 0, 0, 0, 0, 0, 0, 0}, {}},
        {"empty file", "", "", {0, 0, 0, 0, 0, 0, 0, 0, 0}, {}},
        {"blank lines are skipped, only CR ends a line",
         "1296 MHz\r\n\r\n   \r\n270.5\r\n1\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n", "1296 MHz",
         {270.5, 1, 3, 4, 5, 6, 7, 8, 0}, {}},
        {"the end-of-file mark ends the band line and every number after it",
         std::string("2304 MHz\x1A") + FileOf({"276", "200"}), "2304 MHz", {0, 0, 0, 0, 0, 0, 0, 0, 0}, {}},
        {"the end-of-file mark after three numbers", FileOf({"x", "1", "2", "3"}) + "\x1A" + "4\r\n", "x",
         {1, 2, 3, 0, 0, 0, 0, 0, 0}, {}},
        {"a decimal comma: that field keeps its value, the lines after it are read",
         FileOf({"432 MHz", "261.0", "500", "1,5", "23", "0.2", "170", "750", "22.1", "0.5"}), "432 MHz",
         {261.0, 500.0, -3.0, 23.0, 0.2, 170.0, 750.0, 22.1, 0.5},
         {{4, 2, "Invalid numeric input: '1,5'", "a decimal point is needed"}}},
        {"two bad lines, the line numbers counting blank lines",
         FileOf({"b", "1", "", "abc", "3", "4", "5", "6", "7", "8,0e1x", "9"}), "b",
         {1.0, -2.0, 3.0, 4.0, 5.0, 6.0, 7.0, -8.0, 9.0},
         {{4, 1, "Invalid numeric input: 'abc'", ""}, {10, 7, "Invalid numeric input: '8,0e1x'", ""}}},
        {"a token too long for a number line",
         FileOf({"b", std::string(70, '1'), "2", "3", "4", "5", "6", "7", "8", "9"}), "b",
         {-1.0, 2, 3, 4, 5, 6, 7, 8, 9},
         {{2, 0, "Invalid numeric input: '" + std::string(64, '1') + "...'", ""}}},
        {"a number beyond the reals", FileOf({"b", "1", "2", "3", "4", "5", "6", "1e999", "8", "9"}), "b",
         {1, 2, 3, 4, 5, 6, -7.0, 8, 9}, {{8, 6, "Invalid numeric input: '1e999'", ""}}},
    };

    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        LinkBudget budget = Previous();
        const std::vector<SettingsProblem> problems = ReadSettings(c.bytes, budget);
        EXPECT_EQ(budget.BandName, c.band);
        const std::array<double, 9> values = ValuesOf(budget);
        for (std::size_t i = 0; i < values.size(); ++i) {
            SCOPED_TRACE(LinkBudgetInputs[i].Caption);
            EXPECT_NEAR(values[i], c.values[i], 1e-12);
        }
        // The sizes must match before the loop indexes both lists; on a mismatch the test stops
        // here, and later rows do not run.
        ASSERT_EQ(problems.size(), c.problems.size());
        for (std::size_t i = 0; i < problems.size(); ++i) {
            EXPECT_EQ(problems[i].Line, c.problems[i].Line);
            EXPECT_EQ(problems[i].Input, c.problems[i].Input);
            EXPECT_EQ(problems[i].Reason, c.problems[i].Reason);
            EXPECT_EQ(problems[i].Hint, c.problems[i].Hint);
        }
    }
}

TEST(SettingsFileTest, ProblemIsDescribedWithFileLineFieldAndWhatHappensNext)
{
    // The second argument is the kept value as already formatted text, so its decimal comma
    // appears unchanged. The field name and unit follow from the index, 2 here and 6 below, and
    // the parentheses vanish when the hint is empty.
    EXPECT_EQ(DescribeSettingsProblem({4, 2, "Invalid numeric input: '1,5'", "a decimal point is needed"}, "2,5"),
              "SNData.Dat, line 4: Invalid numeric input: '1,5' (a decimal point is needed). Pre-Amplifier Noise "
              "Figure keeps 2,5 dB; the next save writes that value in its place.");
    EXPECT_EQ(DescribeSettingsProblem({8, 6, "Invalid numeric input: 'x'", ""}, "750"),
              "SNData.Dat, line 8: Invalid numeric input: 'x'. Transmit Output Power keeps 750 W; the next save "
              "writes that value in its place.");
}

} // namespace
