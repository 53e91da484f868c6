#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "../cli/CliRun.h"
#include "FakeDaemon.h"
#include "cli/UtcTime.h"
#include "ephemeris/Sky.h"
#include "tracking/core/Tracker.h"

// POSIX leaves it to the program to declare this. It is handed to posix_spawn so that the command
// inherits the environment of the test.
extern char** environ;

namespace {

using namespace std::chrono_literals;

// East is written with a letter here, while the Station values below carry the same longitude as
// -6.396: in them east is negative. Change both together, or the expected angles no longer belong
// to the place on the command line.
constexpr const char* Station1 = "52.812N,6.396E";

// The first full hour of 16 Dec 2026 with the Moon well up at station 1.
UtcTime MoonUp()
{
    // ComputeSky takes two stations; the second is a filler here, as only Stations[0] is read.
    const std::array<Station, 2> stations{Station{52.812, -6.396, 0}, Station{0, 0, 0}};
    for (int hour = 0; hour < 24; ++hour) {
        // Fixing the date makes the tests that use this time independent of the day on which they
        // run.
        const UtcTime time{2026, 12, 16, hour, 0, 0, ""};
        if (ComputeSky({}, ToInstant(time), stations).Stations[0].Moon.Elevation > 10)
            return time;
    }
    // Reached when no hour of the day has the Moon above 10 degrees. The dry-run test asserts the
    // elevation again, so such a time does not slip through there.
    return {};
}

// An angle of a move line: to 0.01 degree.
std::string Hundredths(double degrees)
{
    // Two decimals are always written: 123.456 gives "123.46" and 5 gives "5.00". 32 characters
    // leave ample room for an angle.
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", degrees);
    return text;
}

// The Moon's direction from one of the two stations of the dry-run test. The index is 0 or 1, one
// less than the number given to --track-station, and is not checked.
AzEl SeriesMoon(const UtcTime& time, int station)
{
    const std::array<Station, 2> stations{Station{52.812, -6.396, 0}, Station{-33.9, -151.2, 0}};
    const MoonAtStation moon = ComputeSky({}, ToInstant(time), stations).Stations[station].Moon;
    return {moon.Azimuth, moon.Elevation};
}

// Each faulty command line must end with status 2, its message on stderr and nothing on stdout.
// The message is searched for as a fragment, so an entry such as "--park" only asks that the
// option is named, not how the fault is worded.
TEST(TrackCommandTest, UsageErrors)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    // Some entries sit at an edge. 1e-400 is above zero as written but too small for a double, so
    // it must be refused like 0. The window 12-13 is well formed, but lies beyond a period of 7.5
    // seconds.
    const Case cases[] = {
        {{"track"}, "--rotctld HOST[:PORT] is needed (or --dry-run)"},
        {{"track", "--rotctld", "host:0"}, "--rotctld: \"host:0\" is not HOST or HOST:PORT"},
        {{"track", "--rotctld", "h", "--track-station", "3"}, "--track-station: \"3\" is neither 1 nor 2"},
        {{"track", "--rotctld", "h", "--park", "180"}, "--park: \"180\" is not AZ,EL"},
        {{"track", "--rotctld", "h", "--park", "180,north"}, "--park"},
        {{"track", "--rotctld", "h", "--park-on-exit"}, "--park-on-exit needs --park AZ,EL"},
        {{"track", "--rotctld", "h", "--interval", "0"}, "--interval: \"0\" must be more than 0 and at most 3600"},
        {{"track", "--rotctld", "h", "--interval", "1e-400"},
         "--interval: \"1e-400\" must be more than 0 and at most 3600"},
        {{"track", "--rotctld", "h", "--deadband", "-1"}, "--deadband: \"-1\" lies outside 0 to 45"},
        {{"track", "--rotctld", "h", "--min-elevation", "91"}, "--min-elevation: \"91\" lies outside -90 to 90"},
        {{"track", "--rotctld", "h", "--model", "exact"}, "--model"},
        {{"track", "--rotctld", "h", "--station1", "XX99"}, "--station1"},
        {{"track", "--rotctld", "h", "--freq", "1296"}, "--freq: unknown option"},
        {{"track", "--rotctld", "h", "--follow-wsjtx", "wsjtx.local"}, "--follow-wsjtx: \"wsjtx.local\" is not HOST:PORT"},
        {{"track", "--rotctld", "h", "--interface", "lo"}, "--interface needs --follow-wsjtx"},
        {{"track", "--rotctld", "h", "--move-seconds", "50-60"}, "--move-seconds: \"50-60\" is not A-B"},
        {{"track", "--rotctld", "h", "--move-seconds", "12-13", "--period", "7.5"}, "--move-seconds: \"12-13\""},
        {{"track", "--rotctld", "h", "--period", "0"}, "--period: \"0\" must be more than 0"},
        {{"track", "--rotctld", "h", "--pending-periods", "-1"}, "--pending-periods: \"-1\" lies outside 0 to 1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // A new sandbox for each case keeps the output of one run out of the checks of the next.
        CliSandbox sandbox;
        const CliResult result = sandbox.Run(c.arguments);
        EXPECT_EQ(result.Status, 2);
        EXPECT_NE(result.Err.find(c.message), std::string::npos) << result.Err;
        EXPECT_EQ(result.Out, "");
    }
}

// A dry run of one move prints the commands and the move line, with the
// position of the Moon for the tracked station.
TEST(TrackCommandTest, DryRunOnceShowsTheMove)
{
    CliSandbox sandbox;
    sandbox.Now = MoonUp();
    // Guards the loop below: with the Moon up at the first station, at least that pass gets beyond
    // the elevation check, so the test cannot succeed by skipping both stations.
    ASSERT_GT(SeriesMoon(sandbox.Now, 0).Elevation, 10);
    for (int station : {0, 1}) {
        SCOPED_TRACE(station);
        const AzEl moon = SeriesMoon(sandbox.Now, station);
        if (moon.Elevation < 0)
            continue; // the second station may have the Moon down at that hour
        const CliResult result =
            sandbox.Run({"track", "--dry-run", "--once", "--model", "series", "--station1", Station1, "--station2",
                         "33.9S,151.2E", "--track-station", station == 0 ? "1" : "2"});
        ASSERT_EQ(result.Status, 0) << result.Err;
        const std::string move = CommandText({CommandKind::SetPosition, moon});
        // The whole output is compared, so the order counts: the state query, a position query,
        // the move, and a second position query for the reported angles. Nothing turns in a dry
        // run, so commanded and reported both repeat the Moon's position.
        const std::string expected = "would send: \\dump_state\nwould send: p\nwould send: " + move
                                     + "\nwould send: p\n" + FormatIsoUtcMilliseconds(sandbox.Now) + "  moon az "
                                     + Hundredths(moon.Azimuth) + " el " + Hundredths(moon.Elevation)
                                     + "  commanded az " + Hundredths(moon.Azimuth) + " el "
                                     + Hundredths(moon.Elevation) + "  reported az " + Hundredths(moon.Azimuth) + " el "
                                     + Hundredths(moon.Elevation) + "\n";
        EXPECT_EQ(result.Out, expected);
    }
}

// At latitude 52.8 north the Moon stays below 70 degrees, so a minimum of 89 is never reached. The
// exact comparison of stdout proves that neither a move command nor a move line was written; the
// reason for holding goes to stderr.
TEST(TrackCommandTest, MoonBelowTheMinimumHolds)
{
    CliSandbox sandbox;
    sandbox.Now = MoonUp();
    const CliResult result = sandbox.Run(
        {"track", "--dry-run", "--once", "--model", "series", "--station1", Station1, "--min-elevation", "89"});
    ASSERT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Out, "would send: \\dump_state\nwould send: p\n");
    EXPECT_NE(result.Err.find("Moon below 89.0° elevation: holding"), std::string::npos) << result.Err;
}

