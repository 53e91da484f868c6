#pragma once

// Runs the command line in-process on a temporary working directory with a
// fixed clock, and collects stdout, stderr and the exit status.

#include "cli/Command.h"

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

struct CliResult {
    int Status = -1;
    std::string Out;
    std::string Err;
};

class CliSandbox {
public:
    CliSandbox()
    {
        const std::string pattern = (std::filesystem::temp_directory_path() / "quelmar-cli-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        directory_ = mkdtemp(name.data());
    }
    ~CliSandbox()
    {
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
    CliSandbox(const CliSandbox&) = delete;
    CliSandbox& operator=(const CliSandbox&) = delete;

    const std::filesystem::path& Directory() const { return directory_; }

    void WriteFile(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(directory_ / name, std::ios::binary) << bytes;
    }

    // The clock every run sees unless a test sets another.
    UtcTime Now{2026, 12, 16, 18, 30, 0, ""};
    char DecimalSeparator = '.';

    CliResult Run(std::vector<std::string> arguments) const
    {
        std::ostringstream out;
        std::ostringstream err;
        const UtcTime now = Now;
        CommandEnvironment environment{out, err, directory_, [now] { return now; }, DecimalSeparator};
        CliResult result;
        result.Status = RunCli(arguments, environment);
        result.Out = out.str();
        result.Err = err.str();
        return result;
    }

private:
    std::filesystem::path directory_;
};
