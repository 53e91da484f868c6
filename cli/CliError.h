#pragma once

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

inline constexpr int ExitSuccess = 0;
inline constexpr int ExitFailure = 1;
inline constexpr int ExitUsage = 2;
