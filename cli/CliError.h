#pragma once

#include <cstring>
#include <stdexcept>
#include <string>

// The two ways a command ends without doing its work. The message names what
// was wrong and why ("--station2: \"JO3\" is not a Maidenhead locator ...");
// the program prints it after its own name on stderr.

// The command line itself is wrong: exit status 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The command line was fine but the work failed (a file that cannot be read
// or written, a value the computation refuses): exit status 1.
class WorkError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A failed write: "cannot write to standard output: No space left on
// device". The cause only when the failed call left one (error not 0).
inline WorkError WriteError(const std::string& what, int error)
{
    return WorkError(error != 0 ? what + ": " + std::strerror(error) : what);
}

inline constexpr int ExitSuccess = 0;
inline constexpr int ExitFailure = 1;
inline constexpr int ExitUsage = 2;
