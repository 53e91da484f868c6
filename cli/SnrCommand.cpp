// quelmar-cli snr: being written; until then it says so and fails.

#include "cli/CliError.h"
#include "cli/Command.h"

int RunSnrCommand(std::span<const std::string> arguments, CommandEnvironment& environment);

int RunSnrCommand(std::span<const std::string> /*arguments*/, CommandEnvironment& /*environment*/)
{
    throw WorkError("snr: not available in this build yet");
}
