#pragma once

// quelmar-cli as a process with stdout and stderr in files of a sandbox,
// stopped by its process id.

#include "CliRun.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

inline std::string ReadFileText(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// quelmar-cli as a process, stdout and stderr into files of the sandbox;
// stopped by its process id.
class CliProcess {
public:
    CliProcess(const CliSandbox& sandbox, const std::vector<std::string>& arguments)
        : out_((sandbox.Directory() / "out.txt").string())
        , err_((sandbox.Directory() / "err.txt").string())
    {
        std::vector<std::string> all{QUELMAR_CLI_PATH};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> pointers;
        for (const std::string& a : all)
            pointers.push_back(const_cast<char*>(a.c_str()));
        pointers.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawn(&pid_, QUELMAR_CLI_PATH, &actions, nullptr, pointers.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~CliProcess()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    std::string Out() const { return ReadFileText(out_); }
    std::string Err() const { return ReadFileText(err_); }

    // Waits up to `timeout` for `text` in the file.
    bool WaitFor(bool inErr, const std::string& text, std::chrono::milliseconds timeout) const
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            if ((inErr ? Err() : Out()).find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Sends the signal and waits for the exit; the exit status, or -1 when it
    // did not exit normally.
    int Stop(int signal)
    {
        ::kill(pid_, signal);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The exit status of a process that ends on its own.
    int Wait()
    {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    std::string out_;
    std::string err_;
    pid_t pid_ = -1;
};
