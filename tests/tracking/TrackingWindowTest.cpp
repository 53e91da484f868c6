/*
 * Drives the rotator tracking window as a user would and checks both what it shows and what it
 * sends. A test fills the fields, starts tracking against a fake daemon on a local port, then
 * reads the window's labels and the lines that the daemon recorded. Widgets are found by object
 * name, so those names are part of what is tested. Results from the network reach the labels
 * through the event loop, hence the bounded waits in place of immediate checks. The window
 * remembers its fields between instances, so the fixture clears the stored settings before each
 * test.
 */
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTest>

#include <atomic>
#include <memory>

#include <gtest/gtest.h>

#include "FakeDaemon.h"
#include "QStringPrinter.h"
#include "ScopedAppState.h"
#include "WaitFor.h"
#include "common/UtcSeconds.h"
#include "ephemeris/Ephemeris.h"
#include "platform/ModelChoice.h"
#include "tracking/TrackingWindow.h"
#include "tracking/core/TrackedStation.h"

namespace {

// Latitude is positive to the north but longitude is positive to the west: -6.396 is shown as
// 6.3960° E and -151.2 as 151.2000° E. Index 0 is the first entry of the station box and index 1
// the second.
const std::array<Station, 2> Stations{Station{52.812, -6.396, 0}, Station{-33.9, -151.2, 0}};

// The fixture holds only the saved program state. Windows and daemons are locals of the test
// bodies, so they are gone before that state is put back.
class TrackingWindowTest : public ::testing::Test {
protected:
    ScopedAppState saved_;

    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        // A window that has run leaves its fields behind for the next one. Without this, the test
        // of defaults could find port 4599 from another test instead of 4533.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quelmar"), QStringLiteral("Quelmar"))
            .remove(QStringLiteral("Tracking"));
    }

    // A window on the given port with the classic series and short waits.
    std::unique_ptr<TrackingWindow> Window(int port, const QString& park = {})
    {
        // The constructor loads the remembered settings first, and the calls below then override
        // host, port, model and park position. Station, deadband, minimum elevation and Park on
        // Stop are left as loaded, so a test that builds several windows must set those itself
        // where they matter.
        auto window = std::make_unique<TrackingWindow>(nullptr, [] { return Stations; });
        window->findChild<QLineEdit*>(QStringLiteral("host"))->setText(QStringLiteral("127.0.0.1"));
        window->findChild<QSpinBox*>(QStringLiteral("port"))->setValue(port);
        window->findChild<QComboBox*>(QStringLiteral("model"))->setCurrentIndex(1);
        window->findChild<QLineEdit*>(QStringLiteral("park"))->setText(park);
        window->SetTimings(0.5, 0.3, 0.1, 0.05);
        return window;
    }

    // The name must belong to an existing label, because the pointer is used without a check. The
    // same holds for the two button helpers.
    static QString Text(TrackingWindow& window, const char* name)
    {
        return window.findChild<QLabel*>(QString::fromLatin1(name))->text();
    }
    // One button both starts and stops tracking. Its object name stays the same while its caption
    // changes.
    static QPushButton* Button(TrackingWindow& window)
    {
        return window.findChild<QPushButton*>(QStringLiteral("startStop"));
    }
    static QPushButton* Button(TrackingWindow& window, const char* name)
    {
        return window.findChild<QPushButton*>(QString::fromLatin1(name));
    }

    // The moves ("P ...") the daemon received on its first connection.
    static std::vector<std::string> Moves(const FakeDaemon& daemon)
    {
        std::vector<std::string> moves;
        // Works on a copy of the daemon's record, which is empty until a connection has been made;
        // the result is then an empty list, so callers can poll this from the start.
        const std::vector<std::vector<std::string>> lines = daemon.Lines();
        if (!lines.empty())
            for (const std::string& line : lines[0])
                if (line.rfind("P ", 0) == 0)
                    moves.push_back(line);
        return moves;
    }
    // Compares a prefix, so a test can name the azimuth and ignore how many decimals and what
    // elevation follow: "P 123.4" matches whether or not more digits come after it. It is false
    // while there are no moves, so its negation is also true then.
    static bool LastMoveIs(const FakeDaemon& daemon, const std::string& prefix)
    {
        const std::vector<std::string> moves = Moves(daemon);
        return !moves.empty() && moves.back().rfind(prefix, 0) == 0;
    }
};

