// The installed man page against the program: every command of the command
// table in the synopsis and in COMMANDS, in the table's order, and every
// option a command's --help offers described somewhere in the page.

#include "CliRun.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ManPage()
{
    std::ifstream in(QUELMAR_CLI_MAN_PAGE);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> TableCommands()
{
    std::vector<std::string> names;
    for (const CommandEntry& command : Commands()) {
        names.emplace_back(command.Name);
    }
    return names;
}

// "quelmar-cli NAME" lines of the synopsis.
std::vector<std::string> SynopsisCommands(const std::vector<std::string>& lines)
{
    const std::regex synopsis(R"(^\.B quelmar-cli ([a-z]+(\\-[a-z]+)*)$)");
    std::vector<std::string> names;
    for (const std::string& line : lines) {
        if (std::smatch m; std::regex_match(line, m, synopsis)) {
            names.push_back(std::regex_replace(m[1].str(), std::regex(R"(\\-)"), "-"));
        }
    }
    return names;
}

// The tagged paragraphs (.TP, then .B NAME) of the COMMANDS section.
std::vector<std::string> SectionCommands(const std::vector<std::string>& lines)
{
    const std::regex tag(R"(^\.B ([a-z]+(\\-[a-z]+)*)$)");
    std::vector<std::string> names;
    bool inSection = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].starts_with(".SH ")) {
            inSection = lines[i] == ".SH COMMANDS";
        } else if (inSection && lines[i] == ".TP" && i + 1 < lines.size()) {
            if (std::smatch m; std::regex_match(lines[i + 1], m, tag)) {
                names.push_back(std::regex_replace(m[1].str(), std::regex(R"(\\-)"), "-"));
            }
        }
    }
    return names;
}

TEST(ManPage, ListsEveryCommandOfTheTable)
{
    const std::vector<std::string> lines = Lines(ManPage());
    ASSERT_FALSE(lines.empty()) << QUELMAR_CLI_MAN_PAGE;
    EXPECT_EQ(SynopsisCommands(lines), TableCommands()) << "SYNOPSIS";
    EXPECT_EQ(SectionCommands(lines), TableCommands()) << "COMMANDS";
}

TEST(ManPage, DescribesEveryOptionOfEachCommand)
{
    // The page writes a hyphen as "\-"; read it as the terminal shows it.
    const std::string page = std::regex_replace(ManPage(), std::regex(R"(\\-)"), "-");
    const std::regex optionLine(R"(^  --([a-z0-9-]+))");
    for (const std::string& command : TableCommands()) {
        CliSandbox sandbox;
        const CliResult help = sandbox.Run({command, "--help"});
        ASSERT_EQ(help.Status, 0) << command << ": " << help.Err;
        int options = 0;
        for (const std::string& line : Lines(help.Out)) {
            std::smatch m;
            if (!std::regex_search(line, m, optionLine)) {
                continue;
            }
            ++options;
            const std::regex named("--" + m[1].str() + "([^a-z0-9-]|$)");
            EXPECT_TRUE(std::regex_search(page, named)) << command << ": --" << m[1] << " is not in the man page";
        }
        EXPECT_GT(options, 1) << command << ": no options read from its help";
    }
}

} // namespace
