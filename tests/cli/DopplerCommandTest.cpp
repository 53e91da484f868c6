/*
 * Checks the doppler command in two ways: in-process dry runs and usage errors through CliSandbox,
 * and real processes that tune a rig daemon over TCP. Dry runs are compared with CSV text built
 * from shifts computed directly with the precise model. The process tests send the child's output
 * to files, poll those until the tuning lines appear, then signal the child and wait for its exit.
 * What the daemon holds is compared with the shift at the real clock, so a few hertz of drift are
 * allowed. The last test needs Hamlib's rigctld and rigctl on the PATH.
 */
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "../cli/CliRun.h"
#include "FakeDaemon.h"
#include "cli/UtcTime.h"
#include "ephemeris/Sky.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

// The stations as the command line takes them; the array below repeats them for the core, where
// west is positive and 6.396E is therefore -6.396. The two forms must agree.
constexpr const char* Home = "52.812N,6.396E";
constexpr const char* Dx = "40.7N,74.0W";
const std::array<Station, 2> Stations{Station{52.812, -6.396, 0}, Station{40.7, 74.0, 0}};

// The two Doppler shifts at `mhz` by the precise model, to 1 Hz.
struct Shifts {
    long long Echo, Between;
};
// The echo shift depends on the first station's range rate alone, the shift between the stations
// on both. Rounding to whole hertz here lets the tests add the shifts to dial frequencies in exact
// integers.
Shifts PreciseShifts(const UtcTime& time, double mhz)
{
    ModelOptions options;
    options.Model = EphemerisModel::Precise;
    const Sky sky = ComputeSky(options, ToInstant(time), Stations);
    const double r1 = sky.Stations[0].Moon.RangeRateKmS;
    const double r2 = sky.Stations[1].Moon.RangeRateKmS;
    return {std::llround(DopplerEchoHz(mhz, r1)), std::llround(DopplerBetweenHz(mhz, r1, r2))};
}

// Fixes date and hour to those of the dry runs' --at, so tests vary only minute and second.
UtcTime At(int minute, double second)
{
    return {2026, 12, 20, 10, minute, second, ""};
}

std::vector<std::string> DryRun(std::vector<std::string> extra)
{
    // Three rows from 10:00:58 cross the minute boundary, so the carry from second 59 to the next
    // minute is tested as well.
    std::vector<std::string> arguments = {"doppler", "--dry-run", "--at", "2026-12-20T10:00:58Z", "--count", "3",
                                          "--station1", Home, "--station2", Dx};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
}

// Builds the expected output for at most three rows, the number of times listed here. Without
// transmit the last field stays empty but its comma remains.
std::string Csv(const std::vector<std::array<long long, 2>>& rows, bool transmit = true)
{
    std::string text = "time,rx_hz,tx_hz\n";
    const char* times[] = {"2026-12-20T10:00:58Z", "2026-12-20T10:00:59Z", "2026-12-20T10:01:00Z"};
    for (std::size_t i = 0; i < rows.size(); ++i)
        text += std::string(times[i]) + "," + std::to_string(rows[i][0]) + ","
                + (transmit ? std::to_string(rows[i][1]) : "") + "\n";
    return text;
}

