/*
 * Checks the conditions window by reading its labels and comparing them with figures computed
 * directly by the core. The fixture puts a fixed instant, two stations and a model into the
 * application context that the windows are built on, and clears the stored window settings first.
 * Core then feeds the same inputs to a calculator of its own, so a difference comes from the
 * window's wiring, rounding or formatting. Other tests change the spin boxes or the context and
 * expect the window to follow, and some look at wording, saved settings and size.
 */
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "ScopedAppState.h"
#include "WaitFor.h"
#include "common/Calendar.h"
#include "conditions/ConditionsWindow.h"

namespace {

class ConditionsWindowTest : public ::testing::Test {
protected:
    // The windows are built on the context held here, so a test changes what a window sees by
    // changing this state.
    ScopedAppState saved_;

    void SetUp() override
    {
        // Comes before the first access to settings or files, so that Qt's standard locations
        // already point to the test directories.
        QStandardPaths::setTestModeEnabled(true);
        // A window loads its stored settings when built. Without this, the 1296 MHz saved by one
        // test would replace the defaults another test starts from.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quelmar"), QStringLiteral("Quelmar"))
            .remove(ConditionsWindow::SettingsGroup);
        EphemerisState& state = saved_.Context().ephemeris;
        state.Latitude1 = 52.812;
        state.Longitude1 = -6.396;
        state.Latitude2 = 40.729;
        state.Longitude2 = 74.625;
        state.ClockDate = DayNumberFromCivil(2026, 12, 16);
        // The time of day is a fraction of a day: 18:30 is 66600 / 86400, about 0.7708.
        state.ClockTime = (18 * 3600 + 30 * 60) / 86400.0;
        saved_.Context().model = EphemerisModel::Precise;
    }

    // Finds a label by its object name. A missing one yields a text that names it, so the
    // comparison fails with a readable message instead of following a null pointer.
    static QString Text(const ConditionsWindow& window, const QString& name)
    {
        const auto* label = window.findChild<QLabel*>(name);
        return label != nullptr ? label->text() : QStringLiteral("<no label %1>").arg(name);
    }

    // The number a label shows, read back as the locale writes it.
    static double Number(const ConditionsWindow& window, const QString& name)
    {
        const QString text = Text(window, name);
        bool ok = false;
        // Only the part before the first space is parsed, which cuts off the unit and any word
        // after it. A failed parse gives 0 and is reported by the check below.
        const double value = QLocale().toDouble(text.section(QLatin1Char(' '), 0, 0), &ok);
        EXPECT_TRUE(ok) << name.toStdString() << ": " << text.toStdString();
        return value;
    }