// Builds the window directly instead of through the fixture's helper, which would overwrite the
// host, port, model and park defaults. The values checked are those of a user with no stored
// settings.
TEST_F(TrackingWindowTest, ShowsItsFieldsWithDefaultsAndNames)
{
    TrackingWindow window(nullptr, [] { return Stations; });
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Rotator tracking"));
    EXPECT_TRUE(window.isWindow());
    EXPECT_EQ(window.findChild<QLineEdit*>(QStringLiteral("host"))->text(), QStringLiteral("localhost"));
    EXPECT_EQ(window.findChild<QSpinBox*>(QStringLiteral("port"))->value(), 4533);
    EXPECT_EQ(window.findChild<QComboBox*>(QStringLiteral("station"))->currentIndex(), 0);
    EXPECT_NEAR(window.findChild<QDoubleSpinBox*>(QStringLiteral("deadband"))->value(), 0.5, 1e-9);
    EXPECT_NEAR(window.findChild<QDoubleSpinBox*>(QStringLiteral("minElevation"))->value(), 0, 1e-9);
    EXPECT_EQ(window.findChild<QLineEdit*>(QStringLiteral("park"))->text(), QString());
    EXPECT_EQ(Button(window)->text(), QStringLiteral("Start"));
    EXPECT_EQ(Text(window, "connection"), QStringLiteral("not connected"));

    struct Field {
        const char* objectName;
        const char* accessibleName;
    };
    // The start button's accessible name is its caption, "Start" while idle. The next test checks
    // that it changes to "Stop" together with the caption.
    const Field fields[] = {{"host", "Host"},       {"port", "Port"},
                            {"station", "Station"}, {"model", "Model"},
                            {"deadband", "Deadband"}, {"minElevation", "Minimum elevation"},
                            {"park", "Park position"}, {"startStop", "Start"}};
    for (const Field& f : fields) {
        SCOPED_TRACE(f.objectName);
        QWidget* widget = window.findChild<QWidget*>(QString::fromLatin1(f.objectName));
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->accessibleName(), QString::fromLatin1(f.accessibleName));
    }
}

// Follows one whole session through the button: start, connect, show both positions, stop. The
// daemon's record then shows that the session opened with the state query and ended with the stop
// command.
TEST_F(TrackingWindowTest, TracksShowsTheStateAndStopsTheRotator)
{
    // The simulated rotator's position, kept between calls by the handler below. Declared before
    // the daemon so that it outlives the handler, which refers to it; the other tests with an
    // ideal rotator keep the same order.
    double az = 0, el = 0;
    FakeDaemon daemon([&](int, const std::string& line) { return IdealRotator(line, az, el); });
    ASSERT_TRUE(daemon.Listening());
    auto window = Window(daemon.Port());
    window->show();
    QTest::mouseClick(Button(*window), Qt::LeftButton);
    // Checked without a wait: the caption must change during the click itself, before any
    // connection exists.
    EXPECT_EQ(Button(*window)->text(), QStringLiteral("Stop"));
    EXPECT_EQ(Button(*window)->accessibleName(), QStringLiteral("Stop"));
    const QString connected = QStringLiteral("connected to 127.0.0.1:%1").arg(daemon.Port());
    ASSERT_EQ_WITHIN(5000, Text(*window, "connection"), connected);
    ASSERT_WITHIN(5000, Text(*window, "moon").startsWith(QStringLiteral("az ")));
    ASSERT_WITHIN(5000, Text(*window, "rotator").startsWith(QStringLiteral("az ")));
    // The fields are fixed while tracking runs.
    EXPECT_FALSE(window->findChild<QLineEdit*>(QStringLiteral("host"))->isEnabled());

    QTest::mouseClick(Button(*window), Qt::LeftButton);
    // The caption returns to "Start" only when the session has ended, so the daemon's record is
    // read after the last command has gone out.
    ASSERT_EQ_WITHIN(5000, Button(*window)->text(), QStringLiteral("Start"));
    EXPECT_FALSE(window->Running());
    EXPECT_EQ(Text(*window, "connection"), QStringLiteral("not connected"));
    EXPECT_EQ(Text(*window, "lastError"), QStringLiteral("none"));
    const std::vector<std::string> lines = daemon.Lines().at(0);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "\\dump_state");
    EXPECT_EQ(lines.back(), "S");
}

