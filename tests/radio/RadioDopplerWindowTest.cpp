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

#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>

#include <gtest/gtest.h>

#include "FakeDaemon.h"
#include "QStringPrinter.h"
#include "ScopedAppState.h"
#include "WaitFor.h"
#include "radio/RadioDopplerWindow.h"

namespace {

// The window and BetweenNow() both use these, so the frequency set on the rig and the expected one
// rest on the same geometry.
const std::array<Station, 2> Stations{Station{52.812, -6.396, 0}, Station{40.7, 74.0, 0}};

// A one-VFO rig with split on the stand-in daemon, that refuses PTT.
struct Rig {
    // Guards Vfo and Split: the daemon's callback changes them while the test polls Receive().
    std::mutex Mutex;
    // Far from 1296 MHz, so any other value means that the window has tuned the rig.
    long long Vfo = 145000000;
    long long Split = 145000000;
    std::optional<std::string> Answer(const std::string& line)
    {
        std::lock_guard lock(Mutex);
        long long value = 0;
        if (line == "\\chk_vfo")
            return std::string("0\n");
        if (line == "f")
            return std::to_string(Vfo) + "\n";
        if (line == "s")
            return std::string("1\nVFOB\n");
        if (line == "i")
            return std::to_string(Split) + "\n";
        if (line == "S 1 VFOB")
            return std::string("RPRT 0\n");
        // sscanf gives 1 only when a number was parsed; an F without one leaves Vfo alone and ends
        // in the error reply.
        if (std::sscanf(line.c_str(), "F %lld", &value) == 1) {
            Vfo = value;
            return std::string("RPRT 0\n");
        }
        if (std::sscanf(line.c_str(), "I %lld", &value) == 1) {
            Split = value;
            return std::string("RPRT 0\n");
        }
        return std::string("RPRT -11\n");
    }
    long long Receive()
    {
        std::lock_guard lock(Mutex);
        return Vfo;
    }
};

// The Doppler between the stations now at 1296 MHz by the precise model.
long long BetweenNow()
{
    const double t = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    ModelOptions options;
    options.Model = EphemerisModel::Precise;
    const double days = t / 86400;
    // Whole days and the fraction of a day go in separately: t = 129600 s is 1.5 days and gives
    // 25570 and 0.5.
    const Sky sky = ComputeSky(options, {std::floor(days) + 25569, days - std::floor(days)}, Stations);
    return std::llround(DopplerBetweenHz(1296, sky.Stations[0].Moon.RangeRateKmS, sky.Stations[1].Moon.RangeRateKmS));
}

class RadioDopplerWindowTest : public ::testing::Test {
protected:
    ScopedAppState saved_;

    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        // Removing a group's key also drops the keys below it, so what one test stored there does
        // not reach the next.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quelmar"), QStringLiteral("Quelmar"))
            .remove(QStringLiteral("RadioDoppler"));
    }

    // Returns a window that is neither shown nor started. Host and port are set through the
    // widgets, so they replace whatever the window loaded.
    std::unique_ptr<RadioDopplerWindow> Window(int port)
    {
        auto window = std::make_unique<RadioDopplerWindow>(nullptr, [] { return Stations; }, EphemerisModel::Precise);
        window->findChild<QLineEdit*>(QStringLiteral("host"))->setText(QStringLiteral("127.0.0.1"));
        window->findChild<QSpinBox*>(QStringLiteral("port"))->setValue(port);
        window->SetTimings(0.5, 0.3, 0.1, 0.1, 0.05);
        return window;
    }
    // The name must be the object name of a label in the window: findChild gives null for any
    // other, and the result is used unchecked.
    static QString Text(RadioDopplerWindow& window, const char* name)
    {
        return window.findChild<QLabel*>(QString::fromLatin1(name))->text();
    }
    // One button both starts and stops, so what a click does depends on whether the window is
    // running.
    static QPushButton* Button(RadioDopplerWindow& window)
    {
        return window.findChild<QPushButton*>(QStringLiteral("startStop"));
    }
};

TEST_F(RadioDopplerWindowTest, TunesTheRigAndShowsWhatItSets)
{
    Rig rig;
    FakeDaemon daemon([&](int, const std::string& line) { return rig.Answer(line); });
    auto window = Window(daemon.Port());
    window->show();
    Button(*window)->click();
    ASSERT_TRUE(window->Running());
    ASSERT_WITHIN(5000, rig.Receive() != 145000000);
    // The expected Doppler is worked out a moment after the window's own, and both are rounded; 2
    // Hz allows for that.
    EXPECT_NEAR(static_cast<double>(rig.Receive()), 1296000000.0 + static_cast<double>(BetweenNow()), 2);
    // The dial shown is the one set, to the hertz (below 1296 MHz when the DX recedes).
    ASSERT_WITHIN(3000, std::llround(Text(*window, "receive").section(QLatin1Char(' '), 0, 0).toDouble() * 1e6) ==
                            rig.Receive())
        << Text(*window, "receive").toStdString() << " shown, " << rig.Receive() << " Hz set";
    EXPECT_TRUE(Text(*window, "connection").startsWith(QStringLiteral("connected to 127.0.0.1:")))
        << Text(*window, "connection").toStdString();
    EXPECT_TRUE(Text(*window, "doppler").contains(QStringLiteral("between the stations")));
    ASSERT_WITHIN(3000, Text(*window, "message").contains(QStringLiteral("PTT"))) << "the refused PTT is said";
    Button(*window)->click();
    // Stopping is not finished when click() returns, so the button's text is checked only after
    // Running() has turned false.
    ASSERT_WITHIN(3000, !window->Running());
    EXPECT_EQ(Button(*window)->text(), QStringLiteral("Start"));
}

