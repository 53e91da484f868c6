/*
 * Runs the program: the first argument selects the help, the version or an entry of Commands(),
 * whose function gets the remaining arguments. After each of these FlushOut checks that the output
 * arrived, and a failure there replaces the command's own status. Errors travel as exceptions up
 * to RunCli, the one place that prints them and picks the exit status.
 */
#include "cli/Command.h"

#include "cli/CliError.h"
#include "cli/DescriptorOutput.h"

#include <algorithm>
#include <exception>
#include <ostream>

#ifndef QUELMAR_VERSION
#error "QUELMAR_VERSION is defined by the build from the project version"
#endif

namespace {

// The first pass finds the longest name, the second pads each name to that width plus two. With
// "conditions" as the longest (10), "azel" is filled up to 12 characters, so the summaries line
// up.
std::string ProgramHelp()
{
    std::string text = "Usage: quelmar-cli COMMAND [OPTIONS]\n"
                       "       quelmar-cli COMMAND --help\n"
                       "       quelmar-cli --help | --version\n\n"
                       "The Moon and the Sun for two EME stations, tables of Moon positions and the\n"
                       "link budget, as text, CSV or JSON. Times are UTC.\n\nCommands:\n";
    std::size_t width = 0;
    for (const CommandEntry& command : Commands()) {
        width = std::max(width, command.Name.size());
    }
    for (const CommandEntry& command : Commands()) {
        std::string name(command.Name);
        name.resize(width + 2, ' ');
        text += "  " + name + std::string(command.Summary) + "\n";
    }
    text += "\nExamples:\n"
            "  quelmar-cli azel --at 2026-12-16T18:30Z --station1 JO32kt --station2 FN20\n"
            "  quelmar-cli table --start 2026-12-16T00:00 --hours 24 --step 10 --format csv\n"
            "  quelmar-cli snr --band 1296 --transmit-power 500\n";
    return text;
}

// Output that did not arrive is a failure, not a success (a full disk, a
// closed pipe).
void FlushOut(CommandEnvironment& environment)
{
    // Buffered text may not have reached its target yet; flushing first makes a late failure show
    // in the stream state tested next.
    environment.Out.flush();
    if (!environment.Out) {
        throw WriteError("cannot write to standard output", StandardOutputError(environment.Out));
    }
}

} // namespace

int StandardOutputError(const std::ostream& out)
{
    // Other stream buffers, such as the string streams of tests, make the cast yield null, and the
    // cause is then reported as unknown (0).
    const auto* descriptor = dynamic_cast<const DescriptorOutput*>(out.rdbuf());
    return descriptor != nullptr ? descriptor->Error() : 0;
}

std::string VersionText()
{
    return std::string("quelmar-cli ") + QUELMAR_VERSION;
}

int RunCli(std::span<const std::string> arguments, CommandEnvironment& environment)
{
    try {
        // Must come before front(), which is undefined on an empty span.
        if (arguments.empty()) {
            throw UsageError("no command given (try quelmar-cli --help)");
        }
        const std::string& first = arguments.front();
        if (first == "--help" || first == "-h" || first == "help") {
            environment.Out << ProgramHelp();
            FlushOut(environment);
            return ExitSuccess;
        }
        if (first == "--version") {
            environment.Out << VersionText() << "\n";
            FlushOut(environment);
            return ExitSuccess;
        }
        for (const CommandEntry& command : Commands()) {
            if (command.Name == first) {
                // The command name is cut off; a command given alone gets an empty span. "--help"
                // after the name is left to the command.
                const int status = command.Run(arguments.subspan(1), environment);
                FlushOut(environment);
                return status;
            }
        }
        throw UsageError("\"" + first + "\" is not a command (try quelmar-cli --help)");
    } catch (const UsageError& error) {
        environment.Err << "quelmar-cli: " << error.what() << "\n";
        return ExitUsage;
    } catch (const std::exception& error) {
        environment.Err << "quelmar-cli: " << error.what() << "\n";
        return ExitFailure;
    }
}