// Every value set here differs from its default, so a field that was not stored would show up as a
// default in the second window. The inner block destroys the first window before the second one
// loads its settings.
TEST_F(TrackingWindowTest, SettingsAreRememberedForTheUser)
{
    {
        auto window = Window(4599, QStringLiteral("180,5"));
        window->findChild<QComboBox*>(QStringLiteral("station"))->setCurrentIndex(1);
        window->findChild<QDoubleSpinBox*>(QStringLiteral("deadband"))->setValue(1.25);
        window->findChild<QDoubleSpinBox*>(QStringLiteral("minElevation"))->setValue(3);
        // No daemon is started for this test. Start needs only valid fields to begin a session,
        // and that session need not connect for the settings to be kept.
        window->Start();
        window->Stop();
        ASSERT_WITHIN(5000, !window->Running());
    }
    TrackingWindow again(nullptr, [] { return Stations; });
    EXPECT_EQ(again.findChild<QLineEdit*>(QStringLiteral("host"))->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(again.findChild<QSpinBox*>(QStringLiteral("port"))->value(), 4599);
    EXPECT_EQ(again.findChild<QComboBox*>(QStringLiteral("station"))->currentIndex(), 1);
    EXPECT_EQ(again.findChild<QComboBox*>(QStringLiteral("model"))->currentIndex(), 1);
    EXPECT_NEAR(again.findChild<QDoubleSpinBox*>(QStringLiteral("deadband"))->value(), 1.25, 1e-9);
    EXPECT_NEAR(again.findChild<QDoubleSpinBox*>(QStringLiteral("minElevation"))->value(), 3, 1e-9);
    EXPECT_EQ(again.findChild<QLineEdit*>(QStringLiteral("park"))->text(), QStringLiteral("180,5"));
}

// The window opens with the AZ/EL window's model; one chosen here (and used)
// holds until the AZ/EL window's model is chosen again.
TEST_F(TrackingWindowTest, OpensWithTheAzElModelUnlessChosenHere)
{
    // Opens a window with the given AZ/EL model and reads the model it selected, without starting
    // it. The two checks that follow give different answers in turn, which shows that merely
    // opening a window does not count as choosing a model here.
    const auto opened = [](EphemerisModel azel) {
        const StationsSource stations = [] { return Stations; };
        TrackingWindow window(nullptr, stations, azel);
        return window.findChild<QComboBox*>(QStringLiteral("model"))->currentText();
    };
    EXPECT_EQ(opened(EphemerisModel::Precise), QStringLiteral("precise"));
    EXPECT_EQ(opened(EphemerisModel::Series), QStringLiteral("classic series"));

    {
        auto window = Window(FakeDaemon::UnusedPort());
        // Entry 0 is "precise". Start makes it this window's own choice, so it then wins over the
        // Series model passed in, until the own choices are forgotten.
        window->findChild<QComboBox*>(QStringLiteral("model"))->setCurrentIndex(0);
        window->Start();
        window->Stop();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Running(); }, 5000));
    }
    EXPECT_EQ(opened(EphemerisModel::Series), QStringLiteral("precise")) << "the choice made here";
    ForgetOwnModels(); // the AZ/EL window's model was chosen
    EXPECT_EQ(opened(EphemerisModel::Series), QStringLiteral("classic series"));
}