// The park position is read as the window reads it: blanks around the
// numbers are allowed.
TEST(TrackCommandTest, ParkMayHaveBlanksAroundTheNumbers)
{
    CliSandbox sandbox;
    sandbox.Now = MoonUp();
    // Both spellings must come out as the same command, "P 180.00 0.00". The minimum of 89 degrees
    // keeps the Moon too low to follow, which is what makes the command park.
    for (const char* park : {"180, 0", " 180 ,0 "}) {
        SCOPED_TRACE(park);
        const CliResult result = sandbox.Run({"track", "--dry-run", "--once", "--model", "series", "--station1",
                                              Station1, "--min-elevation", "89", "--park", park});
        ASSERT_EQ(result.Status, 0) << result.Err;
        EXPECT_NE(result.Err.find("Moon below 89.0° elevation: parking at az 180.0 el 0.0"), std::string::npos)
            << result.Err;
        EXPECT_NE(result.Out.find("would send: P 180.00 0.00"), std::string::npos) << result.Out;
    }
}

// The year 2300 lies outside the span named in the message. Finding that span on stderr, rather
// than a connection error for port 1, shows that the model is checked first.
TEST(TrackCommandTest, ModelThatCannotServeIsAFailureBeforeConnecting)
{
    CliSandbox sandbox;
    sandbox.Now = UtcTime{2300, 1, 1, 0, 0, 0, ""};
    const CliResult result = sandbox.Run({"track", "--rotctld", "127.0.0.1:1", "--model", "precise"});
    EXPECT_NE(result.Status, 0);
    EXPECT_NE(result.Err.find("1800 to 2200"), std::string::npos) << result.Err;
}

