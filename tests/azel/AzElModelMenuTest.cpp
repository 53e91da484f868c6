#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <memory>

#include "FakeClock.h"
#include "FakeFrame.h"
#include "ScopedAppState.h"
#include "azel/AzElMenu.h"
#include "azel/DERErid.h"
#include "azel/core/StationFile.h"
#include "ephemeris/Ephemeris.h"
#include "platform/Clock.h"
#include "platform/ErrorBox.h"
#include "platform/MainFrame.h"
#include "platform/MaskEdit.h"
#include "platform/Panel.h"
#include "WaitFor.h"

namespace {

// The AZ/EL window on a fixed clock in a temporary working directory, with
// the user's configuration redirected to another temporary directory, so
// that neither the user's data files nor the user's settings are touched.
class AzElModelMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(config.isValid());
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
        QDir::setCurrent(dir.path());
        QLocale::setDefault(QLocale::c());
        saved.Context().errorReporter = [this](const QString& message) { errors << message; };
        saved.Context().clock = &clock;
        saved.Context().frame = &frame;
        SetClock(QDateTime(QDate(2000, 1, 1), QTime(12, 0), QTimeZone::utc()));

        const std::string bytes = StationFileBytes({50, -10, 0, 0});
        QFile file(QString::fromLatin1(StationFileName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        file.close();
        Open();
    }

    void TearDown() override
    {
        host.reset();
    }

    // UTC, and the same wall-clock reading in the local zone.
    void SetClock(const QDateTime& utc)
    {
        clock.utc = utc;
        clock.local = QDateTime(utc.date(), utc.time());
    }

    void Open()
    {
        host = std::make_unique<QWidget>();
        host->resize(1024, 720);
        form = new TForm2(host.get(), saved.Context());
        form->setGeometry(0, 0, 1024, 720);
        host->show();
        form->FormActivate();
    }

    TPanel* P(int number) const
    {
        auto* panel = form->findChild<TPanel*>(QStringLiteral("Panel%1").arg(number));
        EXPECT_NE(panel, nullptr) << "Panel" << number;
        return panel;
    }
    QString Caption(int number) const { return P(number)->Caption(); }
    QMenu* Menu() const { return form->findChild<QMenu*>(QStringLiteral("AzElContextMenu")); }
    QAction* Action(const char* name) const { return form->findChild<QAction*>(QString::fromLatin1(name)); }

    // A right click on a panel, as the window system delivers it.
    void RightClick(int number) const
    {
        TPanel* panel = P(number);
        const QPoint local = panel->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, local, panel->mapToGlobal(local));
        QApplication::sendEvent(panel, &event);
    }

    // Chooses a model the way the user does: menu open, entry chosen.
    void Choose(const char* actionName)
    {
        RightClick(29);
        ASSERT_NE(Menu(), nullptr);
        ASSERT_WITHIN(5000, Menu()->isVisible());
        QAction* action = Action(actionName);
        ASSERT_NE(action, nullptr) << actionName;
        action->trigger();
        Menu()->hide();
    }

    Sky PreciseSky() const
    {
        ModelOptions options;
        options.Model = EphemerisModel::Precise;
        // 1 Jan 2000, 12:00 UTC; the window's stations at height 0.
        return ComputeSky(options, {36526, 0.5}, {Station{50, -10, 0}, Station{0, 0, 0}});
    }

    ScopedAppState saved;
    QTemporaryDir dir;
    QTemporaryDir config;
    FakeClock clock;
    FakeFrame frame;
    std::unique_ptr<QWidget> host;
    QPointer<TForm2> form;
    QStringList errors;
};

QString Angle(double value)
{
    return QString::number(value, 'f', 2);
}

} // namespace

// Without a stored choice the classic series is in force and the menu shows
// both models with the classic one checked.
TEST_F(AzElModelMenu, StartsWithTheClassicSeries)
{
    ASSERT_NE(Menu(), nullptr);
    QAction* classic = Action("ClassicSeriesAction");
    QAction* precise = Action("PreciseModelAction");
    ASSERT_NE(classic, nullptr);
    ASSERT_NE(precise, nullptr);
    EXPECT_EQ(classic->text(), QStringLiteral("Classic series"));
    EXPECT_EQ(precise->text(), QStringLiteral("Precise (ERFA)"));
    EXPECT_TRUE(classic->isChecked());
    EXPECT_FALSE(precise->isChecked());
    EXPECT_EQ(Caption(18), TForm2::LiveTitle);
    EXPECT_EQ(Caption(70), QStringLiteral("402460")) << "the classic Earth-Moon distance";
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QStringLiteral("; ")).toStdString();
}

