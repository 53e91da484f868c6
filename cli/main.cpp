#include "cli/Command.h"
#include "cli/DescriptorOutput.h"

#include <clocale>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

// The decimal separator of the user's locale, for text meant for people.
char LocaleDecimalSeparator()
{
    if (std::setlocale(LC_NUMERIC, "") == nullptr) {
        return '.';
    }
    const std::lconv* conventions = std::localeconv();
    const char separator = conventions != nullptr && conventions->decimal_point != nullptr
                                   && conventions->decimal_point[0] != '\0'
                               ? conventions->decimal_point[0]
                               : '.';
    // The program's own number handling is locale-free; only the text output
    // uses the separator read here.
    std::setlocale(LC_NUMERIC, "C");
    return separator;
}

} // namespace

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // A working directory that has gone away leaves relative names to fail
    // one by one with their own message.
    std::error_code noDirectory;
    std::filesystem::path workingDirectory = std::filesystem::current_path(noDirectory);
    // stdout through a buffer that keeps the cause of a failed write.
    DescriptorOutput standardOutput(1);
    std::ostream out(&standardOutput);
    CommandEnvironment environment{out, std::cerr, workingDirectory,
                                   [] { return FromSystemClock(std::chrono::system_clock::now()); },
                                   LocaleDecimalSeparator()};
    return RunCli(arguments, environment);
}
