/*
 * Holds the one table that ties each command name to its help line and its function. Commands()
 * hands it to RunCli, which searches it for the name typed, and to the program help, which prints
 * it from top to bottom. A new command needs a declaration and an entry here.
 */
#include "cli/Command.h"

// Each command lives in its own file (XxxCommand.cpp) and defines its entry
// point; one line here makes it part of the program.
int RunAzelCommand(std::span<const std::string> arguments, CommandEnvironment& environment);
// These declarations stay outside the unnamed namespace below; inside it they would name different
// functions, local to this file. Each signature must match CommandFunction to fit the table.
int RunTableCommand(std::span<const std::string> arguments, CommandEnvironment& environment);
int RunSnrCommand(std::span<const std::string> arguments, CommandEnvironment& environment);
int RunWindowsCommand(std::span<const std::string> arguments, CommandEnvironment& environment);
int RunTrackCommand(std::span<const std::string> arguments, CommandEnvironment& environment);
int RunConditionsCommand(std::span<const std::string> arguments, CommandEnvironment& environment);
int RunAzelDatCommand(std::span<const std::string> arguments, CommandEnvironment& environment);
int RunDopplerCommand(std::span<const std::string> arguments, CommandEnvironment& environment);
int RunListenCommand(std::span<const std::string> arguments, CommandEnvironment& environment);
int RunSkedsCommand(std::span<const std::string> arguments, CommandEnvironment& environment);

namespace {

// Names must be unique, since RunCli runs the first match. The longest name sets the width of the
// name column in the help.
constexpr CommandEntry CommandList[] = {
    {"azel", "where the Moon and the Sun stand for the two stations at one instant", RunAzelCommand},
    {"table", "the table of Moon positions over a span of time", RunTableCommand},
    {"snr", "the signal-to-noise budget of an EME path", RunSnrCommand},
    {"windows", "the common Moon windows of the two stations over a span of days", RunWindowsCommand},
    {"track", "point a rotator at the Moon through the rotator daemon (rotctld)", RunTrackCommand},
    {"conditions", "sky temperature, degradation, echo spread and polarisation offset of the EME path", RunConditionsCommand},
    {"azel-dat", "keep azel.dat current for EME rotator and Doppler helpers", RunAzelDatCommand},
    {"doppler", "keep a transceiver on frequency through the rig daemon (rigctld)", RunDopplerCommand},
    {"listen", "print the UDP messages WSJT-X sends, one line each (for checking a set-up)", RunListenCommand},
    {"skeds", "the best Moon windows with every station of the list, rated; text, CSV, JSON or a calendar", RunSkedsCommand},
};

} // namespace

// The table has static storage, so the returned span stays valid for the whole run.
std::span<const CommandEntry> Commands()
{
    return CommandList;
}
