// The program as a process: exit statuses, what goes to stdout and what to
// stderr, and the working directory's station file.

#include <gtest/gtest.h>

#include <cstdlib>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <thread>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

struct ProcessResult {
    int Status = -1;
    std::string Out;
    std::string Err;
};

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class CliProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quelmar-cli-process-XXXXXX").string();
        directory_ = mkdtemp(pattern.data());
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }

    // Runs the program in the temporary directory, stdout and stderr into
    // files there.
    // Starts the program in the temporary directory, stdout and stderr into
    // files there; stdoutPath replaces the file for stdout (e.g. /dev/full).
    // launcher, when given, is a command line that runs the program (the
    // program's path and arguments follow it). 0 when it cannot start.
    pid_t Start(const std::vector<std::string>& arguments, const std::string& stdoutPath = "",
                const std::vector<std::string>& launcher = {})
    {
        const std::string out = stdoutPath.empty() ? (directory_ / "stdout.txt").string() : stdoutPath;
        const std::string err = (directory_ / "stderr.txt").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addchdir_np(&actions, directory_.c_str());
        std::vector<std::string> argv = launcher;
        argv.push_back(QUELMAR_CLI_PATH);
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<char*> pointers;
        for (std::string& a : argv) {
            pointers.push_back(a.data());
        }
        pointers.push_back(nullptr);
        pid_t pid = 0;
        const int spawned = posix_spawnp(&pid, argv.front().c_str(), &actions, nullptr, pointers.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start " << argv.front();
            return 0;
        }
        stdoutToFile_ = stdoutPath.empty();
        return pid;
    }

    // Waits for the program; Status is -1 when a signal ended it (signal
    // then holds it).
    ProcessResult Finish(pid_t pid, int* signal = nullptr)
    {
        ProcessResult result;
        int status = 0;
        waitpid(pid, &status, 0);
        result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (signal != nullptr) {
            *signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        }
        result.Out = stdoutToFile_ ? ReadAll(directory_ / "stdout.txt") : "";
        result.Err = ReadAll(directory_ / "stderr.txt");
        return result;
    }

    ProcessResult Run(const std::vector<std::string>& arguments, const std::string& stdoutPath = "",
                      const std::vector<std::string>& launcher = {})
    {
        const pid_t pid = Start(arguments, stdoutPath, launcher);
        return pid == 0 ? ProcessResult{} : Finish(pid);
    }

    // The names in the temporary directory but the captured streams.
    std::set<std::string> Files() const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(directory_)) {
            const std::string name = entry.path().filename().string();
            if (name != "stdout.txt" && name != "stderr.txt") {
                names.insert(name);
            }
        }
        return names;
    }

    bool stdoutToFile_ = true;
    std::filesystem::path directory_;
};

