#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "snr/core/LinkBudget.h"

// The settings file keeps the link budget from one run to the next: the band
// text as one line, then the nine inputs as number lines in the order of
// LinkBudgetInputs, every line ended by CR LF. Written with a band text of
// n bytes it is exactly n + 2 + 9 * 25 bytes.

inline constexpr char SettingsFileName[] = "SNData.Dat";

// The band text as the file's first line. Every control character becomes a
// blank: a line break would split the file's lines, and the end-of-file mark
// 26 would end the file there, so that every number after it read as 0.
std::string SettingsBandLine(std::string_view bandText);

// The file's bytes for a link budget.
std::string SettingsFileBytes(const LinkBudget& budget);

// A number line that could not be read.
struct SettingsProblem {
    int Line;           ///< line of the file, from 1 (only CR ends a line)
    std::size_t Input;  ///< index of the input in LinkBudgetInputs
    std::string Reason; ///< the reader's complaint, naming the text found
    std::string Hint;   ///< how to mend the line, or empty
};

// Reads the file's bytes into budget field by field. The band line is always
// taken; each number line that reads is stored, a missing one (the bytes end,
// or the end-of-file mark 26 comes first) reads as 0, and one of the wrong
// form leaves its field as it was and is returned, the reading going on with
// the next line.
std::vector<SettingsProblem> ReadSettings(std::string_view bytes, LinkBudget& budget);

// One sentence for the user: the file, the line, what is wrong with it and
// the field that keeps the value shown as keptValue.
std::string DescribeSettingsProblem(const SettingsProblem& problem, std::string_view keptValue);