TEST(DopplerCommandTest, DryRunPrintsTheDialFrequenciesOfEachSecond)
{
    constexpr long long F = 1296000000;
    CliSandbox sandbox;
    {
        SCOPED_TRACE("full, PTT polling: the Doppler of each second");
        std::vector<std::array<long long, 2>> rows;
        for (int s = 58; s <= 60; ++s) {
            // Second 60 is turned into minute 1, second 0: 60 / 60 is 1 and 60 % 60 is 0.
            const Shifts d = PreciseShifts(At(s / 60, s % 60), 1296);
            // The shift is added on receive and subtracted on transmit. With a shift of +400 Hz
            // the rows would read 1296000400 and 1295999600.
            rows.push_back({F + d.Between, F - d.Between});
        }
        const CliResult result = sandbox.Run(DryRun({"--freq", "1296"}));
        EXPECT_EQ(result.Status, 0) << result.Err;
        EXPECT_EQ(result.Out, Csv(rows));
    }
    {
        SCOPED_TRACE("cfom with a schedule and a shift: transmit for the middle of the coming period");
        std::vector<std::array<long long, 2>> rows;
        for (int s = 58; s <= 60; ++s) {
            const Shifts now = PreciseShifts(At(s / 60, s % 60), 1296);
            // tx-first, 60 s: 10:00 is ours; from 10:00:58 on the coming one is 10:02.
            const Shifts middle = PreciseShifts(At(2, 30), 1296);
            // Each side takes half the echo shift, with the odd hertz cut toward zero. Receive
            // follows the current second, while transmit keeps one value in all three rows: the
            // coming period runs from 10:02:00 to 10:03:00, so its middle is 10:02:30. The 500 Hz
            // of --tx-shift apply to transmit only.
            rows.push_back({F + now.Echo / 2, F - middle.Echo / 2 + 500});
        }
        const CliResult result = sandbox.Run(
            DryRun({"--freq", "1296", "--method", "cfom", "--period", "60", "--tx-first", "--tx-shift", "500"}));
        EXPECT_EQ(result.Status, 0) << result.Err;
        EXPECT_EQ(result.Out, Csv(rows));
    }
    {
        SCOPED_TRACE("echo at 10368.1 MHz through an inverting receive transverter, 10 Hz steps");
        // Above the range of a 32-bit integer, hence long long throughout.
        constexpr long long X = 10368100000;
        // Rounds to the nearest ten with halves going up: 143896 + 5 is 143901, and cutting the
        // last digit gives 143900. This holds for the positive dial frequencies used here.
        auto tens = [](long long hz) { return (hz + 5) / 10 * 10; };
        std::vector<std::array<long long, 2>> rows;
        for (int s = 58; s <= 60; ++s) {
            const Shifts d = PreciseShifts(At(s / 60, s % 60), 10368.1);
            // The inverting converter gives oscillator minus signal, 10512000000 - 10368100000 =
            // 143900000 without Doppler, so a rising signal lowers the dial. Transmit is signal
            // minus oscillator, 144100000, and gets no Doppler with the echo method.
            rows.push_back({tens(10512000000 - (X + d.Echo)), tens(X - 10224000000)});
        }
        const CliResult result =
            sandbox.Run(DryRun({"--freq", "10368.1", "--method", "echo", "--lo-rx", "10512", "--invert-rx", "--lo-tx",
                                "10224", "--step", "10"}));
        EXPECT_EQ(result.Status, 0) << result.Err;
        EXPECT_EQ(result.Out, Csv(rows));
    }
    {
        SCOPED_TRACE("receive only: no transmit frequency");
        std::vector<std::array<long long, 2>> rows;
        // The 0 only fills the pair; Csv leaves the transmit field empty when told there is none.
        for (int s = 58; s <= 60; ++s)
            rows.push_back({F + PreciseShifts(At(s / 60, s % 60), 1296).Between, 0});
        const CliResult result = sandbox.Run(DryRun({"--freq", "1296", "--split", "none"}));
        EXPECT_EQ(result.Out, Csv(rows, false));
    }
}

