#include <algorithm>
#include <atomic>
#include <iterator>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include "FakeDaemon.h"
#include "tracking/core/TrackingSession.h"

namespace {

using namespace std::chrono_literals;

// Short waits so that the faults play out in a second or two.
ClientTimeouts ShortTimeouts()
{
    return {0.5, 0.3};
}

SessionSettings ShortSession()
{
    SessionSettings settings;
    settings.IntervalSeconds = 0.05;
    settings.FirstBackoffSeconds = 0.1;
    settings.MaxBackoffSeconds = 0.4;
    return settings;
}

double CpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A session on its own thread against 127.0.0.1:port, with everything it
// says collected.
class RunningSession {
public:
    RunningSession(int port, TrackerSettings trackerSettings = {}, SessionSettings settings = ShortSession(),
                   AzEl moon = {100, 30}, ClientTimeouts timeouts = ShortTimeouts())
        : tracker_(trackerSettings)
        , client_("127.0.0.1", port, timeouts, &stop_)
        , moon_(moon)
    {
        SessionObserver observer;
        observer.Event = [this](const TrackerEvent& event) {
            std::lock_guard lock(mutex_);
            events_.push_back(event);
        };
        observer.Connection = [this](bool connected, const std::string& message) {
            std::lock_guard lock(mutex_);
            connection_.push_back((connected ? "+ " : "- ") + message);
        };
        thread_ = std::thread([this, observer, settings] {
            result_ = RunTrackingSession(tracker_, client_, [this] { return moon_; }, settings, stop_, observer);
            finished_ = true;
        });
    }

    ~RunningSession() { Stop(); }

    // Asks the session to stop, as Ctrl-C does, without waiting for it.
    void RequestStop() { stop_.Request(); }
    bool Finished() const { return finished_; }

    void Stop()
    {
        if (thread_.joinable()) {
            stop_.Request();
            thread_.join();
        }
    }