// The network's waits happen on the worker: a reply timeout far longer than
// Start and Stop may take shows that neither waits for it.
TEST_F(TrackingWindowTest, FaultsAreShownInWordsWhileTheWindowStaysResponsive)
{
    struct Case {
        const char* name;
        bool listening;
        const char* error;
    };
    const Case cases[] = {
        {"refused", false, "Connection refused"},
        {"silent daemon", true, "no reply to \"\\dump_state\" within 2 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stays null in the refused case, where the port has no listener and the connection is
        // turned down at once. In the other case the daemon accepts the connection but its handler
        // gives no usable reply, so the error comes from the reply timeout.
        std::unique_ptr<FakeDaemon> daemon;
        int port = FakeDaemon::UnusedPort();
        if (c.listening) {
            daemon = std::make_unique<FakeDaemon>([](int, const std::string&) { return std::optional<std::string>(""); });
            port = daemon->Port();
        }
        auto window = Window(port);
        // Replaces the helper's short waits. The 2 s here is the figure quoted in the expected
        // message, and it is twice the 1000 ms allowed to Start and Stop, so a call that waited
        // for the reply would fail the check. The 6000 ms waits leave room for the timeout to run
        // out.
        window->SetTimings(2, 2, 0.1, 0.05);
        QElapsedTimer clock;
        clock.start();
        window->Start();
        EXPECT_LT(clock.elapsed(), 1000) << "Start waited for the network";
        ASSERT_WITHIN(6000, Text(*window, "lastError").contains(QString::fromLatin1(c.error)));
        EXPECT_EQ(Text(*window, "connection"), QStringLiteral("not connected"));
        // A network fault does not end the session: only Stop does, and until then the worker
        // keeps trying.
        EXPECT_TRUE(window->Running()) << "tracking gave up";
        clock.restart();
        window->Stop();
        EXPECT_LT(clock.elapsed(), 1000) << "Stop waited for the network";
        ASSERT_WITHIN(6000, !window->Running());
    }
}

// A bad park position must be refused by Start itself, before any session begins, so the result is
// checked without waiting. An accepted one starts a session even though nothing listens on the
// port.
TEST_F(TrackingWindowTest, ParkPositionIsChecked)
{
    struct Case {
        const char* text;
        const char* error; // empty: accepted
    };
    // Empty text means no park position and is accepted. Spaces around either number are ignored,
    // so " -90.5 , 10 " is valid. Exactly two numbers are needed: "180" has too few and "180,0,0"
    // too many. "900,0" is well formed but its azimuth lies beyond 720.
    const Case cases[] = {
        {"", ""},
        {"180,0", ""},
        {" -90.5 , 10 ", ""},
        {"180", "is not azimuth,elevation"},
        {"north,0", "is not azimuth,elevation"},
        {"180,0,0", "is not azimuth,elevation"},
        {"900,0", "is outside azimuth -360 to 720"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto window = Window(FakeDaemon::UnusedPort(), QString::fromLatin1(c.text));
        window->Start();
        if (*c.error) {
            EXPECT_FALSE(window->Running());
            EXPECT_TRUE(Text(*window, "lastError").contains(QString::fromLatin1(c.error))) << Text(*window, "lastError").toStdString();
        } else {
            EXPECT_TRUE(window->Running());
            // The window is destroyed straight after this, possibly while its worker is still
            // ending, so closing must cope with a session that has only been asked to stop.
            window->Stop();
        }
    }
}

// Asking twice with the same parent must give the same window, shown as a top-level window
// although it has a parent. Counting the calls to the stations source proves that opening does not
// read them, so a station changed after opening is still picked up at Start.
TEST_F(TrackingWindowTest, ShowTrackingWindowKeepsOneWindowPerParent)
{
    QWidget parent;
    int reads = 0;
    const StationsSource counted = [&] {
        ++reads;
        return Stations;
    };
    TrackingWindow* first = ShowTrackingWindow(&parent, counted, EphemerisModel::Series);
    TrackingWindow* second = ShowTrackingWindow(&parent, counted, EphemerisModel::Series);
    EXPECT_EQ(first, second);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(first->isWindow());
    EXPECT_EQ(reads, 0) << "stations are read at Start, not before";
}

// The first pair of coordinates must land at index 0 and the second at index 1, with their signs
// unchanged: the state and the stations share the west-positive longitude.
TEST_F(TrackingWindowTest, StationsOfTheEphemerisState)
{
    EphemerisState state;
    state.Latitude1 = 52.8;
    state.Longitude1 = -6.4;
    state.Latitude2 = -33.9;
    state.Longitude2 = -151.2;
    const std::array<Station, 2> stations = StationsOf(state);
    EXPECT_NEAR(stations[0].Latitude, 52.8, 1e-12);
    EXPECT_NEAR(stations[0].Longitude, -6.4, 1e-12);
    EXPECT_NEAR(stations[1].Latitude, -33.9, 1e-12);
    EXPECT_NEAR(stations[1].Longitude, -151.2, 1e-12);
}

// Stop and closing while a reply is awaited from a daemon that never
// answers: neither waits for the reply timeout, and the worker ends at once.
TEST_F(TrackingWindowTest, StopAndCloseNeverWaitForTheNetwork)
{
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "close" : "stop");
        // Atomic because the daemon's handler may run outside the test's thread. Declared before
        // the daemon, whose handler refers to it.
        std::atomic<bool> asked{false};
        FakeDaemon daemon([&](int, const std::string&) {
            asked = true;
            return std::optional<std::string>("");
        });
        auto window = Window(daemon.Port());
        // With 3 s waits, a Stop or close that sat out the reply would far exceed the 500 ms and
        // 1000 ms limits below.
        window->SetTimings(3, 3, 0.1, 0.05);
        window->Start();
        // Ensures that the worker has sent its query and is waiting for the answer. Stopping
        // earlier could pass without testing an interrupted wait.
        ASSERT_WITHIN(5000, asked.load());
        QElapsedTimer clock;
        clock.start();
        if (close) {
            // Destroys the window in the middle of the session, without a Stop, so the time
            // measured covers its whole destructor.
            window.reset();
            EXPECT_LT(clock.elapsed(), 500) << "closing waited for the network";
        } else {
            window->Stop();
            // The 5 s here only keeps a hung worker from blocking the test; the limit that matters
            // is the 1000 ms checked next.
            ASSERT_WITHIN(5000, !window->Running());
            EXPECT_LT(clock.elapsed(), 1000) << "the worker waited out the reply";
        }
    }
}

