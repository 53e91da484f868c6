#pragma once

#include "cli/UtcTime.h"

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

// What a command may use of the world. The program fills it from the real
// process; tests fill it with string streams, a temporary directory and a
// fixed clock.
struct CommandEnvironment {
    std::ostream& Out;                       ///< the command's results
    std::ostream& Err;                       ///< messages (the runner prints errors itself)
    std::filesystem::path WorkingDirectory;  ///< where EMEData.Dat and SNData.Dat are looked for
    std::function<UtcTime()> Now;            ///< the wall clock, UTC
    char DecimalSeparator = '.';             ///< the locale's, for text meant for people
};

// A command's entry point: its arguments after the command name. It writes
// its results to environment.Out and returns the exit status; a usage error
// or a failure is raised as UsageError or WorkError before anything is
// written to Out.
using CommandFunction = int (*)(std::span<const std::string> arguments, CommandEnvironment& environment);

struct CommandEntry {
    std::string_view Name;    ///< "azel"
    std::string_view Summary; ///< one line for the program's help
    CommandFunction Run;
};

// Every command of the program, in the order the help lists them (the one
// table in CommandTable.cpp).
std::span<const CommandEntry> Commands();

// The program: arguments without the program name. Dispatches to the
// command, prints "quelmar-cli: <what>: <why>" on Err for an error and
// returns the exit status (0, 1 failure, 2 usage).
int RunCli(std::span<const std::string> arguments, CommandEnvironment& environment);

// "quelmar-cli 0.1"
std::string VersionText();

// The cause (errno) of a failed write to out when out writes to a file
// descriptor (DescriptorOutput), else 0.
int StandardOutputError(const std::ostream& out);