    // Computes the reference figures from the context as it is at the time of the call, so it must
    // be called after a test's changes. Options other than the model keep their defaults.
    PathConditions Core(const ConditionsSetup& setup) const
    {
        ConditionsCalculator calculator(TheSkyMap());
        ModelOptions options;
        options.Model = saved_.Context().model;
        const EphemerisState& state = saved_.Context().ephemeris;
        return calculator.Compute(options, {state.ClockDate, state.ClockTime}, StationsOf(state), setup);
    }
};

// Describes one label: its object name, how to take its value from the core's result, and how it
// is written. The decimals also set how far label and core may differ.
struct Shown {
    const char* name;
    std::function<double(const PathConditions&, std::size_t)> value;
    int decimals;
    const char* unit;
};

// The station number is appended to each name, so "skyTemp" is looked up as "skyTemp1" and
// "skyTemp2" for indexes 0 and 1. A new figure per station needs only a row here.
const Shown PerStation[] = {
    {"moonAzimuth", [](const PathConditions& c, std::size_t i) { return c.Stations[i].Moon.Azimuth; }, 2, "deg"},
    {"moonElevation", [](const PathConditions& c, std::size_t i) { return c.Stations[i].Moon.Elevation; }, 2, "deg"},
    {"moonDistance", [](const PathConditions& c, std::size_t i) { return c.Stations[i].Moon.DistanceKm; }, 0, "km"},
    {"echoDelay", [](const PathConditions& c, std::size_t i) { return c.Stations[i].EchoDelayS; }, 4, "s"},
    {"dopplerEcho", [](const PathConditions& c, std::size_t i) { return c.Stations[i].DopplerEchoHz; }, 0, "Hz"},
    {"dopplerEchoRate", [](const PathConditions& c, std::size_t i) { return c.Stations[i].DopplerEchoRateHzMin; }, 2,
     "Hz/min"},
    {"spreadEcho", [](const PathConditions& c, std::size_t i) { return c.Stations[i].SpreadEchoHz; }, 1, "Hz"},
    {"parallactic", [](const PathConditions& c, std::size_t i) { return c.Stations[i].ParallacticDeg; }, 1, "deg"},
    {"skyTemp", [](const PathConditions& c, std::size_t i) { return c.Stations[i].SkyK; }, 1, "K"},
    {"moonFill", [](const PathConditions& c, std::size_t i) { return 100 * c.Stations[i].MoonFill; }, 1, "%"},
    {"antennaTemp", [](const PathConditions& c, std::size_t i) { return c.Stations[i].AntennaK; }, 1, "K"},
    {"coldTemp", [](const PathConditions& c, std::size_t i) { return c.Stations[i].ColdK; }, 1, "K"},
    {"dgrd", [](const PathConditions& c, std::size_t i) { return c.Stations[i].DgrdDb; }, 1, "dB"},
};

// These figures belong to both stations together. Their functions ignore the index but keep the
// parameter, so the same check serves both tables.
const Shown OfThePath[] = {
    {"dopplerBetween", [](const PathConditions& c, std::size_t) { return c.DopplerBetweenHz; }, 0, "Hz"},
    {"dopplerBetweenRate", [](const PathConditions& c, std::size_t) { return c.DopplerBetweenRateHzMin; }, 2, "Hz/min"},
    {"spreadBetween", [](const PathConditions& c, std::size_t) { return c.SpreadBetweenHz; }, 1, "Hz"},
    {"polOffset", [](const PathConditions& c, std::size_t) { return c.PolOffsetDeg; }, 1, "deg"},
    {"mnr", [](const PathConditions& c, std::size_t) { return c.MnrDb; }, 1, "dB"},
    {"moonSun", [](const PathConditions& c, std::size_t) { return c.MoonSunDeg; }, 1, "deg"},
};

// Every figure is the core's for the AZ/EL window's instant, stations and
// model, rounded as shown, with its unit and a name for screen readers.
TEST_F(ConditionsWindowTest, ShowsTheCoresFiguresWithUnitsAndNames)
{
    for (const char* locale : {"C", "de_DE"}) {
        SCOPED_TRACE(locale);
        // Has to come before the window is built and before Number runs, because both sides must
        // write and read with the same default locale. German uses a decimal comma.
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        for (const EphemerisModel model : {EphemerisModel::Precise, EphemerisModel::Series}) {
            saved_.Context().model = model;
            ConditionsWindow window(nullptr, saved_.Context());
            window.Refresh();
            // Stops the test here if there is no result, since everything below depends on one,
            // and prints the window's own message as the reason.
            ASSERT_TRUE(window.Shown().has_value()) << Text(window, QStringLiteral("message")).toStdString();
            EXPECT_EQ(window.ShownModel(), model);
            const PathConditions core = Core(window.Setup());
            auto check = [&](const Shown& shown, const QString& name, std::size_t i) {
                SCOPED_TRACE(name.toStdString());
                const double expected = shown.value(core, i);
                // Half a unit of the last shown decimal is the most that rounding can change:
                // 0.005 for two decimals, 0.5 for none. The 1e-9 covers floating-point error at an
                // exact half.
                EXPECT_NEAR(Number(window, name), expected, 0.5 * std::pow(10.0, -shown.decimals) + 1e-9);
                // Looks for the unit anywhere after a space, since the degradation label goes on
                // with a word, as in "-1.5 dB (good)".
                EXPECT_TRUE(Text(window, name).contains(QLatin1Char(' ') + QString::fromLatin1(shown.unit)));
                EXPECT_FALSE(window.findChild<QLabel*>(name)->accessibleName().isEmpty());
            };
            for (const Shown& shown : PerStation) {
                for (std::size_t i = 0; i < 2; ++i) {
                    check(shown, QString::fromLatin1(shown.name) + QString::number(i + 1), i);
                }
            }
            for (const Shown& shown : OfThePath) {
                check(shown, QString::fromLatin1(shown.name), 0);
            }
            EXPECT_EQ(Text(window, QStringLiteral("dgrd1")),
                      DegradationText(core.Stations[0].DgrdDb, QLocale().decimalPoint().at(0)));
        }
    }
}

TEST_F(ConditionsWindowTest, DegradationShownWithItsSignAndWord)
{
    // Values that round to zero carry no sign, so -0.04 is "0.0" and not "-0.0". The word follows
    // the rounded figure: -4.05 is shown as -4.1 and is poor, while -4.0 is still fair.
    struct Case {
        double dgrd;
        const char* text;
    } const cases[] = {
        {0.26, "+0.3 dB (excellent)"}, {0.04, "0.0 dB (excellent)"},  {-0.04, "0.0 dB (excellent)"},
        {-1.5, "-1.5 dB (good)"},      {-2.56, "-2.6 dB (fair)"},     {-4.0, "-4.0 dB (fair)"},
        {-4.05, "-4.1 dB (poor)"},     {-5.6, "-5.6 dB (very poor)"}, {-12.34, "-12.3 dB (very poor)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DegradationText(c.dgrd, QLatin1Char('.')), QString::fromLatin1(c.text)) << c.dgrd;
    }
    EXPECT_EQ(DegradationText(-1.5, QLatin1Char(',')), QStringLiteral("-1,5 dB (good)"));
}

// The frequency, beams and receivers set here are used at once and kept.
TEST_F(ConditionsWindowTest, SettingsAreUsedAndRemembered)
{
    {
        ConditionsWindow window(nullptr, saved_.Context());
        window.Refresh();
        const double skyAt144 = window.Shown()->Stations[0].SkyK;
        // No Refresh follows these changes, so the window must recompute by itself when a box
        // changes.
        window.findChild<QDoubleSpinBox*>(QStringLiteral("frequency"))->setValue(1296);
        window.findChild<QDoubleSpinBox*>(QStringLiteral("beamwidth2"))->setValue(3);
        window.findChild<QDoubleSpinBox*>(QStringLiteral("receiver1"))->setValue(35);
        ASSERT_TRUE(window.Shown().has_value());
        // Sky noise falls steeply as the frequency rises, so the step to 1296 MHz has to bring it
        // below a tenth of the first reading. A window still using the old frequency would show no
        // such drop.
        EXPECT_LT(window.Shown()->Stations[0].SkyK, skyAt144 / 10);
        EXPECT_DOUBLE_EQ(window.Shown()->Stations[1].BeamwidthDeg, 3);
        EXPECT_DOUBLE_EQ(window.Shown()->Stations[0].ReceiverK, 35);
        ConditionsSetup setup;
        setup.FrequencyMHz = 1296;
        // 3 and 35 repeat the values entered above; 10 and 50 fill the two fields this test left
        // alone.
        setup.Stations = {StationSetup{10, 35}, StationSetup{3, 50}};
        EXPECT_DOUBLE_EQ(window.Shown()->Stations[1].SkyK, Core(setup).Stations[1].SkyK);
    }
    // The first window is already destroyed here, so the values can only come from the stored
    // settings.
    const ConditionsWindowSettings kept = LoadConditionsSettings();
    EXPECT_DOUBLE_EQ(kept.FrequencyMHz, 1296);
    EXPECT_DOUBLE_EQ(kept.BeamwidthDeg[1], 3);
    EXPECT_DOUBLE_EQ(kept.ReceiverK[0], 35);
    // This window is never refreshed: its setup must be complete as soon as it is built.
    ConditionsWindow again(nullptr, saved_.Context());
    EXPECT_DOUBLE_EQ(again.Setup().FrequencyMHz, 1296);
    EXPECT_DOUBLE_EQ(again.Setup().Stations[1].BeamwidthDeg, 3);
    EXPECT_DOUBLE_EQ(again.Setup().Stations[0].ReceiverK, 35);
}

// While shown it follows the AZ/EL window's clock, stations and model.
TEST_F(ConditionsWindowTest, FollowsTheAzElWindowLive)
{
    // Refresh is not called in this test. The context changes after show(), so only the window's
    // own following can bring the new values in.
    ConditionsWindow window(nullptr, saved_.Context());
    window.show();
    EphemerisState& state = saved_.Context().ephemeris;
    // 600 seconds move the clock from 18:30 to the 18:40:00 expected in the heading.
    state.ClockTime += 600 / 86400.0;
    state.Latitude2 = -33.9;
    saved_.Context().model = EphemerisModel::Series;
    ASSERT_WITHIN(3000, window.ShownModel() == EphemerisModel::Series);
    ASSERT_WITHIN(3000, window.ShownInstant().TimeOfDay == state.ClockTime);
    EXPECT_DOUBLE_EQ(window.ShownStations()[1].Latitude, -33.9);
    EXPECT_DOUBLE_EQ(window.Shown()->Stations[1].SkyK, Core(window.Setup()).Stations[1].SkyK);
    EXPECT_TRUE(Text(window, QStringLiteral("heading")).contains(QStringLiteral("18:40:00")));
}

TEST_F(ConditionsWindowTest, AnInstantTheModelRefusesIsSaidInWords)
{
    // The year 2300 lies outside the model's years. Refresh has to absorb the refusal, leave no
    // result that could pass for a current one, and name the years that are allowed.
    saved_.Context().ephemeris.ClockDate = DayNumberFromCivil(2300, 1, 1);
    ConditionsWindow window(nullptr, saved_.Context());
    window.Refresh();
    EXPECT_FALSE(window.Shown().has_value());
    EXPECT_TRUE(Text(window, QStringLiteral("message")).contains(QStringLiteral("1800 to 2200")));
}

TEST_F(ConditionsWindowTest, FitsA1024By768Screen)
{
    // The size hint is known without showing the window. The height may be at most 768 - 60 = 708.
    ConditionsWindow window(nullptr, saved_.Context());
    const QSize hint = window.sizeHint();
    EXPECT_LE(hint.width(), 1024);
    EXPECT_LE(hint.height(), 768 - 60) << "room for the title bar and a panel";
}

} // namespace
