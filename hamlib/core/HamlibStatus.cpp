/*
 * Looks a daemon's status code up by its magnitude in a fixed table, so an entry's position is its
 * error number and inserting or reordering texts would shift the meanings.
 */
#include "hamlib/core/HamlibStatus.h"

#include <array>

std::string HamlibStatusMeaning(int code, std::string_view device)
{
    // The daemons' error numbers, as negative status codes; '@' stands for the device.
    static constexpr std::array<std::string_view, 21> meanings = {
        "success",
        "invalid parameter",
        "invalid configuration",
        "out of memory",
        "function not implemented",
        "communication with the @ timed out",
        "input/output error",
        "internal error of the daemon",
        "protocol error between the daemon and the @",
        "command rejected by the @",
        "command performed, but an argument was truncated",
        "function not available",
        "target not available",
        "error talking on the bus",
        "collision on the bus",
        "invalid argument or handle",
        "invalid target",
        "argument out of range",
        "function deprecated",
        "security error",
        "@ is not powered on",
    };
    // The sign is dropped: -5 and 5 both pick entry 5, the timeout text.
    const int index = code < 0 ? -code : code;
    // The last index is 20, so -21 gives "unknown error -21", sign kept.
    if (index >= static_cast<int>(meanings.size()))
        return "unknown error " + std::to_string(code);
    std::string text(meanings[static_cast<std::size_t>(index)]);
    // One replacement is enough, as no entry holds a second '@'.
    if (const std::size_t at = text.find('@'); at != std::string::npos)
        text.replace(at, 1, device);
    return text;
}