// A file that is missing or still empty gives an empty string, so polling loops can call this at
// any moment while the command is writing.
std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// quelmar-cli as a process with these arguments, stdout and stderr going
// where the actions say.
pid_t Spawn(const std::vector<std::string>& arguments, posix_spawn_file_actions_t& actions)
{
    // The pointers borrow the text of the arguments, which must outlive the posix_spawn call. The
    // list ends with a null pointer, as argv requires.
    std::vector<char*> pointers;
    for (const std::string& a : arguments)
        pointers.push_back(const_cast<char*>(a.c_str()));
    pointers.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, QUELMAR_CLI_PATH, &actions, nullptr, pointers.data(), environ) != 0)
        return -1;
    return pid;
}

// The program as a process: it tracks until Ctrl-C or SIGTERM, then stops
// the rotator, parks it, closes and exits 0.
TEST(TrackCommandTest, SignalStopsParksAndExitsCleanly)
{
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        // Declared before the daemon, whose handler holds references to them: locals are destroyed
        // in reverse order, so the daemon goes first.
        double az = 0, el = 0;
        FakeDaemon daemon([&](int, const std::string& line) { return IdealRotator(line, az, el); });
        ASSERT_TRUE(daemon.Listening());
        CliSandbox sandbox;
        const std::string out = (sandbox.Directory() / "out.txt").string();
        const std::string err = (sandbox.Directory() / "err.txt").string();
        const std::string address = "127.0.0.1:" + std::to_string(daemon.Port());
        // The Moon may be down at the real now: a minimum elevation of -90
        // makes sure there is a move either way.
        const std::vector<std::string> arguments = {
            QUELMAR_CLI_PATH, "track",    "--rotctld", address,  "--model",        "series",          "--interval",
            "0.1",            "--station1", Station1,  "--park", "123,45",         "--park-on-exit",  "--min-elevation",
            "-90"};
        std::vector<char*> pointers;
        for (const std::string& a : arguments)
            pointers.push_back(const_cast<char*>(a.c_str()));
        pointers.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, QUELMAR_CLI_PATH, &actions, nullptr, pointers.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);

        bool moved = false;
        // Waits up to 5 seconds (100 times 50 ms) for the first move line. A signal sent earlier
        // could arrive before the rotator had been commanded at all.
        for (int i = 0; i < 100 && !moved; ++i) {
            std::this_thread::sleep_for(50ms);
            moved = ReadAll(out).find("commanded") != std::string::npos;
        }
        ::kill(pid, signal);
        // On Linux -1 does not read as a normal exit, so a failed waitpid cannot pass for a clean
        // exit.
        int status = -1;
        ::waitpid(pid, &status, 0);
        // Asserted only after the process was signalled and reaped: an earlier return would leave
        // it running.
        ASSERT_TRUE(moved) << ReadAll(err);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << ReadAll(err);

        const std::vector<std::string> lines = daemon.Lines().at(0);
        ASSERT_GE(lines.size(), 2u);
        // The stop must come directly before the park command. In the other order it would halt
        // the drive to the park position.
        EXPECT_EQ(lines[lines.size() - 2], "S");
        EXPECT_EQ(lines.back(), "P 123.00 45.00");
        const std::string messages = ReadAll(err);
        EXPECT_NE(messages.find("quelmar-cli: track: connected to " + address), std::string::npos) << messages;
        EXPECT_NE(messages.find("quelmar-cli: track: disconnected from " + address), std::string::npos) << messages;
        // One line per move: the UTC time first.
        const std::string moves = ReadAll(out);
        EXPECT_EQ(moves.substr(0, 2), "20") << moves;
        EXPECT_NE(moves.find("Z  moon az "), std::string::npos) << moves;
    }
}