// The tracker's state and its reason in words, as the command line prints
// them: here the Moon is always below the minimum elevation of 90°.
TEST_F(TrackingWindowTest, ShowsWhyTheRotatorHoldsOrParks)
{
    struct Case {
        const char* park;
        const char* state;
    };
    // Without a park position the rotator holds where it is; with one it is sent there. The typed
    // "180, 0" comes back with one decimal, as "az 180.0 el 0.0".
    const Case cases[] = {
        {"", "Moon below 90.0° elevation: holding"},
        {"180, 0", "Moon below 90.0° elevation: parking at az 180.0 el 0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.park);
        double az = 0, el = 0;
        FakeDaemon daemon([&](int, const std::string& line) { return IdealRotator(line, az, el); });
        auto window = Window(daemon.Port(), QString::fromUtf8(c.park));
        window->findChild<QDoubleSpinBox*>(QStringLiteral("minElevation"))->setValue(90);
        QLabel* state = window->findChild<QLabel*>(QStringLiteral("trackerState"));
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->accessibleName(), QStringLiteral("Tracking state"));
        window->Start();
        // The expected text contains a degree sign, which takes two bytes in UTF-8. Reading it as
        // Latin-1 would give two characters and the comparison would fail.
        ASSERT_EQ_WITHIN(5000, state->text(), QString::fromUtf8(c.state));
        EXPECT_EQ(Text(*window, "lastError"), QStringLiteral("none"));
        window->Stop();
        ASSERT_WITHIN(5000, !window->Running());
    }
}