    // Waits (in real time, up to `limit`) until the condition on the
    // connection messages holds.
    template <typename Condition>
    bool WaitUntil(Condition condition, std::chrono::milliseconds limit = 5000ms)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            {
                std::lock_guard lock(mutex_);
                if (condition(connection_, events_))
                    return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    std::vector<std::string> ConnectionMessages()
    {
        std::lock_guard lock(mutex_);
        return connection_;
    }
    std::vector<TrackerEvent> Events()
    {
        std::lock_guard lock(mutex_);
        return events_;
    }
    const std::string& Result() const { return result_; }

private:
    StopSignal stop_;
    Tracker tracker_;
    RotctldClient client_;
    AzEl moon_;
    std::mutex mutex_;
    std::vector<std::string> connection_;
    std::vector<TrackerEvent> events_;
    std::string result_;
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

// A clock that jumps instead of waiting: a session on it runs at the speed
// of its exchanges. It runs the test's actions when their time has come and
// stops the session at `end`.
class JumpingClock final : public SessionClock {
public:
    JumpingClock(StopSignal& stop, double end)
        : stop_(stop)
        , end_(end)
    {
    }

    double Now() override { return now_; }
    bool Wait(const StopSignal& stop, double seconds) override
    {
        if (stop.Requested())
            return false;
        now_ += std::max(seconds, 0.0);
        for (auto& [time, action] : actions_) {
            if (action && now_ >= time) {
                std::function<void()> run = std::move(action);
                action = nullptr;
                run();
            }
        }
        if (now_ >= end_)
            stop_.Request();
        return !stop.Requested();
    }
    void At(double time, std::function<void()> action) { actions_.emplace_back(time, std::move(action)); }

private:
    StopSignal& stop_;
    double end_;
    double now_ = 1000;
    std::vector<std::pair<double, std::function<void()>>> actions_;
};

// What a session on a jumping clock said, each with the clock's time.
struct Timed {
    double Time;
    std::string Text;
};

struct ClockedRun {
    std::vector<Timed> Connection; ///< "+ " or "- " and the message
    std::vector<TrackerEvent> Events;
    std::string Result;

    std::vector<std::string> Messages() const
    {
        std::vector<std::string> texts;
        for (const Timed& t : Connection)
            texts.push_back(t.Text);
        return texts;
    }
};

// A session against 127.0.0.1:port run to its end on a jumping clock:
// `seconds` of session time pass in the time its exchanges take. The
// client's timeouts are the short ones, in real time.
ClockedRun RunClocked(int port, double seconds, TrackerSettings trackerSettings = {}, SessionSettings settings = {},
                      const std::function<void(JumpingClock&)>& prepare = {})
{
    StopSignal stop;
    JumpingClock clock(stop, 1000 + seconds);
    if (prepare)
        prepare(clock);
    Tracker tracker(trackerSettings);
    RotctldClient client("127.0.0.1", port, ShortTimeouts(), &stop);
    ClockedRun run;
    SessionObserver observer;
    observer.Connection = [&](bool connected, const std::string& message) {
        run.Connection.push_back({clock.Now(), (connected ? "+ " : "- ") + message});
    };
    observer.Event = [&](const TrackerEvent& event) { run.Events.push_back(event); };
    run.Result = RunTrackingSession(
        tracker, client,
        [] {
            return AzEl{100, 30};
        },
        settings, stop, observer, clock);
    return run;
}

int Count(const std::vector<std::string>& messages, const std::string& part)
{
    int n = 0;
    for (const std::string& m : messages)
        n += m.find(part) != std::string::npos;
    return n;
}

std::string Joined(const std::vector<std::string>& messages)
{
    std::string text;
    for (const std::string& m : messages)
        text += m + "\n";
    return text;
}

bool HasMove(const std::vector<TrackerEvent>& events)
{
    for (const TrackerEvent& e : events)
        if (e.Kind == TrackerEventKind::Moved)
            return true;
    return false;
}

TEST(SessionTest, TracksAnIdealRotatorAndStopsItOnExit)
{
    double az = 0, el = 0;
    FakeDaemon daemon([&](int, const std::string& line) { return IdealRotator(line, az, el); });
    ASSERT_TRUE(daemon.Listening());
    {
        RunningSession session(daemon.Port());
        ASSERT_TRUE(session.WaitUntil([](auto&, auto& events) { return HasMove(events); }));
        session.Stop();
        EXPECT_EQ(session.Result(), "");
        const std::vector<std::string> messages = session.ConnectionMessages();
        ASSERT_EQ(messages.size(), 2u) << Joined(messages);
        EXPECT_EQ(messages[0], "+ connected to 127.0.0.1:" + std::to_string(daemon.Port()));
        EXPECT_EQ(messages[1], "- disconnected from 127.0.0.1:" + std::to_string(daemon.Port()));
    }
    const std::vector<std::vector<std::string>> lines = daemon.Lines();
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_GE(lines[0].size(), 5u);
    EXPECT_EQ(lines[0][0], "\\dump_state");
    EXPECT_EQ(lines[0][1], "p");
    EXPECT_EQ(lines[0][2], "P 100.00 30.00");
    EXPECT_EQ(lines[0][3], "p");
    EXPECT_EQ(lines[0].back(), "S");
    EXPECT_NEAR(az, 100, 1e-9);
    EXPECT_NEAR(el, 30, 1e-9);
}

TEST(SessionTest, ParkOnExitFollowsTheStop)
{
    double az = 0, el = 0;
    FakeDaemon daemon([&](int, const std::string& line) { return IdealRotator(line, az, el); });
    TrackerSettings trackerSettings;
    trackerSettings.Park = AzEl{180, 0};
    SessionSettings settings = ShortSession();
    settings.ParkOnExit = true;
    {
        RunningSession session(daemon.Port(), trackerSettings, settings);
        ASSERT_TRUE(session.WaitUntil([](auto&, auto& events) { return HasMove(events); }));
    }
    const std::vector<std::string> lines = daemon.Lines().at(0);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "S");
    EXPECT_EQ(lines.back(), "P 180.00 0.00");
}

// What the user asks meanwhile reaches the rotator at the session's next
// wake-up: a position held while the Moon stays where it is, then the Moon
// again.
TEST(SessionTest, RequestsMoveTheRotatorAndBackToTheMoon)
{
    double az = 0, el = 0;
    FakeDaemon daemon([&](int, const std::string& line) { return IdealRotator(line, az, el); });
    ASSERT_TRUE(daemon.Listening());
    std::mutex mutex;
    std::vector<ManualRequest> pending;
    const auto ask = [&](ManualRequest request) {
        std::lock_guard lock(mutex);
        pending.push_back(request);
    };
    const auto movesTo = [](double azimuth) {
        return [azimuth](auto&, auto& events) {
            return std::count_if(events.begin(), events.end(), [azimuth](const TrackerEvent& event) {
                return event.Kind == TrackerEventKind::Moved && event.Commanded.Azimuth == azimuth;
            });
        };
    };
    SessionSettings settings = ShortSession();
    settings.Requests = [&] {
        std::lock_guard lock(mutex);
        return std::exchange(pending, {});
    };
    {
        RunningSession session(daemon.Port(), {}, settings);
        ASSERT_TRUE(session.WaitUntil(movesTo(100)));
        ask(ManualRequest{AzEl{200, 10}});
        ASSERT_TRUE(session.WaitUntil(movesTo(200)));
        ask(ManualRequest{});
        ASSERT_TRUE(
            session.WaitUntil([&](auto& connection, auto& events) { return movesTo(100)(connection, events) == 2; }));
    }
    const std::vector<std::string> lines = daemon.Lines().at(0);
    std::vector<std::string> moves;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(moves),
                 [](const std::string& line) { return line.rfind("P ", 0) == 0; });
    EXPECT_EQ(moves, (std::vector<std::string>{"P 100.00 30.00", "P 200.00 10.00", "P 100.00 30.00"}));
}

// Nothing listens at first (the daemon comes up later): one message, quiet
// retries with back-off, then the connection.
TEST(SessionTest, RefusedAtStartRetriesQuietlyUntilTheDaemonComesUp)
{
    const int port = FakeDaemon::UnusedPort();
    RunningSession session(port);
    const double cpuBefore = CpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(1500ms);
    const double cpu = CpuSeconds() - cpuBefore;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    EXPECT_LT(cpu, 0.1 * wall) << "cpu " << cpu << " s in " << wall << " s";

    std::vector<std::string> messages = session.ConnectionMessages();
    ASSERT_EQ(messages.size(), 1u) << Joined(messages);
    EXPECT_EQ(messages[0], "- cannot connect to 127.0.0.1:" + std::to_string(port) +
                               ": Connection refused; trying again");

    double az = 0, el = 0;
    FakeDaemon daemon([&](int, const std::string& line) { return IdealRotator(line, az, el); }, port);
    ASSERT_TRUE(daemon.Listening());
    ASSERT_TRUE(session.WaitUntil([](auto&, auto& events) { return HasMove(events); }));
    messages = session.ConnectionMessages();
    EXPECT_EQ(Count(messages, "+ connected"), 1) << Joined(messages);
}

struct FaultCase {
    const char* name;
    // How the daemon answers "p" on its first connection.
    std::optional<std::string> firstAnswerToPosition;
    const char* message; // part of the message on the lost connection
};

// Faults that end a connection: each is told once in words, the session
// connects again, reads limits and position before any move, and never
// repeats the move blindly.
TEST(SessionTest, BrokenConnectionsAreRenewed)
{
    const FaultCase cases[] = {
        {"dropped mid-run", std::nullopt, "lost: the daemon closed the connection; reconnecting"},
        {"garbage", std::string("hello\n"), "lost: unexpected reply \"hello\" to \"p\"; reconnecting"},
        {"no reply", std::string(""), "lost: no reply to \"p\" within 0.3 s; reconnecting"},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        double az = 0, el = 0;
        int positionsAsked = 0;
        FakeDaemon daemon([&](int connection, const std::string& line) -> std::optional<std::string> {
            // The fault strikes at the read-back after the first move.
            if (connection == 0 && line == "p" && ++positionsAsked == 2)
                return c.firstAnswerToPosition;
            return IdealRotator(line, az, el);
        });
        const ClockedRun run = RunClocked(daemon.Port(), 10);
        const std::vector<std::string> messages = run.Messages();
        EXPECT_EQ(Count(messages, "+ connected"), 2) << Joined(messages);
        EXPECT_EQ(Count(messages, c.message), 1) << Joined(messages);

        const std::vector<std::vector<std::string>> lines = daemon.Lines();
        ASSERT_GE(lines.size(), 2u);
        ASSERT_GE(lines[1].size(), 2u);
        EXPECT_EQ(lines[1][0], "\\dump_state");
        EXPECT_EQ(lines[1][1], "p");
        // The rotator reached the Moon before the fault: no move again.
        for (const std::string& line : lines[1])
            EXPECT_NE(line.substr(0, 2), "P ") << line;
    }
}

// A refused move is an error of the rotator, not of the connection.
TEST(SessionTest, RefusedMoveIsToldWithoutReconnecting)
{
    double az = 0, el = 0;
    FakeDaemon daemon([&](int, const std::string& line) -> std::optional<std::string> {
        if (line.rfind("P ", 0) == 0)
            return std::string("RPRT -1\n");
        return IdealRotator(line, az, el);
    });
    const ClockedRun run = RunClocked(daemon.Port(), 30);
    int errors = 0;
    for (const TrackerEvent& e : run.Events) {
        if (e.Kind == TrackerEventKind::RotatorError) {
            ++errors;
            EXPECT_EQ(e.Message, "the rotator refused the move to az 100.0 el 30.0 (RPRT -1: invalid parameter)");
        }
    }
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(daemon.Connections(), 1);
    // Not retried every tick while the Moon stands still.
    int moves = 0;
    const std::vector<std::string> lines = daemon.Lines().at(0);
    for (const std::string& line : lines)
        moves += line.rfind("P ", 0) == 0;
    EXPECT_EQ(moves, 1);
}

// A daemon that never answers: the waits are real waits.
TEST(SessionTest, SilentDaemonCostsNoCpu)
{
    FakeDaemon daemon([](int, const std::string&) { return std::optional<std::string>(""); });
    RunningSession session(daemon.Port());
    const double cpuBefore = CpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(1500ms);
    const double cpu = CpuSeconds() - cpuBefore;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    EXPECT_LT(cpu, 0.1 * wall) << "cpu " << cpu << " s in " << wall << " s";
    // Back-off between the attempts: far fewer connections than timeouts allow.
    EXPECT_GE(daemon.Connections(), 2);
    EXPECT_LE(daemon.Connections(), 5);
    // One message for the lost state, however often it repeats.
    EXPECT_EQ(Count(session.ConnectionMessages(), "no reply to \"\\dump_state\" within 0.3 s"), 1)
        << Joined(session.ConnectionMessages());
}

TEST(SessionTest, StopEndsAWaitAtOnce)
{
    const int port = FakeDaemon::UnusedPort();
    SessionSettings settings = ShortSession();
    settings.FirstBackoffSeconds = 30;
    RunningSession session(port, {}, settings);
    ASSERT_TRUE(session.WaitUntil([](auto& messages, auto&) { return !messages.empty(); }));
    const auto before = std::chrono::steady_clock::now();
    session.Stop();
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count(), 1.0);
}