TEST(DopplerCommandTest, UsageErrors)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    // The messages are fragments, long enough to tell which rule refused the command. Giving both
    // --tx-first and --tx-second fails like giving neither, since exactly one is needed. Method
    // names are matched with their case, so "Full" is refused, and 70000 is beyond the highest TCP
    // port, 65535.
    const Case cases[] = {
        {{"doppler", "--freq", "1296"}, "--rig HOST[:PORT] is needed (or --dry-run)"},
        {{"doppler", "--rig", "h"}, "--freq MHZ, the sked frequency, is needed"},
        {{"doppler", "--rig", "h:70000", "--freq", "1296"}, "--rig: \"h:70000\" is not HOST or HOST:PORT"},
        {{"doppler", "--rig", "h", "--rig-tx", ":1", "--freq", "1296"}, "--rig-tx"},
        {{"doppler", "--rig", "h", "--freq", "1296", "--method", "Full"}, "--method: \"Full\" is not a method"},
        {{"doppler", "--rig", "h", "--freq", "1296", "--split", "vfo"}, "--split: \"vfo\" is not rig, one-vfo or none"},
        {{"doppler", "--rig", "h", "--freq", "1296", "--split", "one-vfo"}, "needs a transmit/receive schedule"},
        {{"doppler", "--rig", "h", "--freq", "1296", "--step", "5"}, "--step: \"5\" is not 1, 10, 20 or 100 Hz"},
        {{"doppler", "--rig", "h", "--freq", "1296", "--period", "45", "--tx-first"}, "--period: \"45\" is not 7.5"},
        {{"doppler", "--rig", "h", "--freq", "1296", "--period", "60"}, "--period needs one of --tx-first and"},
        {{"doppler", "--rig", "h", "--freq", "1296", "--period", "60", "--tx-first", "--tx-second"},
         "--period needs one of"},
        {{"doppler", "--rig", "h", "--freq", "1296", "--tx-second"}, "--tx-second needs --period S"},
        {{"doppler", "--rig", "h", "--freq", "1296", "--invert-tx"}, "--invert-tx needs --lo-tx MHZ"},
        {{"doppler", "--rig", "h", "--freq", "1296", "--lo-rx", "-1"}, "--lo-rx: \"-1\" lies outside 0 to 300000"},
        {{"doppler", "--rig", "h", "--freq", "1296", "--tx-shift", "0.5"}, "--tx-shift: \"0.5\" is not whole hertz"},
        {{"doppler", "--rig", "h", "--freq", "1296", "--count", "3"}, "--count goes with --dry-run only"},
        {{"doppler", "--dry-run", "--freq", "1296", "--count", "0"}, "--count: \"0\" is not a whole number"},
        {{"doppler", "--rig", "h", "--freq", "0.5"}, "--freq: \"0.5\" lies outside 1 to 300000 MHz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        CliSandbox sandbox;
        const CliResult result = sandbox.Run(c.arguments);
        EXPECT_EQ(result.Status, 2);
        EXPECT_NE(result.Err.find(c.message), std::string::npos) << result.Err;
        // Errors go to stderr alone.
        EXPECT_EQ(result.Out, "");
    }
}