// What is no longer true leaves the screen: the refusal once connected, the
// positions after Stop and at the start of a session that never connects, the
// live position once the daemon is lost (noticed between moves).
TEST_F(TrackingWindowTest, StaleStateIsCleared)
{
    // The same port is used throughout: first with no listener, so that the connection is refused,
    // then for each daemon started later. The window has to find them by retrying, with no new
    // Start.
    const int port = FakeDaemon::UnusedPort();
    auto window = Window(port);
    window->SetTimings(0.5, 0.3, 0.1, 0.05, 0.2);
    window->Start();
    ASSERT_WITHIN(5000, Text(*window, "lastError").contains(QStringLiteral("Connection refused")));

    double az = 0, el = 0;
    auto daemon =
        std::make_unique<FakeDaemon>([&](int, const std::string& line) { return IdealRotator(line, az, el); }, port);
    ASSERT_TRUE(daemon->Listening());
    ASSERT_WITHIN(5000, Text(*window, "connection").startsWith(QStringLiteral("connected")));
    // No events are processed between the wait above and this check, so the old error must be
    // cleared no later than the moment the label says "connected". The checks after the loss of
    // the daemon rely on the same order.
    EXPECT_EQ(Text(*window, "lastError"), QStringLiteral("none"));
    ASSERT_WITHIN(5000, Text(*window, "rotator").startsWith(QStringLiteral("az ")));

    // Destroying the daemon drops the open connection. The error must then speak of a lost
    // connection, unlike the refusal seen before the first one.
    daemon.reset();
    ASSERT_WITHIN(5000, Text(*window, "lastError").contains(QStringLiteral(" lost: ")));
    EXPECT_EQ(Text(*window, "connection"), QStringLiteral("not connected"));
    EXPECT_EQ(Text(*window, "rotator"), QStringLiteral("-"));

    // Reconnects within the same session, so there are live positions on screen for Stop to clear.
    daemon =
        std::make_unique<FakeDaemon>([&](int, const std::string& line) { return IdealRotator(line, az, el); }, port);
    ASSERT_WITHIN(5000, Text(*window, "rotator").startsWith(QStringLiteral("az ")));
    window->Stop();
    ASSERT_WITHIN(5000, !window->Running());
    EXPECT_EQ(Text(*window, "moon"), QStringLiteral("-"));
    EXPECT_EQ(Text(*window, "rotator"), QStringLiteral("-"));

    // With the daemon gone, the new session cannot connect, and the position labels must still
    // show "-" directly after Start.
    daemon.reset();
    window->Start();
    EXPECT_EQ(Text(*window, "moon"), QStringLiteral("-"));
    EXPECT_EQ(Text(*window, "rotator"), QStringLiteral("-"));
    window->Stop();
    ASSERT_WITHIN(5000, !window->Running());
}

} // namespace

namespace {

// While tracking runs, "Go to" and "Park now" send the rotator there and hold
// it, the Moon not followed, until "Follow the Moon".
TEST_F(TrackingWindowTest, ManualMovesHoldUntilTheMoonIsFollowedAgain)
{
    double az = 0, el = 0;
    FakeDaemon daemon([&](int, const std::string& line) { return IdealRotator(line, az, el); });
    ASSERT_TRUE(daemon.Listening());
    // Azimuths with one equivalent within the rotator's travel (-180 to 450).
    auto window = Window(daemon.Port(), QStringLiteral("150,5"));
    // The Moon cannot be below -90°, so the tracker has a move to send at whatever time the test
    // runs.
    window->findChild<QDoubleSpinBox*>(QStringLiteral("minElevation"))->setValue(-90);
    for (const char* name : {"goTo", "parkNow", "followMoon"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Button(*window, name)->isEnabled()) << "only while tracking runs";
    }
    window->show();
    window->Start();
    // The first move proves that the Moon is being followed, so the moves that come later can be
    // told apart as manual ones.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Moves(daemon).empty(); }, 5000));
    EXPECT_TRUE(Button(*window, "goTo")->isEnabled());

    // 123.4 has a single equivalent within the travel: 483.4 is above 450 and -236.6 is below
    // -180. The same goes for the park azimuth 150 (510 and -210). An azimuth such as 180 could
    // also be reached as -180, and the expected command would be ambiguous.
    window->findChild<QDoubleSpinBox*>(QStringLiteral("goToAzimuth"))->setValue(123.4);
    window->findChild<QDoubleSpinBox*>(QStringLiteral("goToElevation"))->setValue(45);
    QTest::mouseClick(Button(*window, "goTo"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return LastMoveIs(daemon, "P 123.4"); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Text(*window, "trackerState").startsWith(QStringLiteral("going to az 123.4 el 45.0")); }, 5000))
        << Text(*window, "trackerState").toStdString();
    // Counted only after the state label confirms the manual move. Following the Moon would add
    // moves during the wait, so an unchanged count shows that the position is held.
    const std::size_t moves = Moves(daemon).size();
    QTest::qWait(300); // several ticks
    EXPECT_EQ(Moves(daemon).size(), moves) << "held: the Moon is not followed";