// The entries for other windows are the ones the program registered in the
// context, after the models, in their order; each opens over this window
// with its context.
TEST_F(AzElModelMenu, OtherWindowsAreTheProgramsEntries)
{
    const auto texts = [this] {
        QStringList shown;
        for (const QAction* action : Menu()->actions()) {
            shown << (action->isSeparator() ? QStringLiteral("-") : action->text());
        }
        return shown;
    };
    EXPECT_EQ(QStringList({"Classic series", "Precise (ERFA)"}), texts()) << "nothing registered";

    std::vector<std::pair<QString, QWidget*>> opened;
    const auto entry = [&](const char* text, const char* name) {
        return WindowEntry{QString::fromUtf8(text), QString::fromLatin1(name),
                           [&, text](QWidget* parent, AppContext& c) {
                               EXPECT_EQ(&saved.Context(), &c);
                               opened.emplace_back(QString::fromUtf8(text), parent);
                           }};
    };
    saved.Context().windows = {entry("First…", "FirstAction"), entry("Second…", "SecondAction")};
    Open();
    EXPECT_EQ(QStringList({"Classic series", "Precise (ERFA)", "-", "First…", "Second…"}), texts());
    ASSERT_NE(nullptr, Action("SecondAction"));
    Action("SecondAction")->trigger();
    ASSERT_EQ(1u, opened.size());
    EXPECT_EQ(QStringLiteral("Second…"), opened[0].first);
    EXPECT_EQ(form.data(), opened[0].second);
}

// Choosing the precise model fills the same panels from ComputeSky, marks the
// title, and is remembered for the next window; choosing the classic series
// brings its figures back.
TEST_F(AzElModelMenu, PreciseModelFillsThePanelsAndIsRemembered)
{
    Choose("PreciseModelAction");
    EXPECT_EQ(Caption(18), TForm2::LiveTitle + TForm2::PreciseTitleMark);
    EXPECT_TRUE(Action("PreciseModelAction")->isChecked());
    EXPECT_FALSE(Action("ClassicSeriesAction")->isChecked());

    const Sky sky = PreciseSky();
    struct Case {
        int panel;
        QString expected;
    } const cases[] = {
        {27, Angle(sky.Stations[0].Moon.Azimuth)},
        {29, Angle(sky.Stations[0].Moon.Elevation)},
        {32, Angle(sky.Stations[0].Sun.Azimuth)},
        {34, Angle(sky.Stations[0].Sun.Elevation)},
        {37, Angle(sky.Stations[0].Spacing)},
        {45, Angle(sky.Stations[1].Moon.Azimuth)},
        {47, Angle(sky.Stations[1].Moon.Elevation)},
        {58, Angle(sky.MoonGha)},
        {60, Angle(sky.MoonDeclination)},
        {63, Angle(sky.SunGha)},
        {65, Angle(sky.SunDeclination)},
        {68, QString::number(sky.MoonSemiDiameter, 'f', 3)},
        {70, QString::number(sky.MoonDistanceKm, 'f', 0)},
        {73, QString::number(sky.Stations[0].Moon.DistanceKm, 'f', 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel);
        EXPECT_EQ(Caption(c.panel), c.expected);
    }
    EXPECT_NE(Caption(70), QStringLiteral("402460")) << "still the classic distance";
    EXPECT_EQ(LoadAzElModel(), EphemerisModel::Precise);

    // A new window (the next start of the program) takes the stored choice.
    host.reset();
    Open();
    EXPECT_EQ(Caption(18), TForm2::LiveTitle + TForm2::PreciseTitleMark);
    EXPECT_EQ(Caption(29), Angle(sky.Stations[0].Moon.Elevation));

    Choose("ClassicSeriesAction");
    EXPECT_EQ(Caption(18), TForm2::LiveTitle);
    EXPECT_EQ(Caption(70), QStringLiteral("402460"));
    EXPECT_EQ(Caption(29), QStringLiteral("4.36"));
    EXPECT_EQ(LoadAzElModel(), EphemerisModel::Series);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QStringLiteral("; ")).toStdString();
}

// An instant the precise model does not cover is reported, with its range,
// and the window goes on.
TEST_F(AzElModelMenu, InstantOutsideThePreciseYearsIsReported)
{
    Choose("PreciseModelAction");
    SetClock(QDateTime(QDate(2250, 6, 1), QTime(0, 0), QTimeZone::utc()));
    form->Timer1Timer();
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors.last().contains(QStringLiteral("1800 to 2200"))) << errors.last().toStdString();
}

// The marked title, also the longer one of a clock set by hand, still fits
// its panel in the narrowest frame the window is laid out for.
TEST_F(AzElModelMenu, MarkedTitleFitsItsPanel)
{
    Choose("PreciseModelAction");
    QTest::mouseClick(P(20), Qt::LeftButton);
    auto* time = form->findChild<TMaskEdit*>(QStringLiteral("MaskEdit2"));
    ASSERT_NE(time, nullptr);
    time->setFocus();
    time->selectAll();
    QTest::keyClick(time, Qt::Key_Backspace);
    time->home(false);
    QTest::keyClicks(time, QStringLiteral("101010"));
    QTest::mouseClick(P(18), Qt::LeftButton);
    ASSERT_EQ(Caption(18), TForm2::SetTimeTitle + TForm2::PreciseTitleMark);
    TPanel* title = P(18);
    const int room = title->width() - 2 * title->FrameWidth();
    EXPECT_LE(QFontMetrics(title->font()).horizontalAdvance(title->Caption()), room) << "px";
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QStringLiteral("; ")).toStdString();
}
