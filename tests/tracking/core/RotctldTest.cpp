/*
 * Runs the client and the tracking session against a real rotctld process with its dummy rotator,
 * on an unused local port for each test. One test follows a computed Moon and checks the result
 * over a second connection, one compares limits and status codes, and one kills the daemon under a
 * running session. Sessions run on a thread of their own, so they are stopped and joined before
 * their result is judged. As a started process need not be listening yet, the tests try to connect
 * until it is.
 */
#include <chrono>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "FakeDaemon.h"
#include "ephemeris/Sky.h"
#include "tracking/core/TrackingSession.h"

// POSIX leaves the declaration of this variable to the program; the daemon inherits the test's
// environment through it.
extern char** environ;

namespace {

using namespace std::chrono_literals;

// The real daemon with its dummy rotator on 127.0.0.1, stopped by its id.
class RealDaemon {
public:
    explicit RealDaemon(int port) : port_(std::to_string(port))
    {
        const char* argv[] = {"rotctld", "-m", "1", "-T", "127.0.0.1", "-t", port_.c_str(), nullptr};
        // Looks rotctld up in PATH. A non-zero return means that no child exists, and pid_ then
        // has to be negative so that End leaves it alone.
        if (::posix_spawnp(&pid_, "rotctld", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
            pid_ = -1;
    }
    ~RealDaemon() { End(SIGTERM); }
    bool Started() const { return pid_ > 0; }
    // Ends it by this signal (SIGKILL: as if it had crashed).
    void End(int signal)
    {
        // Makes a second End, such as the destructor's after a test's own, do nothing. It also
        // keeps kill from being called with -1, which would signal every process the user may
        // signal.
        if (pid_ > 0) {
            ::kill(pid_, signal);
            // Waits until the child is gone and collects it, so no zombie remains and the daemon
            // is dead when End returns.
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        pid_ = -1;
    }

private:
    std::string port_;
    pid_t pid_ = -1;
};

// A station and an instant where the Moon stands low near north, so that
// the dummy rotator, parked at 0/0 and turning a few degrees a second,
// reaches it within seconds.
struct Scene {
    std::array<Station, 2> Stations;
    UtcInstant At;
    AzEl Moon;
};

// Brings an azimuth into -180 to 180, as the signed distance from north: 350 becomes -10 and 190
// becomes -170.
double Folded(double azimuth)
{
    return std::remainder(azimuth, 360.0);
}

// Searches two days in steps of two minutes at three southern latitudes, where the Moon passes
// through the north, and keeps the instant nearest to the parked rotator. If none qualifies, the
// scene stays as initialised, which is why the test checks it before use.
Scene NearNorth()
{
    Scene best{};
    double bestScore = 1e9;
    for (double latitude : {-35.0, -50.0, -65.0}) {
        const std::array<Station, 2> stations{Station{latitude, -150, 0}, Station{0, 0, 0}};
        for (int step = 0; step < 2 * 24 * 30; ++step) {
            // The fraction runs on past one day, so it is split before use: step 1000 gives 1.389,
            // which becomes the next day and 0.389.
            const UtcInstant at{46000, step / (24.0 * 30)};
            const MoonAtStation moon =
                ComputeSky({}, {at.DayNumber + std::floor(at.TimeOfDay), std::fmod(at.TimeOfDay, 1.0)}, stations)
                    .Stations[0]
                    .Moon;
            if (moon.Elevation < 3)
                continue;
            // The axis with the longer way decides. Azimuth 352 and elevation 12 are 8 and 12
            // degrees from 0/0, so the score is 12.
            const double score = std::max(std::abs(Folded(moon.Azimuth)), moon.Elevation);
            if (score < bestScore) {
                bestScore = score;
                best = {stations, {at.DayNumber + std::floor(at.TimeOfDay), std::fmod(at.TimeOfDay, 1.0)},
                        {moon.Azimuth, moon.Elevation}};
            }
        }
    }
    return best;
}

// Advances the scene's instant by real seconds, as a fraction of a day, so the target moves on
// during the test as the true Moon would.
AzEl MoonAfter(const Scene& scene, double seconds)
{
    UtcInstant at = scene.At;
    at.TimeOfDay += seconds / 86400;
    const MoonAtStation moon = ComputeSky({}, at, scene.Stations).Stations[0].Moon;
    return {moon.Azimuth, moon.Elevation};
}

TEST(RotctldTest, DummyRotatorEndsOnTheMoon)
{
    const Scene scene = NearNorth();
    ASSERT_GE(scene.Moon.Elevation, 3);
    ASSERT_LT(std::max(std::abs(Folded(scene.Moon.Azimuth)), scene.Moon.Elevation), 30)
        << "no scene the dummy reaches quickly";

    const int port = FakeDaemon::UnusedPort();
    RealDaemon daemon(port);
    ASSERT_TRUE(daemon.Started()) << "rotctld could not be started";

    StopSignal stop;
    // A connection apart from the session's, without a stop signal, so that it reads the rotator
    // independently of what the session believes.
    RotctldClient probe("127.0.0.1", port, {1, 1}, nullptr);
    std::string error;
    bool up = false;
    // Allows the daemon about five seconds of pauses to begin listening; the last error is kept
    // for the message.
    for (int attempt = 0; attempt < 50 && !(up = probe.Open(error)); ++attempt)
        std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(up) << error;

    TrackerSettings trackerSettings;
    trackerSettings.DeadbandDeg = 0.5;
    SessionSettings settings;
    settings.IntervalSeconds = 0.2;
    settings.FirstBackoffSeconds = 0.1;
    Tracker tracker(trackerSettings);
    RotctldClient client("127.0.0.1", port, {1, 1}, &stop);
    const auto start = std::chrono::steady_clock::now();
    // Both threads take the Moon's time from this one start, so the session's target and the check
    // below refer to the same sky.
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    std::string result;
    // The thread works on this function's variables by reference, and result may be read only
    // after the join.
    std::thread session([&] {
        result = RunTrackingSession(tracker, client, [&] { return MoonAfter(scene, elapsed()); }, settings, stop, {});
    });

    // Read the position back over a connection of our own until it is on
    // the Moon (the dummy turns at about 6 degrees a second).
    double distance = 1e9;
    AzEl position;
    while (elapsed() < 20 && distance > trackerSettings.DeadbandDeg) {
        std::this_thread::sleep_for(250ms);
        std::optional<RotatorReply> reply = probe.Exchange({CommandKind::GetPosition, {}}, error, false);
        ASSERT_TRUE(reply && reply->Kind == ReplyKind::Position) << error;
        position = reply->Position;
        // Measured against the Moon of this moment, not the one at the start, since the session
        // keeps following it.
        distance = PointingDistance(position, MoonAfter(scene, elapsed()), false);
    }
    stop.Request();
    session.join();
    EXPECT_EQ(result, "");
    EXPECT_LE(distance, trackerSettings.DeadbandDeg)
        << "rotator at az " << position.Azimuth << " el " << position.Elevation << ", Moon at az "
        << scene.Moon.Azimuth << " el " << scene.Moon.Elevation;
    // Across north the wide travel takes the short way: a Moon at 350 is -10.
    EXPECT_LT(std::abs(position.Azimuth), 45);
}

TEST(RotctldTest, LimitsAndRefusalsOfTheRealDaemon)
{
    const int port = FakeDaemon::UnusedPort();
    RealDaemon daemon(port);
    ASSERT_TRUE(daemon.Started());
    RotctldClient client("127.0.0.1", port, {1, 1}, nullptr);
    std::string error;
    bool up = false;
    for (int attempt = 0; attempt < 50 && !(up = client.Open(error)); ++attempt)
        std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(up) << error;

    std::optional<RotatorReply> limits = client.Exchange({CommandKind::DumpState, {}}, error, false);
    ASSERT_TRUE(limits && limits->Kind == ReplyKind::Limits) << error;
    EXPECT_NEAR(limits->Limits.MinAzimuth, -180, 1e-6);
    EXPECT_NEAR(limits->Limits.MaxAzimuth, 450, 1e-6);
    EXPECT_NEAR(limits->Limits.MinElevation, 0, 1e-6);
    EXPECT_NEAR(limits->Limits.MaxElevation, 90, 1e-6);
    EXPECT_FALSE(limits->Limits.AzimuthOnly);

    struct Case {
        AzEl target;
        int code;
    };
    // The first target lies beyond the azimuth maximum of 450, the second below the elevation
    // minimum of 0. Azimuth -170 is inside the travel from -180, so negative azimuths have to be
    // sent as they are.
    const Case cases[] = {{{500, 20}, -1}, {{10, -5}, -1}, {{-170, 10}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(CommandText({CommandKind::SetPosition, c.target}));
        std::optional<RotatorReply> reply = client.Exchange({CommandKind::SetPosition, c.target}, error, false);
        // A refusal is still a complete reply: Exchange succeeds and the refusal shows in Code
        // alone.
        ASSERT_TRUE(reply && reply->Kind == ReplyKind::Status) << error;
        EXPECT_EQ(reply->Code, c.code);
    }
    std::optional<RotatorReply> stopped = client.Exchange({CommandKind::Stop, {}}, error, false);
    ASSERT_TRUE(stopped && stopped->Kind == ReplyKind::Status) << error;
    EXPECT_EQ(stopped->Code, 0);
}

// The real daemon killed while the rotator holds (nothing to move): the
// session notices within seconds, as the position is still read.
TEST(RotctldTest, KilledDaemonIsNoticedWhileHolding)
{
    const int port = FakeDaemon::UnusedPort();
    RealDaemon daemon(port);
    ASSERT_TRUE(daemon.Started());
    TrackerSettings trackerSettings;
    // The Moon below stands at 30 degrees, under this minimum, so the tracker holds and sends no
    // moves that could reveal the loss.
    trackerSettings.MinElevationDeg = 90;
    trackerSettings.PollSeconds = 1;
    SessionSettings settings;
    settings.IntervalSeconds = 0.2;
    settings.FirstBackoffSeconds = 0.1;
    Tracker tracker(trackerSettings);
    StopSignal stop;
    RotctldClient client("127.0.0.1", port, {1, 1}, &stop);
    // Guards messages, which the session's thread fills while this one searches it.
    std::mutex mutex;
    std::vector<std::string> messages;
    SessionObserver observer;
    observer.Connection = [&](bool, const std::string& message) {
        std::lock_guard lock(mutex);
        messages.push_back(message);
    };
    auto said = [&](const std::string& part) {
        std::lock_guard lock(mutex);
        for (const std::string& m : messages)
            if (m.find(part) != std::string::npos)
                return true;
        return false;
    };
    std::thread session([&] {
        RunTrackingSession(
            tracker, client,
            [] {
                return AzEl{100, 30};
            },
            settings, stop, observer);
    });
    const auto start = std::chrono::steady_clock::now();
    while (!said("connected to ") && std::chrono::steady_clock::now() - start < 10s)
        std::this_thread::sleep_for(50ms);
    // Only noted here and asserted after the join: an ASSERT returns at once, and destroying a
    // thread that is still joinable ends the whole program.
    const bool connected = said("connected to ");
    daemon.End(SIGKILL);
    const auto killed = std::chrono::steady_clock::now();
    // Waits longer than the 10 seconds allowed below, so a late notice is still seen and fails by
    // its measured time.
    while (!said(" lost: ") && std::chrono::steady_clock::now() - killed < 12s)
        std::this_thread::sleep_for(50ms);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count();
    stop.Request();
    session.join();
    ASSERT_TRUE(connected);
    EXPECT_TRUE(said(" lost: "));
    EXPECT_LT(seconds, 10);
}

} // namespace