    QTest::mouseClick(Button(*window, "parkNow"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return LastMoveIs(daemon, "P 150"); }, 5000));
    // Looks for the park elevation. The space before the 5 matters: without it, the 5 inside "150"
    // would match too.
    EXPECT_NE(Moves(daemon).back().find(" 5"), std::string::npos) << Moves(daemon).back();

    QTest::mouseClick(Button(*window, "followMoon"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Text(*window, "trackerState") == QStringLiteral("following the Moon again"); }, 5000))
        << Text(*window, "trackerState").toStdString();
    // A last move that no longer begins with the park azimuth shows that the rotator has left it
    // for the Moon.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !LastMoveIs(daemon, "P 150"); }, 5000));

    window->Stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Running(); }, 5000));
    EXPECT_FALSE(Button(*window, "goTo")->isEnabled());
    // A park position is set, yet no move follows the stop command: parking at the end happens
    // only when it is asked for.
    EXPECT_EQ(daemon.Lines().at(0).back(), "S") << "Park on Stop is off";
}

// "Park on Stop" parks after stopping; it is remembered, and needs a park
// position.
TEST_F(TrackingWindowTest, ParkOnStopParksAfterTheStop)
{
    {
        // No park position is given here, so Start refuses at once and shows the reason; the port
        // is not used.
        auto window = Window(4599);
        window->findChild<QCheckBox*>(QStringLiteral("parkOnStop"))->setChecked(true);
        window->Start();
        EXPECT_FALSE(window->Running());
        EXPECT_EQ(Text(*window, "lastError"), QStringLiteral("Park on Stop needs a park position (for example 180,0)"));
    }
    double az = 0, el = 0;
    FakeDaemon daemon([&](int, const std::string& line) { return IdealRotator(line, az, el); });
    ASSERT_TRUE(daemon.Listening());
    {
        auto window = Window(daemon.Port(), QStringLiteral("150,10"));
        window->findChild<QCheckBox*>(QStringLiteral("parkOnStop"))->setChecked(true);
        window->Start();
        // Waits until the rotator's position has been read, so that Stop acts on a live connection
        // over which the parking move can be sent.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Text(*window, "rotator").startsWith(QStringLiteral("az ")); }, 5000));
        window->Stop();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Running(); }, 5000));
    }
    const std::vector<std::string> lines = daemon.Lines().at(0);
    ASSERT_GE(lines.size(), 2u);
    // Order matters: the rotator is stopped first, and the parking move comes after, as the last
    // line. If parking came first, the stop command would cut it short.
    EXPECT_EQ(lines[lines.size() - 2], "S");
    EXPECT_EQ(lines.back().rfind("P 150", 0), 0u) << lines.back();
    TrackingWindow again(nullptr, [] { return Stations; });
    EXPECT_TRUE(again.findChild<QCheckBox*>(QStringLiteral("parkOnStop"))->isChecked());
}

