#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Long options of one command: "--name VALUE", "--name=VALUE" or a flag
// "--name". No positional arguments.
struct OptionDefinition {
    std::string_view Name;      ///< without the dashes: "station1"
    std::string_view ValueName; ///< shown in the help ("S"); empty for a flag
    std::string_view Help;      ///< one line
};

class OptionValues {
public:
    bool Has(std::string_view name) const;
    // The value given, empty when the option was not given.
    std::optional<std::string> Value(std::string_view name) const;

    void Set(std::string_view name, std::string value);

private:
    std::map<std::string, std::string, std::less<>> values_;
};

// Reads arguments against options (plus the implied "--help"). An unknown
// option, a missing value, a value given to a flag, an option given twice or
// a stray argument raises UsageError naming it.
OptionValues ParseOptions(std::span<const std::string> arguments, std::span<const OptionDefinition> options);

// The help text of a command: usage line, description, the options (with
// --help) aligned, examples.
struct CommandHelp {
    std::string_view Usage;       ///< "quelmar-cli azel [--at TIME] ..."
    std::string_view Description; ///< one or more lines
    std::span<const OptionDefinition> Options;
    std::string_view Examples;    ///< lines of examples, each a command line
};
std::string FormatHelp(const CommandHelp& help);

// Joins several option lists (a command's own and the shared groups).
std::vector<OptionDefinition> JoinOptions(std::initializer_list<std::span<const OptionDefinition>> groups);