// An absent file reads as empty text. While the child runs the text may end in the middle of a
// line, so callers search it for markers instead of parsing it.
std::string ReadAll(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// quelmar-cli as a process, stdout and stderr to files.
pid_t Spawn(const std::vector<std::string>& arguments, const std::string& out, const std::string& err)
{
    // The pointers borrow the strings in arguments, which outlive the posix_spawn call.
    std::vector<char*> pointers;
    for (const std::string& a : arguments)
        pointers.push_back(const_cast<char*>(a.c_str()));
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child opens both files as its descriptors 1 and 2 before the program starts; the test's
    // own output is not affected.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    // On failure the value of pid is unspecified, so it is set to -1 for callers to test. On
    // success the caller has to wait for the process.
    if (posix_spawn(&pid, QUELMAR_CLI_PATH, &actions, nullptr, pointers.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Polls every 20 ms and returns as soon as the condition holds. The limit is not strict, because a
// condition that is already running is left to finish.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(20ms);
    }
    // One last look, so that a change during the final sleep still counts. With a limit of zero
    // this is the only check.
    return condition();
}

// The Doppler between the stations now, at 1296 MHz.
long long BetweenNow()
{
    // Taken at the moment of the call. The shift keeps moving, so callers compare within a few
    // hertz and call this close to reading the rig.
    return PreciseShifts(FromSystemClock(std::chrono::system_clock::now()), 1296).Between;
}

// A single-VFO rig on the stand-in daemon that refuses split and PTT, as
// simple rigs do: the session must leave its VFO on the receive frequency.
TEST(DopplerCommandTest, SignalLeavesTheRigOnReceiveAndExitsCleanly)
{
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        // Guards vfo, which the daemon's handler changes and the test reads at the end.
        std::mutex mutex;
        // Starts far from 1296 MHz, so a rig that was never tuned fails the final comparison.
        long long vfo = 145000000;
        FakeDaemon daemon([&](int, const std::string& line) -> std::optional<std::string> {
            std::lock_guard lock(mutex);
            long long value = 0;
            // The answer 0 tells the client that the daemon's commands take no VFO argument.
            if (line == "\\chk_vfo")
                return std::string("CHKVFO 0\n");
            if (line == "f")
                return std::to_string(vfo) + "\n";
            // "F 1296000123" stores 1296000123 and is acknowledged with RPRT 0, Hamlib's code for
            // success.
            if (std::sscanf(line.c_str(), "F %lld", &value) == 1) {
                vfo = value;
                return std::string("RPRT 0\n");
            }
            // Everything else, split and PTT included, gets -11, Hamlib's code for a function that
            // is not available. The messages checked below spell it out.
            return std::string("RPRT -11\n");
        });
        CliSandbox sandbox;
        const std::string out = (sandbox.Directory() / "out.txt").string();
        const std::string err = (sandbox.Directory() / "err.txt").string();
        const std::string address = "127.0.0.1:" + std::to_string(daemon.Port());
        const pid_t pid = Spawn({QUELMAR_CLI_PATH, "doppler", "--rig", address, "--freq", "1296", "--station1", Home,
                                 "--station2", Dx},
                                out, err);
        // Has to come before kill: with a pid of -1 the signal would go to every process this user
        // may signal.
        ASSERT_GT(pid, 0);
        // The result is kept and asserted only after the child has been stopped and waited for, so
        // a timeout leaves no process behind.
        const bool tuned = WaitUntil([&] { return ReadAll(out).find("  rx ") != std::string::npos; }, 5000ms);
        ::kill(pid, signal);
        int status = -1;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(tuned) << ReadAll(err);
        // The command must catch the signal and exit by itself; death by the signal would fail
        // here.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << ReadAll(err);
        {
            std::lock_guard lock(mutex);
            // The receive frequency is the sked frequency plus the shift. A VFO left on transmit
            // would be off by twice the shift; the 3 Hz allow for its drift since the last tuning.
            EXPECT_NEAR(static_cast<double>(vfo), 1296000000.0 + static_cast<double>(BetweenNow()), 3);
        }
        const std::string messages = ReadAll(err);
        EXPECT_NE(messages.find("refused \"S 1 VFOB\": function not available"), std::string::npos) << messages;
        EXPECT_NE(messages.find("disconnected from " + address), std::string::npos) << messages;
    }
}

// The real daemon with its dummy rig on 127.0.0.1, stopped by its id.
class RealRigDaemon {
public:
    explicit RealRigDaemon(int port) : port_(std::to_string(port))
    {
        // Model 1 is Hamlib's dummy rig; -T and -t give the address and port to listen on. port_
        // is set in the initializer list, so its text is ready for this array.
        const char* argv[] = {"rigctld", "-m", "1", "-T", "127.0.0.1", "-t", port_.c_str(), nullptr};
        if (::posix_spawnp(&pid_, "rigctld", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
            pid_ = -1;
    }
    ~RealRigDaemon()
    {
        // The check keeps kill from ever receiving -1. Waiting after the signal reaps the daemon,
        // so it is gone when the destructor returns.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    // Tells only that the process was created, not that it listens yet.
    bool Started() const { return pid_ > 0; }

private:
    std::string port_;
    pid_t pid_ = -1;
};

// The receive frequency as Hamlib's own client reads it from the daemon.
std::optional<long long> RigctlFrequency(int port)
{
    // Model 2 is Hamlib's network client and "f" asks for the frequency. Its complaints are
    // discarded, as a failure shows in the missing number.
    const std::string command = "rigctl -m 2 -r 127.0.0.1:" + std::to_string(port) + " f 2>/dev/null";
    std::optional<long long> frequency;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        long long value = 0;
        // Output that does not begin with a number leaves the result empty.
        if (std::fscanf(pipe, "%lld", &value) == 1)
            frequency = value;
        ::pclose(pipe);
    }
    return frequency;
}

// The split frequency, asked of the daemon directly: rigctl's own "i" reads
// the main VFO when its client has not switched split on itself.
std::optional<long long> SplitFrequency(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Address and port have to be in network byte order.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    std::optional<long long> frequency;
    // After two seconds without an answer recv fails and the result stays empty, so a silent
    // daemon cannot hang the test.
    timeval limit{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::send(fd, "i\n", 2, 0) == 2) {
        char reply[64] = {};
        // One byte less than the zeroed buffer is read, so the text stays terminated for atoll. A
        // reply of "RPRT -11" would convert to 0, far outside the tolerance of the caller.
        if (::recv(fd, reply, sizeof reply - 1, 0) > 0)
            frequency = std::atoll(reply);
    }
    ::close(fd);
    return frequency;
}

TEST(DopplerCommandTest, TunesTheRealDaemonsDummyRig)
{
    const int port = FakeDaemon::UnusedPort();
    RealRigDaemon rigctld(port);
    ASSERT_TRUE(rigctld.Started());
    CliSandbox sandbox;
    const std::string out = (sandbox.Directory() / "out.txt").string();
    const std::string err = (sandbox.Directory() / "err.txt").string();
    const pid_t pid = Spawn({QUELMAR_CLI_PATH, "doppler", "--rig", "127.0.0.1:" + std::to_string(port), "--freq",
                             "1296", "--method", "full", "--station1", Home, "--station2", Dx},
                            out, err);
    ASSERT_GT(pid, 0);
    // The daemon may take a moment to listen; the command tries again meanwhile.
    const bool tuned = WaitUntil(
        [&] {
            // Both markers are looked for in one reading of the file. The rig counts as tuned only
            // when receive and transmit have each been set.
            const std::string lines = ReadAll(out);
            return lines.find("  rx ") != std::string::npos && lines.find("  tx ") != std::string::npos;
        },
        10000ms);
    // Lets the session run on past its first tuning, so the values read next come from a command
    // in steady operation.
    std::this_thread::sleep_for(1500ms);
    const std::optional<long long> receive = RigctlFrequency(port);
    const std::optional<long long> transmit = SplitFrequency(port);
    // Taken right after the two readings and before the signal, since ending the session may
    // change the rig and waiting would let the shift drift.
    const long long between = BetweenNow();
    ::kill(pid, SIGTERM);
    int status = -1;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(tuned) << ReadAll(err);
    // Both are dereferenced below, so an unanswered query has to end the test here.
    ASSERT_TRUE(receive && transmit);
    // Within the step (1 Hz), and the Doppler's drift over the few seconds
    // the split frequency is left alone.
    EXPECT_NEAR(static_cast<double>(*receive), 1296000000.0 + static_cast<double>(between), 2);
    // Transmit has the shift subtracted, the opposite sign to receive.
    EXPECT_NEAR(static_cast<double>(*transmit), 1296000000.0 - static_cast<double>(between), 5);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string messages = ReadAll(err);
    // Counts how often the notice appears, moving one character past each find. It may be said
    // once per session, not again at each poll of the PTT.
    std::size_t said = 0;
    for (std::size_t at = messages.find("does not tell its PTT"); at != std::string::npos;
         at = messages.find("does not tell its PTT", at + 1))
        ++said;
    EXPECT_EQ(said, 1u) << messages;
}

} // namespace