// Ctrl-C while a reply is awaited from a daemon that never answers: the
// command ends at once, not after the reply timeout, and says that the
// rotator was not told to stop.
TEST(TrackCommandTest, SignalWhileAReplyIsAwaitedEndsAtOnce)
{
    // Atomic because the handler sets it while the test thread sleeps and polls.
    std::atomic<bool> asked{false};
    FakeDaemon daemon([&](int, const std::string&) {
        asked = true;
        return std::optional<std::string>("");
    });
    ASSERT_TRUE(daemon.Listening());
    CliSandbox sandbox;
    const std::string err = (sandbox.Directory() / "err.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t pid = Spawn({QUELMAR_CLI_PATH, "track", "--rotctld", "127.0.0.1:" + std::to_string(daemon.Port()),
                             "--model", "series", "--station1", Station1},
                            actions);
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_GT(pid, 0);
    for (int i = 0; i < 200 && !asked; ++i)
        std::this_thread::sleep_for(10ms);
    // The daemon has the request at this point; the pause gives the command time to settle into
    // waiting for the reply before the signal arrives.
    std::this_thread::sleep_for(50ms);
    const auto before = std::chrono::steady_clock::now();
    ::kill(pid, SIGINT);
    int status = -1;
    ::waitpid(pid, &status, 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    ASSERT_TRUE(asked.load());
    // One second leaves room for a slow machine, yet a command that sat out a longer reply timeout
    // would fail.
    EXPECT_LT(seconds, 1.0) << ReadAll(err);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << ReadAll(err);
    EXPECT_NE(ReadAll(err).find("stopped while waiting for the reply to \"\\dump_state\"; the rotator was not told to "
                                "stop"),
              std::string::npos)
        << ReadAll(err);
}

