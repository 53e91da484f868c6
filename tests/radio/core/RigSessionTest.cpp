/*
 * Runs the Doppler tuning session against fake rigs over local TCP and checks both the frequencies
 * the rigs end up with and the exact command lines sent. RunningSession drives RunDopplerSession
 * on its own thread, FakeDaemon passes each line it receives to a handler, and that handler
 * usually asks a FakeRig for the reply. Session and test therefore meet only in state guarded by
 * mutexes, which the tests poll until a time limit. In each test the rig is declared first, then
 * the daemon, then the session where the daemon need not come late, because handlers hold the rig
 * by reference.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "DopplerTestRates.h"
#include "FakeDaemon.h"
#include "radio/core/DopplerSession.h"

namespace {

using namespace std::chrono_literals;

// With the rates given to the tuner below, the tests expect F - 1500 = 1295998500 Hz on receive
// and F + 1500 = 1296001500 Hz on transmit.
constexpr Hertz F = 1296000000;

// A rig behind the stand-in daemon: one VFO, a split VFO, the PTT; what it
// refuses or how it garbles is up to the test.
struct FakeRig {
    // Answer, Receive and Transmit each take this lock, so a test that changes a field while a
    // session runs must take it too, and must not call any of the three while holding it.
    std::mutex Mutex;
    // Both dials start far from F, so finding F - 1500 or F + 1500 in them proves that a set
    // command arrived.
    Hertz Vfo = 145000000;
    Hertz SplitVfo = 145000000;
    bool Split = false;
    int Ptt = 0;
    bool PttRefused = false;
    bool SplitRefused = false;
    // The raw reply to \chk_vfo, line end included; "0\n" makes the session send its commands
    // without the VFO argument.
    std::string ChkVfo = "0\n";

    // Gives a reply text for any line, even an unknown one. Tests that need a dropped connection
    // or a silent daemon wrap this call and return nullopt or an empty string themselves.
    std::optional<std::string> Answer(const std::string& line)
    {
        std::lock_guard lock(Mutex);
        std::string command = line;
        // The VFO argument is cut out together with its leading space, 8 characters, so "F currVFO
        // 1295998500" becomes "F 1295998500" and one set of branches serves both modes.
        const bool vfoArgument = line.find(" currVFO") != std::string::npos;
        if (vfoArgument)
            command.erase(line.find(" currVFO"), 8);
        long long value = 0;
        if (command == "\\chk_vfo")
            return ChkVfo;
        if (command == "f")
            return std::to_string(Vfo) + "\n";
        if (command == "i")
            return std::to_string(SplitVfo) + "\n";
        if (command == "s")
            return std::string(Split ? "1\nVFOB\n" : "0\nVFOA\n");
        if (command == "t")
            return PttRefused ? std::string("RPRT -11\n") : std::to_string(Ptt) + "\n";
        if (command == "S 1 VFOB") {
            if (SplitRefused)
                return std::string("RPRT -11\n");
            Split = true;
            return std::string("RPRT 0\n");
        }
        // The match is case-sensitive: "f" asks for the dial and was answered above, while "F
        // 1295998500" sets it.
        if (std::sscanf(command.c_str(), "F %lld", &value) == 1) {
            Vfo = value;
            return std::string("RPRT 0\n");
        }
        // The reply is RPRT 0 even when the value is dropped, so the session gets no hint of it; a
        // missing "S 1 VFOB" shows up only as a SplitVfo still at 145000000.
        if (std::sscanf(command.c_str(), "I %lld", &value) == 1) {
            if (Split)
                SplitVfo = value; // lost while split is off
            return std::string("RPRT 0\n");
        }
        return std::string("RPRT -4\n");
    }
    Hertz Receive()
    {
        std::lock_guard lock(Mutex);
        return Vfo;
    }
    Hertz Transmit()
    {
        std::lock_guard lock(Mutex);
        return SplitVfo;
    }
};

// Ten seconds of the tuner's time in each real second, so that the
// cadences play out quickly.
constexpr double Speed = 10;

// A session against 127.0.0.1:port on its own thread, with what it says collected.
class RunningSession {
public:
    // The thread starts as the last step, once the settings and callbacks it reads are filled in.
    // Its lambda and the callbacks capture this, so the object has to stay where it was built.
    RunningSession(int port, TunerSettings settings = Defaults(), std::optional<int> transmitPort = std::nullopt)
        : tuner_(settings, RatesFor(
                               F, [](UtcSecond) { return -2000.0; }, [](UtcSecond) { return -1500.0; }))
        , client_("127.0.0.1", port, ClientTimeouts{0.5, 0.3}, &stop_)
    {
        if (transmitPort)
            transmitClient_.emplace("127.0.0.1", *transmitPort, ClientTimeouts{0.5, 0.3}, &stop_);
        const auto start = std::chrono::steady_clock::now();
        // One tuner second is 0.1 real seconds here, and the PTT poll of a quarter tuner second
        // comes to 25 real milliseconds. The backoff limits are not divided by Speed.
        settings_.TickSeconds = 1 / Speed;
        settings_.PttPollSeconds = 0.25 / Speed;
        settings_.FirstBackoffSeconds = 0.1;
        settings_.MaxBackoffSeconds = 0.4;
        // Counts from the moment of construction on the steady clock, so each run begins at
        // TenOClock: half a real second later the tuner sees 10:00:05.
        settings_.Utc = [start] {
            return TenOClock + Speed * std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
        // The callbacks turn events into lines that tests search for: "+ " and "- " for the
        // connection, "! " for messages, and "rx 1295998500" or "tx 1296001500" for tuning.
        observer_.Connection = [this](bool connected, const std::string& message) {
            Add((connected ? "+ " : "- ") + message);
        };
        observer_.Message = [this](const std::string& message) { Add("! " + message); };
        observer_.Tuned = [this](const TuneAction& action, Hertz held, const TunerFigures&) {
            Add(std::string(action.Target == TuneTarget::Receive ? "rx " : "tx ") + std::to_string(held));
        };
        thread_ = std::thread([this] {
            // A null pointer stands for the missing second rig when no transmit port was given.
            RunDopplerSession(tuner_, client_, transmitClient_ ? &*transmitClient_ : nullptr, settings_, stop_,
                              observer_);
        });
    }
    ~RunningSession() { Stop(); }

    static TunerSettings Defaults()
    {
        TunerSettings settings;
        settings.SkedHz = F;
        settings.Method = DopplerMethod::Full;
        return settings;
    }

    // Returns only after RunDopplerSession has returned, so whatever it sends on its way out has
    // been sent by then. Once joined, the thread is no longer joinable, which makes the
    // destructor's second call do nothing.
    void Stop()
    {
        if (thread_.joinable()) {
            stop_.Request();
            thread_.join();
        }
    }

    // Waits up to `limit` for a said line that contains `text`.
    bool WaitFor(const std::string& text, std::chrono::milliseconds limit = 5000ms)
    {
        // Searches everything said since the start, so a line that came before this call counts as
        // well.
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (Count(text) > 0)
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    // Counts lines, not occurrences: a line that holds the text twice adds one.
    int Count(const std::string& text)
    {
        std::lock_guard lock(mutex_);
        return static_cast<int>(std::count_if(said_.begin(), said_.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        }));
    }
    std::string Said()
    {
        std::lock_guard lock(mutex_);
        std::string all;
        for (const std::string& line : said_)
            all += line + "\n";
        return all;
    }

private:
    void Add(const std::string& line)
    {
        std::lock_guard lock(mutex_);
        said_.push_back(line);
    }

    // Declared before the clients, which keep its address: members are destroyed in reverse order,
    // so the signal outlives them.
    StopSignal stop_;
    DopplerTuner tuner_;
    RigctldClient client_;
    std::optional<RigctldClient> transmitClient_;
    DopplerSessionSettings settings_;
    DopplerObserver observer_;
    std::mutex mutex_;
    std::vector<std::string> said_;
    std::thread thread_;
};

// The condition runs on the test's thread while the session is working, so it has to read shared
// state through locking calls such as FakeRig::Receive.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5000ms)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(10ms);
    }
    // One last look, for a condition that came true during the final sleep.
    return condition();
}

TEST(RigSession, TunesBothSidesWithSplitSwitchedOnBeforeEveryTransmitFrequency)
{
    FakeRig rig;
    FakeDaemon daemon([&](int, const std::string& line) { return rig.Answer(line); });
    RunningSession session(daemon.Port());
    ASSERT_TRUE(WaitUntil([&] { return rig.Receive() == F - 1500 && rig.Transmit() == F + 1500; })) << session.Said();
    session.Stop();
    // Lines are grouped by connection, and index 0 is the first. The session is stopped beforehand
    // so that the list is final.
    const std::vector<std::string> lines = daemon.Lines().at(0);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "\\chk_vfo");
    EXPECT_EQ(lines[1], "f") << "the dial is read before anything is set";
    // Each "I" line must directly follow its own "S 1 VFOB". Should an "I" come first of all, at(i
    // - 1) throws instead of reading outside the list.
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind("I ", 0) == 0) {
            EXPECT_EQ(lines.at(i - 1), "S 1 VFOB") << "line " << i;
        }
}

TEST(RigSession, SpeaksToADaemonInVfoModeWithTheVfoArgument)
{
    // The two spellings of a daemon in VFO mode: a bare number and the CHKVFO form.
    for (const char* form : {"1\n", "CHKVFO 1\n"}) {
        SCOPED_TRACE(form);
        FakeRig rig;
        rig.ChkVfo = form;
        FakeDaemon daemon([&](int, const std::string& line) { return rig.Answer(line); });
        RunningSession session(daemon.Port());
        ASSERT_TRUE(WaitUntil([&] { return rig.Receive() == F - 1500; })) << session.Said();
        session.Stop();
        const std::vector<std::string> lines = daemon.Lines().at(0);
        // Starts at 1 because the opening \chk_vfo goes out without the argument; its reply is
        // what tells the session to use it.
        for (std::size_t i = 1; i < lines.size(); ++i)
            EXPECT_NE(lines[i].find(" currVFO"), std::string::npos) << lines[i];
    }
}

TEST(RigSession, WaitsForADaemonAbsentAtStart)
{
    FakeRig rig;
    // The port is picked first and left without a listener, so the session fails to connect until
    // the daemon below opens on the same number.
    const int port = FakeDaemon::UnusedPort();
    RunningSession session(port);
    ASSERT_TRUE(session.WaitFor("cannot connect")) << session.Said();
    FakeDaemon daemon([&](int, const std::string& line) { return rig.Answer(line); }, port);
    // Something else could have taken the port in the meantime; this tells that apart from a
    // session that fails to retry.
    ASSERT_TRUE(daemon.Listening());
    ASSERT_TRUE(WaitUntil([&] { return rig.Receive() == F - 1500; })) << session.Said();
    EXPECT_EQ(session.Count("cannot connect"), 1) << "said once, not once per attempt";
}

TEST(RigSession, ReconnectsAfterADropReadsFirstAndSwitchesSplitOnAgain)
{
    FakeRig rig;
    std::atomic<int> answered{0};
    FakeDaemon daemon([&](int connection, const std::string& line) -> std::optional<std::string> {
        // Only lines of the first connection are counted, thanks to the short circuit: twelve get
        // an answer and the thirteenth ends the connection. Later connections are answered without
        // limit.
        if (connection == 0 && ++answered > 12)
            return std::nullopt;
        return rig.Answer(line);
    });
    RunningSession session(daemon.Port());
    ASSERT_TRUE(session.WaitFor("lost")) << session.Said();
    // The connection count is checked first, since Lines()[1] exists only once there is a second
    // connection; three lines are needed for the indexes below.
    ASSERT_TRUE(WaitUntil([&] { return daemon.Connections() >= 2 && daemon.Lines()[1].size() >= 3; }));
    const std::vector<std::string> again = daemon.Lines()[1];
    EXPECT_EQ(again[0], "\\chk_vfo");
    EXPECT_EQ(again[1], "f");
    // The fake rig keeps its split state across the drop, so this line shows that the session
    // itself repeats the command on a new connection.
    EXPECT_EQ(again[2], "S 1 VFOB");
    ASSERT_TRUE(WaitUntil([&] {
        const std::vector<std::string> lines = daemon.Lines()[1];
        return std::find_if(lines.begin(), lines.end(), [](auto& l) { return l.rfind("I ", 0) == 0; }) != lines.end();
    })) << "the split frequency is set again after the reconnect";
}

TEST(RigSession, TakesGarbageAsALostConnection)
{
    FakeRig rig;
    FakeDaemon daemon([&](int connection, const std::string& line) -> std::optional<std::string> {
        // Only the first connection gets the bad reply, so the next one can go on to tune the rig.
        if (connection == 0 && line == "f")
            return std::string("hello there\n");
        return rig.Answer(line);
    });
    RunningSession session(daemon.Port());
    // The message quotes the command and the reply without their line ends.
    ASSERT_TRUE(session.WaitFor("unexpected reply to \"f\": \"hello there\"")) << session.Said();
    ASSERT_TRUE(WaitUntil([&] { return rig.Receive() == F - 1500; })) << session.Said();
}

TEST(RigSession, ReconnectsWhenAReplyNeverComes)
{
    FakeRig rig;
    FakeDaemon daemon([&](int connection, const std::string& line) -> std::optional<std::string> {
        // An empty text leaves the connection open but sends nothing, so the client has to run
        // into its reply timeout; nullopt is what the drop test uses instead.
        if (connection == 0 && line == "t")
            return std::string();
        return rig.Answer(line);
    });
    RunningSession session(daemon.Port());
    ASSERT_TRUE(session.WaitFor("no reply to \"t\" within")) << session.Said();
    ASSERT_TRUE(WaitUntil([&] { return daemon.Connections() >= 2; }));
}

TEST(RigSession, GoesOnWithoutSplitWhenTheRigRefusesIt)
{
    FakeRig rig;
    rig.SplitRefused = true;
    FakeDaemon daemon([&](int, const std::string& line) { return rig.Answer(line); });
    RunningSession session(daemon.Port());
    ASSERT_TRUE(WaitUntil([&] { return rig.Receive() == F - 1500; })) << session.Said();
    // 300 real milliseconds are three tuner seconds, time enough for a repeated attempt or message
    // to show in the counts below.
    std::this_thread::sleep_for(300ms);
    session.Stop();
    EXPECT_EQ(session.Count("refused \"S 1 VFOB\": function not available"), 1) << session.Said();
    const std::vector<std::string> lines = daemon.Lines().at(0);
    // With split off a rig would lose the transmit frequency, so after the refusal none may be
    // sent at all.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](auto& l) { return l.rfind("I ", 0) == 0; }), 0);
}

TEST(RigSession, SaysOnceThatItCannotSeeTransmitting)
{
    FakeRig rig;
    rig.PttRefused = true;
    FakeDaemon daemon([&](int, const std::string& line) { return rig.Answer(line); });
    RunningSession session(daemon.Port());
    ASSERT_TRUE(WaitUntil([&] { return rig.Receive() == F - 1500 && rig.Transmit() == F + 1500; }))
        << session.Said();
    // About twelve PTT polls of 25 ms fit in here, so a session that kept asking would send many
    // more than one "t".
    std::this_thread::sleep_for(300ms);
    session.Stop();
    EXPECT_EQ(session.Count("does not tell its PTT"), 1) << session.Said();
    const std::vector<std::string> lines = daemon.Lines().at(0);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "t"), 1) << "not asked again";
}

TEST(RigSession, KeepsTheOffsetOfADialTurnedBetweenTwoUpdates)
{
    FakeRig rig;
    FakeDaemon daemon([&](int, const std::string& line) { return rig.Answer(line); });
    RunningSession session(daemon.Port());
    ASSERT_TRUE(WaitUntil([&] { return rig.Receive() == F - 1500; })) << session.Said();
    {
        // The block releases the lock before the waiting starts; held any longer, it would keep
        // Answer from replying and the session would stall.
        std::lock_guard lock(rig.Mutex);
        rig.Vfo += 700; // the operator's hand
    }
    // The dial went from 1295998500 to 1295999200 without a set command, and the session can learn
    // that only by reading it back.
    ASSERT_TRUE(session.WaitFor("turned by +700 Hz")) << session.Said();
    // The split follows the new sked frequency within its cadence (10 s, one real second here).
    ASSERT_TRUE(WaitUntil([&] { return rig.Transmit() == F + 700 + 1500; }, 3000ms)) << session.Said();
    EXPECT_EQ(rig.Receive(), F + 700 - 1500) << "left where the operator put it";
}

TEST(RigSession, SecondRigGetsTheTransmitFrequencyOnItsVfoAndMayComeLate)
{
    FakeRig receiver;
    FakeRig transmitter;
    FakeDaemon receiveDaemon([&](int, const std::string& line) { return receiver.Answer(line); });
    const int transmitPort = FakeDaemon::UnusedPort();
    TunerSettings settings = RunningSession::Defaults();
    // In this mode the transmit frequency goes to the other rig's main dial, which is why
    // transmitter.Receive() is checked for F + 1500 below.
    settings.Split = SplitMode::SecondRig;
    RunningSession session(receiveDaemon.Port(), settings, transmitPort);
    ASSERT_TRUE(WaitUntil([&] { return receiver.Receive() == F - 1500; })) << session.Said();
    ASSERT_TRUE(session.WaitFor("cannot connect to the transmit rig")) << session.Said();
    FakeDaemon transmitDaemon([&](int, const std::string& line) { return transmitter.Answer(line); }, transmitPort);
    ASSERT_TRUE(WaitUntil([&] { return transmitter.Receive() == F + 1500; })) << session.Said();
    // The start value is still there; "S 1 VFOB" followed by an "I" line would have replaced it.
    EXPECT_EQ(receiver.Transmit(), 145000000) << "no split on the receiving rig";
    EXPECT_EQ(receiver.Receive(), F - 1500);
}

TEST(RigSession, PutsASingleVfoBackOnReceiveWhenStopped)
{
    FakeRig rig;
    rig.PttRefused = true;
    FakeDaemon daemon([&](int, const std::string& line) { return rig.Answer(line); });
    TunerSettings settings = RunningSession::Defaults();
    settings.Split = SplitMode::OneVfo;
    settings.Periods = Schedule{15, false}; // ours from 10:00:15; the VFO takes it from 10:00:14
    RunningSession session(daemon.Port(), settings);
    // 10:00:14 comes 1.4 real seconds after the start, well inside the limit of 5 seconds. One
    // dial serves both directions here, so Receive() shows the transmit frequency.
    ASSERT_TRUE(WaitUntil([&] { return rig.Receive() == F + 1500; })) << session.Said();
    session.Stop();
    // Can be read at once, because Stop waited for the session to send its last command.
    EXPECT_EQ(rig.Receive(), F - 1500) << session.Said();
}

} // namespace