TEST_F(CliProcess, ExitStatusesAndStreams)
{
    const struct {
        const char* Name;
        std::vector<std::string> Args;
        int Status;
        const char* OutStart; ///< stdout begins with this
        const char* Err;      ///< the whole of stderr
    } cases[] = {
        {"version", {"--version"}, 0, "quelmar-cli " QUELMAR_PROJECT_VERSION "\n", ""},
        {"help", {"--help"}, 0, "Usage: quelmar-cli COMMAND", ""},
        {"command help", {"azel", "--help"}, 0, "Usage: quelmar-cli azel", ""},
        {"azel as CSV", {"azel", "--at", "2026-12-16T18:30", "--format", "csv"}, 0,
         "time,model,moon_gha,moon_dec,moon_semi_diameter_arcmin,moon_distance_km,sun_gha,", ""},
        {"table as CSV", {"table", "--start", "2026-12-16T00:00", "--hours", "1", "--step", "30", "--all", "--format",
                          "csv"}, 0, "date,time,moon_el1,moon_az1,spacing1,", ""},
        {"link budget as JSON", {"snr", "--band", "1296", "--format", "json"}, 0,
         "{\"inputs\": {\"band\": \"1296 MHz\", \"path_loss_db\": 270.5,", ""},
        {"table step too small", {"table", "--start", "now", "--hours", "1", "--step", "0.5"}, 2, "",
         "quelmar-cli: --step: \"0.5\" is less than one minute, the smallest step\n"},
        {"usage error", {"azel", "--station2", "JO3"}, 2, "",
         "quelmar-cli: --station2: \"JO3\" is not a Maidenhead locator (4, 6 or 8 characters)\n"},
        {"failure", {"azel", "--stations", "missing.dat"}, 1, "", ""},
        {"no command", {}, 2, "", "quelmar-cli: no command given (try quelmar-cli --help)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const ProcessResult result = Run(c.Args);
        EXPECT_EQ(result.Status, c.Status);
        EXPECT_EQ(result.Out.rfind(c.OutStart, 0), 0u) << result.Out;
        if (c.Status == 1) {
            EXPECT_NE(result.Err.find("missing.dat: no such station file\n"), std::string::npos) << result.Err;
        } else {
            EXPECT_EQ(result.Err, c.Err);
        }
        if (c.Status != 0) {
            EXPECT_EQ(result.Out, "");
        }
    }
}

TEST_F(CliProcess, ReadsTheStationFileOfItsWorkingDirectory)
{
    // Station 1 at 10 N 20 W, station 2 at 30 S 40 E, as the window writes them.
    std::ofstream(directory_ / "EMEData.Dat", std::ios::binary)
        << " 1.00000000000000E+0001\r\n 2.00000000000000E+0001\r\n-3.00000000000000E+0001\r\n"
           "-4.00000000000000E+0001\r\n";
    const ProcessResult result = Run({"azel", "--at", "2026-12-16T18:30", "--format", "json"});
    ASSERT_EQ(result.Status, 0) << result.Err;
    EXPECT_NE(result.Out.find(R"("lat": 10, "lon_west": 20,)"), std::string::npos) << result.Out;
    EXPECT_NE(result.Out.find(R"("lat": -30, "lon_west": -40,)"), std::string::npos) << result.Out;
}

// A station file that reads well but holds no place on the Earth is refused
// by every command that reads it, naming file, line and field, before
// anything is written.
TEST_F(CliProcess, RefusesAStationFileOutOfRange)
{
    const struct {
        const char* Name;
        const char* Bytes;
        const char* Problem;
    } files[] = {
        {"latitude 95", "95\r\n-6\r\n0\r\n0\r\n", "line 1: station 1's latitude 95 lies outside -90 to 90 degrees"},
        {"latitude 1e300", "52\r\n-6\r\n1e300\r\n0\r\n",
         "line 3: station 2's latitude 1e+300 lies outside -90 to 90 degrees"},
        {"longitude 400", "52\r\n400\r\n0\r\n0\r\n",
         "line 2: station 1's longitude 400 lies outside -180 to 180 degrees"},
    };
    const std::vector<std::vector<std::string>> commands = {
        {"azel", "--at", "2026-12-16T18:30"},
        {"table", "--start", "2026-12-16T00:00", "--hours", "2", "--step", "30", "--all", "--format", "csv"},
        {"windows", "--from", "2026-12-16", "--days", "1"},
        {"track", "--dry-run", "--once", "--model", "series"},
    };
    for (const auto& file : files) {
        std::ofstream(directory_ / "EMEData.Dat", std::ios::binary | std::ios::trunc) << file.Bytes;
        for (const auto& command : commands) {
            SCOPED_TRACE(std::string(file.Name) + ", " + command.front());
            const ProcessResult result = Run(command);
            EXPECT_EQ(result.Status, 1);
            EXPECT_EQ(result.Out, "");
            EXPECT_EQ(result.Err, "quelmar-cli: " + (directory_ / "EMEData.Dat").string() + ", " + file.Problem + "\n");
        }
    }
}

// Frequencies beyond the radio bands are refused by every command that
// takes one, before anything is computed; the bands' edges are taken.
// (windows and track compute no Doppler shift and do not take --freq.)
TEST_F(CliProcess, RefusesFrequenciesOutsideOneMegahertzTo300Gigahertz)
{
    const std::vector<std::vector<std::string>> commands = {
        {"azel", "--at", "2026-12-16T18:30", "--format", "csv"},
        {"table", "--start", "2026-12-16T00:00", "--hours", "1", "--step", "30", "--format", "csv"},
        {"snr"},
    };
    const struct {
        const char* Freq;
        int Status;
    } frequencies[] = {{"1e308", 2}, {"300000.5", 2}, {"0.999", 2}, {"1", 0}, {"300000", 0}};
    for (const auto& command : commands) {
        for (const auto& f : frequencies) {
            SCOPED_TRACE(command.front() + " --freq " + f.Freq);
            std::vector<std::string> args = command;
            args.insert(args.end(), {"--freq", f.Freq});
            const ProcessResult result = Run(args);
            EXPECT_EQ(result.Status, f.Status) << result.Err;
            if (f.Status != 0) {
                EXPECT_EQ(result.Out, "");
                EXPECT_EQ(result.Err, "quelmar-cli: --freq: \"" + std::string(f.Freq)
                                          + "\" lies outside 1 to 300000 MHz (300 GHz)\n");
            }
        }
    }
}

// Output that cannot be written is a failure, named with its cause, for the
// program's own help and version as for a command.
TEST_F(CliProcess, AFullDeviceIsAFailure)
{
    const std::vector<std::vector<std::string>> commands = {
        {"--help"},
        {"--version"},
        {"azel", "--help"},
        {"azel", "--at", "2026-12-16T18:30"},
        {"table", "--start", "2026-12-16T00:00", "--hours", "48", "--step", "1", "--all", "--format", "csv"},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command.size() > 1 ? command[0] + " " + command[1] : command[0]);
        const ProcessResult result = Run(command, "/dev/full");
        EXPECT_EQ(result.Status, 1);
        EXPECT_EQ(result.Err, "quelmar-cli: cannot write to standard output: No space left on device\n");
    }
}

