#include <chrono>
#include <cmath>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../wsjtx/WsjtxDatagram.h"
#include "../wsjtx/WsjtxSender.h"
#include "CliProcess.h"
#include "cli/UtcTime.h"
#include "ephemeris/Sky.h"
#include "wsjtx/core/WsjtxMessage.h"

namespace {

using namespace std::chrono_literals;

// The real daemon with its dummy rotator on 127.0.0.1, stopped by its id.
class DummyRotator {
public:
    explicit DummyRotator(std::uint16_t port)
        : port_(std::to_string(port))
    {
        const char* argv[] = {"rotctld", "-m", "1", "-T", "127.0.0.1", "-t", port_.c_str(), nullptr};
        if (::posix_spawnp(&pid_, "rotctld", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
            pid_ = -1;
    }
    ~DummyRotator()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    DummyRotator(const DummyRotator&) = delete;
    DummyRotator& operator=(const DummyRotator&) = delete;
    bool Started() const { return pid_ > 0; }

private:
    std::string port_;
    pid_t pid_ = -1;
};

// The seconds of the UTC day of each move line ("2026-12-16T20:58:25.123Z  moon ...").
std::vector<double> MoveTimes(const std::string& lines)
{
    std::vector<double> times;
    std::istringstream in(lines);
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() < 24 || line.find("commanded") == std::string::npos)
            continue;
        times.push_back(std::stoi(line.substr(11, 2)) * 3600.0 + std::stoi(line.substr(14, 2)) * 60.0
                        + std::stod(line.substr(17, 6)));
    }
    return times;
}

// A stand-in WSJT-X on FST4 with a 15 s period (signal 9.6 s: quiet from
// 12.6 s to 14 s of each period) drives the real track command against
// rotctld's dummy rotator: after the Status, moves come only in the quiet
// seconds, and none while the stand-in says it transmits. The first
// Heartbeat is answered with a Replay.
TEST(TrackFollowWsjtxTest, RotatorMovesOnlyInTheQuietSeconds)
{
    const std::uint16_t rotatorPort = FreeUdpPort(SOCK_STREAM);
    DummyRotator rotator(rotatorPort);
    ASSERT_TRUE(rotator.Started()) << "rotctld could not be started";
    const std::uint16_t wsjtxPort = FreeUdpPort();
    CliSandbox sandbox;
    // A deadband of 0 wants a move at every tick: the gate alone decides.
    CliProcess track(sandbox,
                     {"track", "--rotctld", "127.0.0.1:" + std::to_string(rotatorPort), "--follow-wsjtx",
                      "127.0.0.1:" + std::to_string(wsjtxPort), "--station1", "52.812N,6.396E", "--model", "series",
                      "--interval", "0.2", "--deadband", "0", "--min-elevation", "-90", "--pending-periods", "1000"});
    ASSERT_TRUE(track.WaitFor(true, "waiting for WSJT-X status", 5s)) << track.Err();
    // Without a Status it tracks as without WSJT-X.
    ASSERT_TRUE(track.WaitFor(false, "commanded", 15s)) << track.Err();

    WsjtxSender wsjtx;
    ASSERT_TRUE(wsjtx.Send(HeartbeatDatagram().Bytes(), wsjtxPort));
    const auto replay = wsjtx.Receive(5s);
    ASSERT_TRUE(replay);
    EXPECT_EQ(*replay, BuildWsjtxReplay("WSJT-X"));

    StatusFields receiving;
    receiving.Mode = "FST4";
    receiving.TrPeriod = 15;
    ASSERT_TRUE(wsjtx.Send(StatusDatagram(receiving).Bytes(), wsjtxPort));
    ASSERT_TRUE(track.WaitFor(true, "following WSJT-X", 5s)) << track.Err();
    const std::size_t before = track.Out().size();
    // Two periods receiving: moves come, each in the quiet seconds.
    std::this_thread::sleep_for(30s);
    const std::vector<double> quiet = MoveTimes(track.Out().substr(before));
    EXPECT_GE(quiet.size(), 2u) << track.Out() << track.Err();
    for (double t : quiet) {
        const double phase = std::fmod(t, 15.0);
        // The line is written once the position is read back: a little after the command.
        EXPECT_TRUE(phase >= 12.6 && phase < 14.3) << "a move at " << phase << " s of the period";
    }

    StatusFields sending = receiving;
    sending.Transmitting = true;
    ASSERT_TRUE(wsjtx.Send(StatusDatagram(sending).Bytes(), wsjtxPort));
    std::this_thread::sleep_for(500ms);
    const std::size_t transmitting = track.Out().size();
    std::this_thread::sleep_for(16s);
    EXPECT_EQ(MoveTimes(track.Out().substr(transmitting)).size(), 0u) << "moves while transmitting";
    EXPECT_EQ(track.Stop(SIGINT), 0) << track.Err();
}

// The DX grid of WSJT-X becomes station 2 once it has held 2 s: tracking
// station 2, the Moon of the move lines is the Moon at the grid's centre
// (FN20: 40.5 N, 75 W), not at the station given.
TEST(TrackFollowWsjtxTest, DxGridBecomesTheTrackedStation2)
{
    const std::uint16_t wsjtxPort = FreeUdpPort();
    CliSandbox sandbox;
    CliProcess track(sandbox, {"track", "--dry-run", "--follow-wsjtx", "127.0.0.1:" + std::to_string(wsjtxPort),
                               "--track-station", "2", "--station1", "52.812N,6.396E", "--station2", "33.9S,151.2E",
                               "--model", "series", "--interval", "0.2", "--min-elevation", "-90",
                               // Every move at once, whatever the second of the period.
                               "--pending-periods", "0"});
    ASSERT_TRUE(track.WaitFor(true, "waiting for WSJT-X status", 5s)) << track.Err();
    WsjtxSender wsjtx;
    StatusFields status;
    status.DxGrid = "FN20";
    ASSERT_TRUE(wsjtx.Send(StatusDatagram(status).Bytes(), wsjtxPort));
    ASSERT_TRUE(track.WaitFor(true, "station 2 from WSJT-X: FN20 (DL7APA)", 5s)) << track.Err();
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(track.Stop(SIGINT), 0);

    // The last move line: its time and the Moon it was made for.
    std::istringstream lines(track.Out());
    std::string line;
    std::string last;
    while (std::getline(lines, line))
        if (line.find("  moon az ") != std::string::npos)
            last = line;
    ASSERT_FALSE(last.empty()) << track.Out();
    const UtcTime at = ParseUtcTime("time", last.substr(0, last.find(' ')));
    double az = 0;
    double el = 0;
    ASSERT_EQ(std::sscanf(last.c_str() + last.find("moon az "), "moon az %lf el %lf", &az, &el), 2) << last;
    const auto moonAt = [&](const Station& station) {
        return ComputeSky({}, ToInstant(at), {station, station}).Stations[1].Moon;
    };
    const MoonAtStation dx = moonAt(Station{40.5, 75, 0});
    const MoonAtStation given = moonAt(Station{-33.9, -151.2, 0});
    EXPECT_NEAR(az, dx.Azimuth, 0.05) << last;
    EXPECT_NEAR(el, dx.Elevation, 0.05) << last;
    EXPECT_GT(std::abs(el - given.Elevation) + std::abs(az - given.Azimuth), 1) << "still the station given";
}

} // namespace