// A stop (Ctrl-C, the window's Stop) while a reply is awaited ends the wait
// at once: a daemon that never answers is left without waiting out the
// reply timeout; one whose reply is under way still gets the stop.
TEST(SessionTest, StopEndsAWaitForAReplyAtOnce)
{
    struct Case {
        const char* name;
        bool answers; // after a pause of 0.1 s
        const char* lastLine;
        const char* message; // part of the last connection message
    };
    const Case cases[] = {
        {"silent daemon", false, "\\dump_state",
         "closed: stopped while waiting for the reply to \"\\dump_state\"; the rotator was not told to stop"},
        {"reply under way", true, "S", "- disconnected from"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<RunningSession*> running{nullptr};
        std::atomic<bool> asked{false};
        double az = 0, el = 0;
        FakeDaemon daemon([&](int, const std::string& line) -> std::optional<std::string> {
            if (line != "\\dump_state")
                return IdealRotator(line, az, el);
            asked = true;
            if (!c.answers)
                return std::string();
            // The stop comes while this reply is on its way.
            while (!running.load())
                std::this_thread::sleep_for(1ms);
            running.load()->RequestStop();
            std::this_thread::sleep_for(100ms);
            return IdealRotator(line, az, el);
        });
        RunningSession session(daemon.Port(), {}, ShortSession(), {100, 30}, ClientTimeouts{5, 5});
        running = &session;
        ASSERT_TRUE(session.WaitUntil([&](auto&, auto&) { return asked.load(); }));
        const auto before = std::chrono::steady_clock::now();
        session.RequestStop();
        ASSERT_TRUE(session.WaitUntil([&](auto&, auto&) { return session.Finished(); }, 3000ms));
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count(), 0.5);
        const std::vector<std::string> messages = session.ConnectionMessages();
        ASSERT_FALSE(messages.empty());
        EXPECT_NE(messages.back().find(c.message), std::string::npos) << Joined(messages);
        const std::vector<std::string> lines = daemon.Lines().at(0);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), c.lastLine);
    }
}