// A file that cannot grow (here a file size limit) is named with the cause,
// and nothing is left behind.
TEST_F(CliProcess, AFailedWriteToTheOutputFileNamesFileAndCause)
{
    const ProcessResult result = Run({"table", "--start", "2026-12-16T00:00", "--hours", "48", "--step", "1", "--all",
                                      "--format", "csv", "--output", "moon.csv"},
                                     "", {"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 16; exec \"$0\" \"$@\""});
    EXPECT_EQ(result.Status, 1);
    EXPECT_EQ(result.Err,
              "quelmar-cli: --output: cannot write " + (directory_ / "moon.csv").string() + ": File too large\n");
    EXPECT_EQ(Files(), std::set<std::string>{});
}

// Ended by a signal while it writes --output, the program removes its
// temporary file and ends by that signal.
TEST_F(CliProcess, SignalsDuringOutputLeaveNoTemporaryFile)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        // A century of minutes: far more than is written before the signal.
        const pid_t pid = Start({"table", "--start", "2027-01-01T00:00", "--hours", "876000", "--step", "1", "--all",
                                 "--format", "csv", "--output", "moon.csv"});
        ASSERT_NE(pid, 0);
        // Wait for the first rows in the temporary file.
        bool writing = false;
        for (int i = 0; i < 1000 && !writing; ++i) {
            for (const std::string& name : Files()) {
                std::error_code ignored;
                writing = writing
                          || (name.starts_with("moon.csv.")
                              && std::filesystem::file_size(directory_ / name, ignored) > 0 && !ignored);
            }
            if (!writing) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        ASSERT_TRUE(writing);
        ::kill(pid, signal);
        int ended = 0;
        const ProcessResult result = Finish(pid, &ended);
        EXPECT_EQ(ended, signal) << result.Err;
        EXPECT_EQ(Files(), std::set<std::string>{});
    }
}

} // namespace
