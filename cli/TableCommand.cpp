// quelmar-cli table: being written; until then it says so and fails.

#include "cli/CliError.h"
#include "cli/Command.h"

int RunTableCommand(std::span<const std::string> arguments, CommandEnvironment& environment);

int RunTableCommand(std::span<const std::string> /*arguments*/, CommandEnvironment& /*environment*/)
{
    throw WorkError("table: not available in this build yet");
}