// A reader of stdout that goes away (`track ... | head -1`): no death by
// SIGPIPE, the rotator is stopped and parked, and the command exits 1.
TEST(TrackCommandTest, ReaderThatGoesAwayEndsTrackingWithTheRotatorStopped)
{
    double az = 0, el = 0;
    FakeDaemon daemon([&](int, const std::string& line) { return IdealRotator(line, az, el); });
    ASSERT_TRUE(daemon.Listening());
    CliSandbox sandbox;
    const std::string err = (sandbox.Directory() / "err.txt").string();
    int pipeFds[2];
    // Close-on-exec keeps both original ends out of the command; the copy made on descriptor 1
    // stays open. If the command inherited the read end, its writes would never fail with a broken
    // pipe.
    ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // A deadband of 0: a move, and a line, whenever the Moon has moved.
    const pid_t pid = Spawn({QUELMAR_CLI_PATH, "track", "--rotctld", "127.0.0.1:" + std::to_string(daemon.Port()),
                             "--model", "series", "--station1", Station1, "--interval", "0.1", "--deadband", "0",
                             "--min-elevation", "-90", "--park", "123,45", "--park-on-exit"},
                            actions);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    ASSERT_GT(pid, 0);
    // Read the first line, then go away as `head -1` does.
    std::string first;
    char c = 0;
    // Reads byte by byte to stop exactly at the newline. The test's own write end is closed by
    // now, so if the command dies without a line, read returns 0 and the loop ends instead of
    // blocking.
    while (::read(pipeFds[0], &c, 1) == 1 && c != '\n')
        first += c;
    ::close(pipeFds[0]);
    int status = -1;
    ::waitpid(pid, &status, 0);
    EXPECT_NE(first.find("commanded"), std::string::npos) << first;
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 1) << ReadAll(err);
    EXPECT_NE(ReadAll(err).find("quelmar-cli: cannot write to the standard output (Broken pipe); tracking stopped"),
              std::string::npos)
        << ReadAll(err);
    const std::vector<std::vector<std::string>> lines = daemon.Lines();
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_GE(lines[0].size(), 2u);
    EXPECT_EQ(lines[0][lines[0].size() - 2], "S");
    EXPECT_EQ(lines[0].back(), "P 123.00 45.00");
}

// A daemon that goes away while the rotator holds (nothing to move) is told
// within seconds: the position is read every few seconds all the same.
TEST(TrackCommandTest, LostDaemonIsToldWhileHolding)
{
    double az = 0, el = 0;
    // Held by pointer so that the daemon can be destroyed in the middle of the test. The address
    // is saved beforehand, as the messages are still searched for it afterwards.
    auto daemon =
        std::make_unique<FakeDaemon>([&](int, const std::string& line) { return IdealRotator(line, az, el); });
    ASSERT_TRUE(daemon->Listening());
    const std::string address = "127.0.0.1:" + std::to_string(daemon->Port());
    CliSandbox sandbox;
    const std::string err = (sandbox.Directory() / "err.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The Moon is never at 90°: the rotator holds.
    const pid_t pid = Spawn({QUELMAR_CLI_PATH, "track", "--rotctld", address, "--model", "series", "--station1",
                             Station1, "--min-elevation", "90"},
                            actions);
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_GT(pid, 0);
    bool connected = false;
    // Up to 5 seconds for the connection. Without this wait the daemon could vanish before the
    // command reached it, which is a different failure from a lost connection.
    for (int i = 0; i < 500 && !connected; ++i) {
        std::this_thread::sleep_for(10ms);
        connected = ReadAll(err).find("connected to " + address) != std::string::npos;
    }
    daemon.reset();
    const auto gone = std::chrono::steady_clock::now();
    bool told = false;
    // Polls for longer than the 10 seconds allowed below, so a message that comes at 11 seconds is
    // reported as late rather than as absent.
    while (!told && std::chrono::steady_clock::now() - gone < 12s) {
        std::this_thread::sleep_for(50ms);
        told = ReadAll(err).find("connection to " + address + " lost: the daemon closed the connection")
               != std::string::npos;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - gone).count();
    ::kill(pid, SIGTERM);
    int status = -1;
    ::waitpid(pid, &status, 0);
    // The checks wait until the process has been ended and reaped, so that a failure leaves
    // nothing running.
    ASSERT_TRUE(connected) << ReadAll(err);
    EXPECT_TRUE(told) << ReadAll(err);
    EXPECT_LT(seconds, 10) << ReadAll(err);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadAll(err);
}

} // namespace