// Once tracking starts the window tells where the tracked station is, with
// its locator, and when the Moon next rises above the minimum there.
TEST_F(TrackingWindowTest, ShowsTheTrackedStationAndTheNextMoonrise)
{
    double az = 0, el = 0;
    FakeDaemon daemon([&](int, const std::string& line) { return IdealRotator(line, az, el); });
    ASSERT_TRUE(daemon.Listening());
    // Stations are numbered from 1 here, so both the box entry and the array index are one less.
    // Locator example for the first: longitude 6.396 + 180 = 186.396 gives J, 3, e and latitude
    // 52.812 + 90 = 142.812 gives O, 2, t, interleaved as JO32et.
    struct Case {
        int station;
        double minimum;
        const char* text;
    } const cases[] = {
        {1, 5, "52.8120° N, 6.3960° E, locator JO32et"},
        {2, 0, "33.9000° S, 151.2000° E, locator QF56oc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto window = Window(daemon.Port());
        window->findChild<QComboBox*>(QStringLiteral("station"))->setCurrentIndex(c.station - 1);
        window->findChild<QDoubleSpinBox*>(QStringLiteral("minElevation"))->setValue(c.minimum);
        EXPECT_EQ(Text(*window, "trackedStation"), QStringLiteral("-"));
        // Taken just before Start, so that the search below begins at nearly the same second as
        // the window's own.
        const long long from = UtcSecondOf(std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
        window->Start();
        // Expected as soon as Start returns, unlike the next moonrise, which may arrive later and
        // is waited for.
        EXPECT_EQ(Text(*window, "trackedStation"), QString::fromUtf8(c.text));
        const std::optional<long long> rise =
            NextMoonrise({}, Stations[static_cast<std::size_t>(c.station - 1)], c.minimum, from);
        ASSERT_TRUE(rise);
        // Turns the ISO text into the window's form: the T between date and time becomes a space
        // and the last character, the UTC mark, is cut off, to be replaced by " UTC" in the
        // comparison.
        QString expected = QString::fromStdString(IsoUtcText(*rise, false)).replace(QLatin1Char('T'), QLatin1Char(' '));
        expected.chop(1);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return Text(*window, "nextMoonrise") == expected + QStringLiteral(" UTC"); }, 5000))
            << Text(*window, "nextMoonrise").toStdString();
        window->Stop();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Running(); }, 5000));
    }
}

// The window fits a 1024 x 768 screen with its new controls, each named for
// assistive technology; a message that wraps moves nothing.
TEST_F(TrackingWindowTest, FitsTheScreenAndKeepsItsLayoutWhenAMessageWraps)
{
    auto window = Window(FakeDaemon::UnusedPort());
    const QSize hint = window->sizeHint();
    EXPECT_LE(hint.width(), 1024);
    EXPECT_LE(hint.height(), 768 - 60) << "room for the title bar and a panel";

    struct Named {
        const char* objectName;
        const char* accessibleName;
    } const named[] = {{"parkOnStop", "Park on Stop"},
                       {"goToAzimuth", "Go to azimuth"},
                       {"goToElevation", "Go to elevation"},
                       {"goTo", "Go to"},
                       {"parkNow", "Park now"},
                       {"followMoon", "Follow the Moon"},
                       {"trackedStation", "Tracked station"},
                       {"nextMoonrise", "Next moonrise"}};
    for (const Named& n : named) {
        SCOPED_TRACE(n.objectName);
        QWidget* widget = window->findChild<QWidget*>(QString::fromLatin1(n.objectName));
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->accessibleName(), QString::fromUtf8(n.accessibleName));
    }

    window->show();
    // Lets the window finish its first layout, so that the sizes recorded next are settled ones.
    QTest::qWait(50);
    const QSize size = window->size();
    const QRect button = Button(*window)->geometry();
    const QRect rotator = window->findChild<QLabel*>(QStringLiteral("rotator"))->geometry();
    // Not an azimuth and elevation, so Start refuses it without using the network. The length is
    // the point: the error quotes enough text to wrap over several lines.
    window->findChild<QLineEdit*>(QStringLiteral("park"))
        ->setText(QStringLiteral("north east by a little way north of the old tower behind the hill and the trees"));
    window->Start();
    ASSERT_TRUE(Text(*window, "lastError").startsWith(QStringLiteral("the park position")));
    // Gives a layout change time to take effect; comparing at once could miss a shift that was
    // still pending.
    QTest::qWait(50);
    EXPECT_EQ(window->size(), size);
    EXPECT_EQ(Button(*window)->geometry(), button);
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("rotator"))->geometry(), rotator);
}

} // namespace
