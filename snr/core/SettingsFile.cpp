/*
 * Converts a link budget to the bytes of its settings file and back, and words the complaint about
 * a line that does not read. Writing and reading both walk LinkBudgetInputs, so that table alone
 * fixes which line belongs to which field. The reader takes the band text first and then asks a
 * scanner for one token per input; a token that fails is recorded with its line and index, and the
 * remaining ones are still read.
 */
#include "snr/core/SettingsFile.h"

#include <algorithm>

#include "common/Errors.h"
#include "common/NumberLine.h"

namespace {

constexpr unsigned char EndOfFileMark = 26;
constexpr unsigned char LastBlankCode = 32;

unsigned char Code(std::string_view bytes, std::size_t i)
{
    // Where char is signed, a byte above 127 would be negative and count as a blank without this
    // cast.
    return static_cast<unsigned char>(bytes[i]);
}

// Walks the file's lines as the number-line reader does, keeping track of
// where each token stands so that a bad one can be named by its line.
class SettingsScanner {
public:
    explicit SettingsScanner(std::string_view bytes) : bytes_(bytes) {}

    std::string TextLine() { return std::string(RestOfLine()); }

    // The next token and its line, or an empty token where the bytes end or
    // the end-of-file mark stands.
    std::string_view Token(int& line)
    {
        while (position_ < bytes_.size() && Code(bytes_, position_) != EndOfFileMark &&
               Code(bytes_, position_) <= LastBlankCode) {
            ++position_;
        }
        line = 1 + static_cast<int>(std::count(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(position_), '\r'));
        if (position_ >= bytes_.size() || Code(bytes_, position_) == EndOfFileMark)
            return {};
        const std::size_t start = position_;
        while (position_ < bytes_.size() && Code(bytes_, position_) > LastBlankCode)
            ++position_;
        const std::string_view token = bytes_.substr(start, position_ - start);
        // One number a line: what follows the token, such as a unit, is dropped. The end-of-file
        // mark is not passed, so each later call returns an empty token as well.
        RestOfLine();
        return token;
    }

private:
    std::string_view RestOfLine()
    {
        const std::size_t start = position_;
        while (position_ < bytes_.size() && bytes_[position_] != '\r' && Code(bytes_, position_) != EndOfFileMark)
            ++position_;
        const std::string_view text = bytes_.substr(start, position_ - start);
        if (position_ < bytes_.size() && bytes_[position_] == '\r') {
            ++position_;
            if (position_ < bytes_.size() && bytes_[position_] == '\n')
                ++position_;
        }
        return text;
    }

    std::string_view bytes_;
    std::size_t position_ = 0;
};

// The token as a number line holds it, by the one reader of number lines.
double TokenValue(std::string_view token)
{
    return NumberLineReader(token).ReadNumber();
}

std::string HintFor(std::string_view token)
{
    // The hint is given only if the swap makes the token readable: "251,5" becomes "251.5" and
    // earns it, while "abc" has no comma and returns at once.
    std::string withPoint(token);
    std::replace(withPoint.begin(), withPoint.end(), ',', '.');
    if (withPoint == token)
        return {};
    try {
        TokenValue(withPoint);
        return "a decimal point is needed";
    } catch (const InOutError&) {
        return {};
    }
}

} // namespace

std::string SettingsBandLine(std::string_view bandText)
{
    std::string line(bandText);
    // Bytes of a multi-byte UTF-8 character are all above 127: only single
    // characters are replaced.
    std::replace_if(
        line.begin(), line.end(),
        [](char c) {
            const auto code = static_cast<unsigned char>(c);
            return code < 32 || code == 127;
        },
        ' ');
    return line;
}

std::string SettingsFileBytes(const LinkBudget& budget)
{
    std::string bytes = SettingsBandLine(budget.BandName) + "\r\n";
    for (const LinkBudgetInput& input : LinkBudgetInputs)
        bytes += FormatNumberLine(budget.*input.Field) + "\r\n";
    return bytes;
}

std::vector<SettingsProblem> ReadSettings(std::string_view bytes, LinkBudget& budget)
{
    std::vector<SettingsProblem> problems;
    SettingsScanner scanner(bytes);
    budget.BandName = scanner.TextLine();
    for (std::size_t i = 0; i < LinkBudgetInputs.size(); ++i) {
        int line = 0;
        const std::string_view token = scanner.Token(line);
        if (token.empty()) {
            budget.*LinkBudgetInputs[i].Field = 0.0;
            continue;
        }
        try {
            // TokenValue throws before the assignment happens, so the field keeps its former
            // value.
            budget.*LinkBudgetInputs[i].Field = TokenValue(token);
        } catch (const InOutError& error) {
            problems.push_back({line, i, error.what(), HintFor(token)});
        }
    }
    return problems;
}

std::string DescribeSettingsProblem(const SettingsProblem& problem, std::string_view keptValue)
{
    const LinkBudgetInput& input = LinkBudgetInputs.at(problem.Input);
    std::string text = std::string(SettingsFileName) + ", line " + std::to_string(problem.Line) + ": " + problem.Reason;
    if (!problem.Hint.empty())
        text += " (" + problem.Hint + ")";
    text += ". " + std::string(input.Caption) + " keeps " + std::string(keptValue) + " " + input.Unit +
            "; the next save writes that value in its place.";
    return text;
}