// Limits that cannot be used keep the rotator where it is, told in words,
// whatever the Moon does; never a number that is not the one computed.
TEST(SessionTest, UnusableLimitsKeepTheRotatorStill)
{
    struct Case {
        const char* name;
        const char* limits; // the \dump_state lines between model and "done"
        const char* problem;
    };
    const Case cases[] = {
        {"far beyond any travel", "min_az=1e70\nmax_az=2e70\nmin_el=0\nmax_el=90\n", "azimuth 1e+70 to 2e+70"},
        {"no elevation travel", "min_az=0\nmax_az=360\nmin_el=10\nmax_el=10\n", "elevation 10 to 10"},
        {"no azimuth travel", "min_az=360\nmax_az=0\nmin_el=0\nmax_el=90\n", "azimuth 360 to 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double az = 0, el = 0;
        FakeDaemon daemon([&](int, const std::string& line) -> std::optional<std::string> {
            if (line == "\\dump_state")
                return std::string("1\n1\n") + c.limits + "rot_type=AzEl\ndone\n";
            return IdealRotator(line, az, el);
        });
        const ClockedRun run = RunClocked(daemon.Port(), 20);
        std::string said;
        for (const TrackerEvent& e : run.Events)
            said += e.Message + "\n";
        EXPECT_NE(said.find(c.problem), std::string::npos) << said;
        EXPECT_EQ(said.find("unexpected reply"), std::string::npos) << said;
        EXPECT_EQ(daemon.Connections(), 1);
        const std::vector<std::vector<std::string>> lines = daemon.Lines();
        ASSERT_EQ(lines.size(), 1u);
        for (const std::string& line : lines[0])
            EXPECT_NE(line.substr(0, 2), "P ") << line;
    }
}

// A daemon that goes away is noticed within seconds even while nothing is
// exchanged for the moves: tracking with a long interval, holding, parked.
TEST(SessionTest, LostDaemonIsNoticedWhileNothingMoves)
{
    struct Case {
        const char* name;
        double interval;
        double minElevation;
        std::optional<AzEl> park;
    };
    const Case cases[] = {
        {"tracking, an hour between ticks", 3600, 0, std::nullopt},
        {"holding", 2, 45, std::nullopt},
        {"parked", 2, 45, AzEl{180, 0}},
    };
    constexpr double Death = 1040;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double az = 0, el = 0;
        auto daemon =
            std::make_unique<FakeDaemon>([&](int, const std::string& line) { return IdealRotator(line, az, el); });
        TrackerSettings trackerSettings;
        trackerSettings.MinElevationDeg = c.minElevation;
        trackerSettings.Park = c.park;
        SessionSettings settings;
        settings.IntervalSeconds = c.interval;
        const ClockedRun run = RunClocked(daemon->Port(), 100, trackerSettings, settings,
                                          [&](JumpingClock& clock) { clock.At(Death, [&] { daemon.reset(); }); });
        EXPECT_EQ(run.Result, "");
        std::string text;
        std::optional<double> lost;
        for (const Timed& t : run.Connection) {
            text += std::to_string(t.Time) + " " + t.Text + "\n";
            if (!lost && t.Text.find(" lost: ") != std::string::npos)
                lost = t.Time;
        }
        EXPECT_TRUE(lost) << text;
        if (!lost)
            continue;
        EXPECT_GE(*lost, Death) << text;
        EXPECT_LE(*lost, Death + 10) << text;
    }
}

