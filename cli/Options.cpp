/*
 * Checks a command's argument list against a table of option definitions, keeps the values as
 * plain text in a map, and builds the help text from the same kind of table. ParseOptions resolves
 * each name through Find, which adds the implied help entry that FormatHelp also lists. Nothing is
 * converted to numbers here: callers do that from the stored text, and use Has for flags, which
 * are stored with an empty value.
 */
#include "cli/Options.h"

#include "cli/CliError.h"

#include <algorithm>

namespace {

constexpr OptionDefinition HelpOption{"help", "", "show this help and exit"};

// The pointer leads into the caller's table or to HelpOption, so it is good only as long as the
// table's storage.
const OptionDefinition* Find(std::span<const OptionDefinition> options, std::string_view name)
{
    for (const OptionDefinition& option : options) {
        if (option.Name == name) {
            return &option;
        }
    }
    return name == HelpOption.Name ? &HelpOption : nullptr;
}

} // namespace

bool OptionValues::Has(std::string_view name) const
{
    return values_.find(name) != values_.end();
}

std::optional<std::string> OptionValues::Value(std::string_view name) const
{
    const auto it = values_.find(name);
    if (it == values_.end()) {
        return std::nullopt;
    }
    return it->second;
}

void OptionValues::Set(std::string_view name, std::string value)
{
    values_.insert_or_assign(std::string(name), std::move(value));
}

OptionValues ParseOptions(std::span<const std::string> arguments, std::span<const OptionDefinition> options)
{
    OptionValues values;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // The length test also refuses a bare "--", which is no end-of-options marker here.
        if (argument.size() < 3 || argument.compare(0, 2, "--") != 0) {
            throw UsageError("unexpected argument \"" + argument + "\" (options start with --)");
        }
        const std::size_t equals = argument.find('=');
        // For "--step=2" the '=' is at 6, so four characters from 2 give "step". Only the first
        // '=' splits; later ones belong to the value.
        const std::string name = argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        const OptionDefinition* option = Find(options, name);
        if (option == nullptr) {
            throw UsageError("--" + name + ": unknown option");
        }
        if (values.Has(name)) {
            throw UsageError("--" + name + ": given twice");
        }
        if (option->ValueName.empty()) {
            if (equals != std::string::npos) {
                throw UsageError("--" + name + ": takes no value");
            }
            values.Set(name, "");
            continue;
        }
        if (equals != std::string::npos) {
            // "--output=" stores an empty value, which counts as given; a caller that needs text
            // must test for it.
            values.Set(name, argument.substr(equals + 1));
            continue;
        }
        if (i + 1 >= arguments.size()) {
            throw UsageError("--" + name + ": needs a value (" + std::string(option->ValueName) + ")");
        }
        // The next argument is taken whatever it starts with, so "--dut1 -0.5" works; the
        // increment keeps the loop from reading it as an option.
        values.Set(name, arguments[++i]);
    }
    return values;
}

std::string FormatHelp(const CommandHelp& help)
{
    std::string text = "Usage: " + std::string(help.Usage) + "\n\n" + std::string(help.Description) + "\n\nOptions:\n";
    std::vector<OptionDefinition> all(help.Options.begin(), help.Options.end());
    all.push_back(HelpOption);
    std::size_t width = 0;
    auto left = [](const OptionDefinition& option) {
        std::string l = "  --" + std::string(option.Name);
        if (!option.ValueName.empty()) {
            l += " " + std::string(option.ValueName);
        }
        return l;
    };
    for (const OptionDefinition& option : all) {
        width = std::max(width, left(option).size());
    }
    for (const OptionDefinition& option : all) {
        std::string l = left(option);
        // With "  --format csv|json" (19 characters) as the longest entry, every help text starts
        // after 21.
        l.resize(width + 2, ' ');
        text += l + std::string(option.Help) + "\n";
    }
    if (!help.Examples.empty()) {
        text += "\nExamples:\n" + std::string(help.Examples);
        if (text.back() != '\n') {
            text += "\n";
        }
    }
    return text;
}

std::vector<OptionDefinition> JoinOptions(std::initializer_list<std::span<const OptionDefinition>> groups)
{
    std::vector<OptionDefinition> all;
    for (std::span<const OptionDefinition> group : groups) {
        all.insert(all.end(), group.begin(), group.end());
    }
    return all;
}