TEST_F(RadioDopplerWindowTest, StartAndStopNeverWaitForTheNetwork)
{
    // A daemon that takes the connection and never answers.
    FakeDaemon daemon([](int, const std::string&) { return std::optional<std::string>(std::string()); });
    auto window = Window(daemon.Port());
    // Longer than the fixture's timings, so that the quick stop below cannot come from a short
    // wait running out by itself.
    window->SetTimings(5, 5, 1, 1, 0.25);
    QElapsedTimer timer;
    timer.start();
    Button(*window)->click();
    EXPECT_LT(timer.elapsed(), 200);
    // Stopping before the connection exists would not test the case meant here, a stop during the
    // wait for a reply.
    ASSERT_WITHIN(3000, daemon.Connections() == 1);
    timer.restart();
    Button(*window)->click();
    EXPECT_LT(timer.elapsed(), 200);
    ASSERT_WITHIN(2000, !window->Running()) << "the stop cuts the wait for a reply";
}

TEST_F(RadioDopplerWindowTest, RefusesOneVfoWithoutASchedule)
{
    auto window = Window(FakeDaemon::UnusedPort());
    // Index 1 is SplitMode::OneVfo, as RemembersItsSettings shows. The stored settings were
    // cleared, so no period is chosen and the start is refused within the click.
    window->findChild<QComboBox*>(QStringLiteral("split"))->setCurrentIndex(1);
    Button(*window)->click();
    EXPECT_FALSE(window->Running());
    EXPECT_TRUE(Text(*window, "message").contains(QStringLiteral("schedule"))) << Text(*window, "message").toStdString();
}

TEST_F(RadioDopplerWindowTest, RemembersItsSettings)
{
    const int port = FakeDaemon::UnusedPort();
    {
        auto window = Window(port);
        window->findChild<QDoubleSpinBox*>(QStringLiteral("sked"))->setValue(10368.1);
        window->findChild<QComboBox*>(QStringLiteral("method"))->setCurrentIndex(1);
        window->findChild<QSpinBox*>(QStringLiteral("shift"))->setValue(-700);
        window->findChild<QComboBox*>(QStringLiteral("split"))->setCurrentIndex(1);
        window->findChild<QComboBox*>(QStringLiteral("step"))->setCurrentIndex(2);
        // Index 4 is 60 s. It also supplies the schedule without which the one-VFO split chosen
        // above would refuse to start.
        window->findChild<QComboBox*>(QStringLiteral("period"))->setCurrentIndex(4);
        window->findChild<QComboBox*>(QStringLiteral("half"))->setCurrentIndex(1);
        // With these oscillators 10368.1 MHz is received at 10512 - 10368.1 = 143.9 MHz, inverted,
        // and sent at 10368.1 - 10224 = 144.1 MHz.
        window->findChild<QDoubleSpinBox*>(QStringLiteral("loRx"))->setValue(10512);
        window->findChild<QCheckBox*>(QStringLiteral("invertRx"))->setChecked(true);
        window->findChild<QDoubleSpinBox*>(QStringLiteral("loTx"))->setValue(10224);
        Button(*window)->click();
        ASSERT_TRUE(window->Running());
        Button(*window)->click();
        ASSERT_WITHIN(3000, !window->Running());
    }
    // The first window is destroyed by now, so these values come from storage. The second window
    // below then shows that they also reach the widgets.
    const RadioDopplerSettings s = LoadRadioDopplerSettings();
    EXPECT_EQ(s.Port, port);
    EXPECT_DOUBLE_EQ(s.SkedMHz, 10368.1);
    EXPECT_EQ(s.Method, DopplerMethod::Cfom);
    EXPECT_EQ(s.ShiftHz, -700);
    EXPECT_EQ(s.Split, SplitMode::OneVfo);
    EXPECT_EQ(s.StepHz, 20);
    EXPECT_DOUBLE_EQ(s.PeriodSeconds, 60);
    EXPECT_FALSE(s.TransmitFirst);
    EXPECT_DOUBLE_EQ(s.LoRxMHz, 10512);
    EXPECT_TRUE(s.InvertRx);
    EXPECT_DOUBLE_EQ(s.LoTxMHz, 10224);
    // Never touched above: it must not follow InvertRx.
    EXPECT_FALSE(s.InvertTx);
    auto again = Window(port);
    EXPECT_EQ(again->findChild<QComboBox*>(QStringLiteral("method"))->currentIndex(), 1);
    EXPECT_EQ(again->findChild<QComboBox*>(QStringLiteral("period"))->currentIndex(), 4);
    EXPECT_TRUE(again->findChild<QCheckBox*>(QStringLiteral("invertRx"))->isChecked());
}

TEST_F(RadioDopplerWindowTest, EveryControlHasAName)
{
    auto window = Window(FakeDaemon::UnusedPort());
    int controls = 0;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!qobject_cast<QLineEdit*>(widget) && !qobject_cast<QAbstractSpinBox*>(widget) &&
            !qobject_cast<QComboBox*>(widget) && !qobject_cast<QAbstractButton*>(widget) &&
            !qobject_cast<QLabel*>(widget))
            continue;
        if (qobject_cast<QLineEdit*>(widget) && qobject_cast<QAbstractSpinBox*>(widget->parentWidget()))
            continue; // a spin box's own editor
        if (qobject_cast<QLabel*>(widget) && widget->objectName().isEmpty())
            continue; // a field's label
        ++controls;
        EXPECT_FALSE(widget->accessibleName().isEmpty()) << widget->objectName().toStdString();
    }
    // Without a lower bound the test would pass with nothing checked if the filters above skipped
    // too much.
    EXPECT_GT(controls, 20);
}

} // namespace