TEST(SessionTest, DryRunShowsTheCommandsOfOneMove)
{
    std::vector<std::string> shown;
    DryRunRotator rotator([&](const std::string& text) { shown.push_back(text); });
    Tracker tracker({});
    StopSignal stop;
    SessionSettings settings = ShortSession();
    settings.Once = true;
    const std::string result =
        RunTrackingSession(tracker, rotator, [] { return AzEl{123.4, 45.6}; }, settings, stop, {});
    EXPECT_EQ(result, "");
    const std::vector<std::string> expected = {"\\dump_state", "p", "P 123.40 45.60", "p"};
    EXPECT_EQ(shown, expected);
}

TEST(SessionTest, AFailingMoonSourceEndsTheSessionWithItsReason)
{
    double az = 0, el = 0;
    FakeDaemon daemon([&](int, const std::string& line) { return IdealRotator(line, az, el); });
    Tracker tracker({});
    StopSignal stop;
    RotctldClient client("127.0.0.1", daemon.Port(), ShortTimeouts(), &stop);
    const std::string result = RunTrackingSession(
        tracker, client, []() -> AzEl { throw std::invalid_argument("instant outside the years 1800 to 2200"); },
        ShortSession(), stop, {});
    EXPECT_EQ(result, "cannot compute the Moon's position: instant outside the years 1800 to 2200");
}

} // namespace
