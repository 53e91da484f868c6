/*
 * Drives the moon-window Planner through its real widgets and compares what it draws, lists, reads
 * out, saves and refuses with figures computed separately by the core functions or printed by the
 * command-line tool. A fixture gives each test a fixed clock, emptied settings and a two-day plan.
 * Tests then find controls by object name, change them, wait until the window is no longer busy,
 * and read the result from the chart, the table, the labels or Shown(). Settings and clock have to
 * be in place before the window is built, and a wait has to come between a change that starts a
 * new plan and the reading of that plan. Dialogs are answered from a timer, and dates are typed
 * key by key so that plans for half-typed dates would be noticed.
 */
#include <QTimer>
#include <QPushButton>
#include <QFileDialog>
#include <QDialog>
#include <QApplication>
#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QProcess>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "FakeClock.h"
#include "QStringPrinter.h"
#include "ScopedAppState.h"
#include "WaitFor.h"
#include "common/Calendar.h"
#include "common/Errors.h"
#include "ephemeris/Ephemeris.h"
#include "platform/AppContext.h"
#include "planner/core/WindowsFormat.h"
#include "planner/PlannerWindow.h"
#include "platform/Clock.h"
#include "platform/ModelChoice.h"

namespace {

// Longitude counts positive to the west: -10.0 is 10° E and 71.1 is 71.1° W, as the titles and
// command-line arguments further down spell them. A place entered with the usual east-positive
// sign would be mirrored about Greenwich.
const std::array<Station, 2> Stations{Station{50.0, -10.0, 0}, Station{42.4, 71.1, 0}};

// Gives each test its own window, built by SetUp and destroyed by TearDown, already showing a
// finished plan from 2025-03-01 00:00 UTC over two days with one sample a minute. Tests that
// depend on those numbers, such as the point counts and hour offsets, need changing together with
// SetUp.
class PlannerWindowTest : public ::testing::Test {
protected:
    // The order matters: redirect and clear the settings, set the clock, build the window, then
    // set its controls. A window built earlier would restore values left by the previous test or
    // take the present time from another clock. The controls are set after construction, so they
    // override whatever the window opened with.
    void SetUp() override
    {
        // The Planner keeps its settings for the user: a test's are its own,
        // in a folder of this process, apart from other window tests run at
        // the same time.
        QStandardPaths::setTestModeEnabled(true);
        // Static, so the folder is made once and outlives each fixture object in the process.
        // Tests in one process therefore share it, which is why the settings group is also removed
        // before each window is built.
        static const QTemporaryDir settingsDir;
        // The path applies to QSettings objects created afterwards, so this comes before the
        // removal below and before the window, which would otherwise work on the user's real
        // settings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quelmar"), QStringLiteral("Quelmar"))
            .remove(PlannerWindow::SettingsGroup);
        // 1 March 2025, 06:00 UTC, whatever the real time.
        clock_.SetUtc(QDateTime(QDate(2025, 3, 1), QTime(6, 0), Qt::UTC));
        // The context holds a pointer to a member of this fixture, so the window must not be used
        // after the fixture is gone.
        saved_.Context().clock = &clock_;
        window_ = std::make_unique<PlannerWindow>(nullptr, saved_.Context());
        window_->resize(1000, 700);
        window_->findChild<QSpinBox*>("daysSpin")->setValue(2);
        window_->findChild<QDateEdit*>("dateEdit")->setDate(QDate(2025, 3, 1));
        window_->SetStations(Stations);
        // Lets the plan for all the changes above finish, so a test body starts with Shown() and
        // the chart in agreement with the controls.
        Settle();
    }
    // Destroys the window while the clock and the application context it was given still exist.
    void TearDown() override { window_.reset(); }

    // Runs the event loop until the window has no computation pending, for at most 20 seconds. A
    // timeout is recorded as a failure, but the assertion returns only from this function: the
    // calling test goes on. Tests that must not read a stale plan assert on Busy() themselves.
    void Settle()
    {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !window_->Busy(); }, 20000));
    }

    // Finds the plotted curve for station 1 or 2 by its object name, or returns null when there is
    // none. It searches afresh at each call, so callers need not keep a pointer across a new plan,
    // which may bring new series.
    QLineSeries* Elevation(int station) const
    {
        for (QAbstractSeries* s : window_->Chart()->series()) {
            if (s->objectName() == QStringLiteral("elevation%1").arg(station)) {
                return qobject_cast<QLineSeries*>(s);
            }
        }
        return nullptr;
    }

    // Restates the plan that SetUp asks the window for, so the core can be run on it
    // independently: start at midnight, 172800 seconds long. The minimum elevations stay at their
    // defaults, so a test that changes a control cannot compare with this request.
    PlanRequest Request() const
    {
        PlanRequest request;
        request.Stations = Stations;
        request.StartSecond = SecondOfDay(DayNumberFromCivil(2025, 3, 1));
        request.SpanSeconds = 2 * 86400;
        request.StepSeconds = 600;
        return request;
    }

    // The members are destroyed in reverse order, so the window, declared last, goes before the
    // clock and the saved state even if TearDown has not run.
    ScopedAppState saved_;
    FakeClock clock_;
    std::unique_ptr<PlannerWindow> window_;
};

// Takes points from the chart, turns their hours back into an absolute second and recomputes the
// Moon for it. This checks the time axis and the elevation together: a shift of one sample would
// make both disagree.
TEST_F(PlannerWindowTest, PlottedSeriesAreTheCoreFigures)
{
    for (int station = 1; station <= 2; ++station) {
        SCOPED_TRACE(station);
        QLineSeries* series = Elevation(station);
        ASSERT_NE(nullptr, series);
        // Two days at one point a minute, with both ends included: 2880 steps give 2881 points.
        ASSERT_EQ(2 * 24 * 60 + 1, series->count());
        // The first two points, two inside and the last one. Index 777 is 777 / 60 = 12.95 hours,
        // which AxisSecond has to turn into the start plus 46620 seconds.
        for (int i : {0, 1, 777, 2000, series->count() - 1}) {
            SCOPED_TRACE(i);
            const QPointF p = series->at(i);
            EXPECT_NEAR(i / 60.0, p.x(), 1e-9) << "hours";
            const long long second = window_->AxisSecond(p.x());
            // The empty braces stand for default model options, so the comparison holds only while
            // the window is left on the matching model.
            const Sky sky = ComputeSky({}, InstantOfSecond(second), Stations);
            EXPECT_NEAR(sky.Stations[static_cast<std::size_t>(station - 1)].Moon.Elevation, p.y(), 1e-9) << "deg";
        }
    }
}

// Finds the common windows with the core and expects the same ones, in the same order, as shaded
// areas, as table rows and in the chart's spoken description. The table has not been sorted here,
// so row i belongs to window i.
TEST_F(PlannerWindowTest, ShadedWindowsAreTheListedOnes)
{
    const std::vector<CommonWindow> expected = FindCommonWindows(Request());
    ASSERT_FALSE(expected.empty());

    std::vector<std::pair<long long, long long>> shaded;
    for (QAbstractSeries* s : window_->Chart()->series()) {
        if (auto* area = qobject_cast<QAreaSeries*>(s)) {
            const QList<QPointF> upper = area->upperSeries()->points();
            // A shaded area's upper edge has just two points, the window's start and its end, so
            // their x values give its limits.
            ASSERT_EQ(2, upper.size());
            shaded.emplace_back(window_->AxisSecond(upper[0].x()), window_->AxisSecond(upper[1].x()));
        }
    }
    auto* table = window_->findChild<QTableWidget*>("windowsTable");
    // Both counts are asserted before the loop, because it uses one index for the expected
    // windows, the areas and the rows.
    ASSERT_EQ(expected.size(), shaded.size());
    ASSERT_EQ(static_cast<int>(expected.size()), table->rowCount());
    const QString description = window_->findChild<QWidget*>("chartView")->accessibleDescription();
    EXPECT_EQ(QStringLiteral("Moon elevation, 2025-03-01 00:00 to 2025-03-03 00:00 UTC"),
              window_->findChild<QWidget*>("chartView")->accessibleName());
    EXPECT_EQ(window_->Chart()->title(), window_->findChild<QWidget*>("chartView")->accessibleName());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].StartSecond, shaded[i].first);
        EXPECT_EQ(expected[i].EndSecond, shaded[i].second);
        // The first 19 characters are the date and the time to the second; with the T replaced by
        // a space they read like 2025-03-01 06:00:00, the form used in the table.
        const QString start =
            QString::fromStdString(FormatUtcSecond(expected[i].StartSecond)).mid(0, 19).replace('T', ' ');
        const QString end = QString::fromStdString(FormatUtcSecond(expected[i].EndSecond)).mid(0, 19).replace('T', ' ');
        EXPECT_EQ(start, table->item(static_cast<int>(i), 0)->text());
        EXPECT_EQ(end, table->item(static_cast<int>(i), 1)->text());
        // The number is read from the user role rather than from the cell's text, so the table's
        // rounding for display does not enter the comparison. Column 3 holds station 1's highest
        // Moon elevation.
        EXPECT_NEAR(expected[i].MaxMoonElevation[0], table->item(static_cast<int>(i), 3)->data(Qt::UserRole).toDouble(),
                    1e-6)
            << "deg";
        EXPECT_TRUE(description.contains(start + " to " + end)) << description.toStdString();
    }
}

// Sorts one column downwards and another upwards and checks neighbouring rows by their stored
// numbers. Sorted as text, 100.0 would come before 99.5, since the character 1 sorts before 9.
TEST_F(PlannerWindowTest, ListSortsByNumber)
{
    auto* table = window_->findChild<QTableWidget*>("windowsTable");
    // With fewer than two rows the loops below would compare nothing and the test would pass
    // without checking the order.
    ASSERT_GE(table->rowCount(), 2);
    table->sortItems(5, Qt::DescendingOrder); // distance
    for (int row = 1; row < table->rowCount(); ++row) {
        EXPECT_GE(table->item(row - 1, 5)->data(Qt::UserRole).toDouble(),
                  table->item(row, 5)->data(Qt::UserRole).toDouble());
    }
    table->sortItems(2, Qt::AscendingOrder); // minutes: 99.5 before 100.0 though not as text
    for (int row = 1; row < table->rowCount(); ++row) {
        EXPECT_LE(table->item(row - 1, 2)->data(Qt::UserRole).toDouble(),
                  table->item(row, 2)->data(Qt::UserRole).toDouble());
    }
}

// The now line has to stand at the clock's instant, and each minimum line has to follow its own
// station's control. The clock says 06:00 on the first day of the span, hence 6.0 hours.
TEST_F(PlannerWindowTest, NowLineAndMinimumLines)
{
    QLineSeries* now = nullptr;
    std::vector<QLineSeries*> minima;
    for (QAbstractSeries* s : window_->Chart()->series()) {
        if (s->name() == QStringLiteral("Now")) {
            now = qobject_cast<QLineSeries*>(s);
        } else if (s->name().startsWith(QStringLiteral("Minimum"))) {
            minima.push_back(qobject_cast<QLineSeries*>(s));
        }
    }
    ASSERT_NE(nullptr, now);
    EXPECT_TRUE(now->isVisible());
    ASSERT_EQ(2, now->count());
    EXPECT_NEAR(6.0, now->at(0).x(), 1e-9) << "hours into the span";

    // Only station 2's minimum is raised, so a window that mixed up the two controls would show 15
    // on the wrong line.
    window_->findChild<QDoubleSpinBox*>("minElevation2")->setValue(15);
    Settle();
    // The lines are collected again because the new plan may have replaced the series, which would
    // leave the earlier pointers dangling.
    minima.clear();
    for (QAbstractSeries* s : window_->Chart()->series()) {
        if (s->name().startsWith(QStringLiteral("Minimum"))) {
            minima.push_back(qobject_cast<QLineSeries*>(s));
        }
    }
    ASSERT_EQ(2u, minima.size());
    EXPECT_NEAR(0.0, minima[0]->at(0).y(), 1e-12) << "deg";
    EXPECT_NEAR(15.0, minima[1]->at(1).y(), 1e-12) << "deg";
    EXPECT_NEAR(15.0, window_->Shown().Request.MinElevation[1], 1e-12) << "deg";

    // A day without the present instant has no now line.
    window_->findChild<QDateEdit*>("dateEdit")->setDate(QDate(2025, 3, 4));
    Settle();
    // Passes both when the line is hidden and when the chart has no such series. The span now
    // starts on 4 March, three days after the clock's date.
    for (QAbstractSeries* s : window_->Chart()->series()) {
        if (s->name() == QStringLiteral("Now")) {
            EXPECT_FALSE(s->isVisible());
        }
    }
}

// Asks for a time between two samples and expects the nearest one: 36020 seconds into the day is
// 600.33 minutes, so sample 600, 10:00, is read out. The expected figures are therefore computed
// for 20 seconds earlier than the time asked for.
TEST_F(PlannerWindowTest, ReadoutShowsBothStationsAtThePointedTime)
{
    const long long second = SecondOfDay(DayNumberFromCivil(2025, 3, 1)) + 10 * 3600 + 20; // nearest sample 10:00
    window_->ShowReadoutAt(second);
    const Sky sky = ComputeSky({}, InstantOfSecond(second - 20), Stations);
    const QString text = window_->findChild<QLabel*>("readoutLabel")->text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("2025-03-01 10:00 UTC"))) << text.toStdString();
    for (const StationSky& s : sky.Stations) {
        EXPECT_TRUE(text.contains(
            QStringLiteral("az %1°, el %2°").arg(s.Moon.Azimuth, 0, 'f', 1).arg(s.Moon.Elevation, 0, 'f', 1)))
            << text.toStdString();
    }
}

// A click on the chart reads the sample under the pointer.
TEST_F(PlannerWindowTest, ClickOnTheChartShowsItsTime)
{
    // The plot area gets its final geometry only once the window is laid out on screen; before
    // that, the pixel computed below could miss the plot.
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    auto* view = window_->findChild<QChartView*>("chartView");
    const QRectF plot = window_->Chart()->plotArea();
    ASSERT_GT(plot.width(), 100.0);
    // The pixel lies at 30 percent of the plot's width, which is 0.3 × 48 = 14.4 hours. Cutting to
    // a whole pixel moves it a little, so the exact hour is mapped back from the pixel and used
    // from there on.
    const QPoint at(static_cast<int>(plot.left() + plot.width() * 0.3), static_cast<int>(plot.center().y()));
    const double hours = window_->Chart()->mapToValue(at, window_->Chart()->series().first()).x();
    EXPECT_NEAR(0.3 * 48, hours, 0.1) << "hours into the span";
    // A QChartView is a graphics view and takes mouse events through its viewport, so the click is
    // sent there and not to the view itself.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);

    const long long first = window_->Shown().Request.StartSecond;
    // Rounds to the nearest whole minute counted from the start of the plan. A click at 14.41
    // hours is 51876 seconds, or 864.6 minutes, which rounds to 865 and so to 14:25.
    const long long nearest = first + std::llround((window_->AxisSecond(hours) - first) / 60.0) * 60;
    const QString text = window_->findChild<QLabel*>("readoutLabel")->text();
    const QString when = QString::fromStdString(FormatUtcSecond(nearest)).left(16).replace('T', ' ');
    EXPECT_TRUE(text.startsWith(when + " UTC")) << text.toStdString() << " / " << when.toStdString();
}

// With the precise model the readout adds the Doppler shifts at the window's frequency.
TEST_F(PlannerWindowTest, ReadoutGivesDopplerWithThePreciseModel)
{
    window_->findChild<QComboBox*>("modelBox")->setCurrentIndex(1);
    Settle();
    ASSERT_EQ(EphemerisModel::Precise, window_->Shown().Request.Options.Model);
    // A failed computation has to leave the list empty and its reason in the status label. These
    // checks run before the skip, so such a build still tests something.
    if (!window_->Shown().Error.isEmpty()) {
        // A build without the precise model says so where the window's status is read.
        EXPECT_TRUE(window_->findChild<QLabel*>("statusLabel")->text().startsWith("Cannot compute the Moon's path: "));
        EXPECT_EQ(0, window_->findChild<QTableWidget*>("windowsTable")->rowCount());
        GTEST_SKIP() << window_->Shown().Error.toStdString();
    }
    const long long second = SecondOfDay(DayNumberFromCivil(2025, 3, 1)) + 15 * 3600;
    window_->ShowReadoutAt(second);
    // A new frequency updates the readout in place.
    window_->findChild<QDoubleSpinBox*>("frequencySpin")->setValue(144.1);
    ModelOptions precise;
    precise.Model = EphemerisModel::Precise;
    const Sky sky = ComputeSky(precise, InstantOfSecond(second), Stations);
    // Positive shifts get an explicit plus sign, while negative ones bring their own minus: 125.4
    // becomes "+125 Hz" and -125.4 becomes "-125 Hz".
    const auto hz = [](double value) {
        return QStringLiteral("%1%2 Hz").arg(value > 0 ? "+" : "").arg(value, 0, 'f', 0);
    };
    const double r1 = sky.Stations[0].Moon.RangeRateKmS;
    const double r2 = sky.Stations[1].Moon.RangeRateKmS;
    // Each echo depends on one station's range rate alone, while the path from 1 to 2 uses both,
    // so exchanging the stations would show in the text.
    const QString expected =
        QStringLiteral("Doppler 144.1 MHz: echo 1 %1, echo 2 %2, 1→2 %3")
            .arg(hz(DopplerEchoHz(144.1, r1)), hz(DopplerEchoHz(144.1, r2)), hz(DopplerBetweenHz(144.1, r1, r2)));
    const QString text = window_->findChild<QLabel*>("readoutLabel")->text();
    EXPECT_TRUE(text.endsWith(expected)) << text.toStdString() << "\n" << expected.toStdString();
}

// The readout is one line at the size the Planner opens with on a 1024×768
// screen, with a precise Doppler at 10 GHz as well; it never moves the chart,
// and a line on the chart marks its time. The series' readout ends with the
// stations.
TEST_F(PlannerWindowTest, ReadoutIsOneLineThatKeepsTheChartInPlace)
{
    window_->resize(984, 708);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    auto* label = window_->findChild<QLabel*>("readoutLabel");
    auto* view = window_->findChild<QWidget*>("chartView");
    // Searches at each call, because a change of model or frequency may replace the series between
    // two uses.
    const auto cursor = [this]() -> QLineSeries* {
        for (QAbstractSeries* s : window_->Chart()->series()) {
            if (s->objectName() == QStringLiteral("cursor")) {
                return qobject_cast<QLineSeries*>(s);
            }
        }
        return nullptr;
    };
    const struct {
        const char* name;
        int model;
        double mhz;
    } cases[] = {{"series", 0, 1296}, {"precise at 10368 MHz", 1, 10368}};
    // Both cases run on the same window, so the second one starts with a readout left by the
    // first. The cursor has to be hidden again once the new model is in use, which the check
    // before ShowReadoutAt relies on.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window_->findChild<QComboBox*>("modelBox")->setCurrentIndex(c.model);
        window_->findChild<QDoubleSpinBox*>("frequencySpin")->setValue(c.mhz);
        ASSERT_WITHIN(20000, !window_->Busy());
        if (!window_->Shown().Error.isEmpty()) {
            continue; // a build without the precise model
        }
        // Handles pending layout work first; otherwise the chart could still move for reasons
        // unrelated to the readout and the geometry comparison would fail.
        QApplication::processEvents();
        const QRect chartBefore = view->geometry();
        ASSERT_NE(nullptr, cursor());
        EXPECT_FALSE(cursor()->isVisible()) << "no readout yet";

        // Ten seconds past a sample, so the cursor line has to stand on the sample at exactly 15.0
        // hours and not at the time asked for.
        const long long second = window_->Shown().Request.StartSecond + 15 * 3600 + 10;
        window_->ShowReadoutAt(second);
        QApplication::processEvents();
        const QString text = label->text();
        // Character 10 is the line feed. Together with the width check after it this proves a
        // single line that is not cut off.
        EXPECT_FALSE(text.contains(QLatin1Char(10)));
        EXPECT_LE(label->fontMetrics().horizontalAdvance(text), label->contentsRect().width()) << text.toStdString();
        EXPECT_EQ(chartBefore, view->geometry()) << "the chart moved";
        EXPECT_EQ(text, label->accessibleName());
        if (c.model == 0) {
            EXPECT_TRUE(text.endsWith(QStringLiteral("°"))) << text.toStdString();
        } else {
            EXPECT_TRUE(text.contains(QStringLiteral("Doppler 10368 MHz: "))) << text.toStdString();
        }

        QLineSeries* line = cursor();
        ASSERT_NE(nullptr, line);
        EXPECT_TRUE(line->isVisible());
        ASSERT_EQ(2, line->count());
        EXPECT_NEAR(15.0, line->at(0).x(), 1e-9) << "hours: the sample read out";
        EXPECT_NEAR(15.0, line->at(1).x(), 1e-9) << "hours";
        for (QLegendMarker* marker : window_->Chart()->legend()->markers(line)) {
            EXPECT_FALSE(marker->isVisible()) << "the cursor has no legend entry";
        }
    }
}

// The legend draws each line as the chart does, so a dashed minimum and the
// solid curve of the same station's colour tell apart there too, and names
// them apart.
TEST_F(PlannerWindowTest, LegendTellsMinimaFromCurves)
{
    QLegend* legend = window_->Chart()->legend();
    EXPECT_EQ(QLegend::MarkerShapeFromSeries, legend->markerShape());
    const struct {
        const char* objectName;
        Qt::PenStyle style;
        const char* label;
    } lines[] = {
        {"minimum1", Qt::DashLine, "Minimum 1: 0.0°"},
        {"minimum2", Qt::DashLine, "Minimum 2: 0.0°"},
        {"elevation1", Qt::SolidLine, "Moon at station 1"},
        {"elevation2", Qt::SolidLine, "Moon at station 2"},
    };
    for (const auto& line : lines) {
        SCOPED_TRACE(line.objectName);
        QLineSeries* series = nullptr;
        for (QAbstractSeries* s : window_->Chart()->series()) {
            if (s->objectName() == QString::fromLatin1(line.objectName)) {
                series = qobject_cast<QLineSeries*>(s);
            }
        }
        ASSERT_NE(nullptr, series);
        EXPECT_EQ(line.style, series->pen().style());
        const QList<QLegendMarker*> markers = legend->markers(series);
        ASSERT_EQ(1, markers.size());
        EXPECT_EQ(QLegend::MarkerShapeDefault, markers[0]->shape()) << "the legend's shape: drawn as the line";
        // The label is decoded as UTF-8 because of its degree sign; the object names are plain
        // ASCII, so Latin-1 does for them.
        EXPECT_EQ(QString::fromUtf8(line.label), markers[0]->label());
    }
}

// The chart's further curves, on their own value axis, are the conditions
// core's figures at the plotted instants, at the Planner's frequency, beams
// and receivers; the list gives each window's.
TEST_F(PlannerWindowTest, ConditionCurvesAreTheConditionsCoreFigures)
{
    window_->findChild<QDoubleSpinBox*>("frequencySpin")->setValue(432);
    window_->findChild<QDoubleSpinBox*>("beamwidth1")->setValue(12);
    window_->findChild<QDoubleSpinBox*>("beamwidth2")->setValue(25);
    window_->findChild<QDoubleSpinBox*>("receiver1")->setValue(40);
    window_->findChild<QDoubleSpinBox*>("receiver2")->setValue(150);
    Settle();
    ConditionsSetup setup;
    setup.FrequencyMHz = 432;
    setup.Stations = {StationSetup{12, 40}, StationSetup{25, 150}};
    ConditionsCalculator calculator(TheSkyMap());
    const auto series = [this](const char* name) -> QLineSeries* {
        for (QAbstractSeries* s : window_->Chart()->series()) {
            if (s->objectName() == QLatin1String(name)) {
                return qobject_cast<QLineSeries*>(s);
            }
        }
        return nullptr;
    };
    auto* choice = window_->findChild<QComboBox*>("chartExtraBox");
    ASSERT_NE(nullptr, choice);
    EXPECT_EQ(nullptr, series("dgrd1")) << "elevation only at first";

    // For degradation the curve index is the station index. For polarisation it selects the
    // quantity instead: 0 is the offset in degrees and 1 is the MNR in dB. The order of the curve
    // names must match what the figure function does with the index.
    const struct {
        const char* name;
        PlannerChartExtra extra;
        std::vector<const char*> curves;
        std::function<double(const PathConditions&, std::size_t curve)> figure;
    } cases[] = {
        {"degradation",
         PlannerChartExtra::Degradation,
         {"dgrd1", "dgrd2"},
         [](const PathConditions& c, std::size_t i) { return c.Stations[i].DgrdDb; }},
        {"polarisation",
         PlannerChartExtra::Polarisation,
         {"polOffset", "mnr"},
         [](const PathConditions& c, std::size_t i) { return i == 0 ? c.PolOffsetDeg : c.MnrDb; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Looked up by the stored enumeration value, so the order of the entries in the box does
        // not matter. No wait follows: the curves have to be there as soon as the choice is made.
        choice->setCurrentIndex(choice->findData(static_cast<int>(c.extra)));
        EXPECT_EQ(c.extra, window_->ChartExtra());
        for (std::size_t k = 0; k < c.curves.size(); ++k) {
            SCOPED_TRACE(c.curves[k]);
            QLineSeries* curve = series(c.curves[k]);
            ASSERT_NE(nullptr, curve);
            ASSERT_EQ(2 * 24 * 60 + 1, curve->count());
            // On a value axis of its own, on the right.
            QAbstractAxis* valueAxis = nullptr;
            // A curve is attached to a horizontal time axis as well, so only vertical axes are
            // considered, and a second one counts as a failure.
            for (QAbstractAxis* axis : curve->attachedAxes()) {
                if (axis->orientation() == Qt::Vertical) {
                    EXPECT_EQ(nullptr, valueAxis) << "one value axis";
                    valueAxis = axis;
                }
            }
            ASSERT_NE(nullptr, valueAxis);
            EXPECT_EQ(Qt::AlignRight, valueAxis->alignment());
            for (int i : {0, 1, 600, 1999, curve->count() - 1}) {
                SCOPED_TRACE(i);
                const QPointF p = curve->at(i);
                const long long second = window_->AxisSecond(p.x());
                const PathConditions expected = calculator.Compute({}, InstantOfSecond(second), Stations, setup);
                // The window and this test run the same calculation on the same inputs, so the
                // values have to agree to within a few units in the last place, without a wider
                // tolerance.
                EXPECT_DOUBLE_EQ(c.figure(expected, k), p.y());
            }
        }
    }
    choice->setCurrentIndex(choice->findData(static_cast<int>(PlannerChartExtra::None)));
    EXPECT_EQ(nullptr, series("dgrd1"));
    EXPECT_EQ(nullptr, series("mnr"));

    // The list: each window's best degradation and MNR at its middle.
    auto* table = window_->findChild<QTableWidget*>("windowsTable");
    const std::vector<CommonWindow>& windows = window_->Shown().Content.Windows;
    ASSERT_FALSE(windows.empty());
    ASSERT_EQ(11, table->columnCount());
    EXPECT_EQ(QStringLiteral("Best Dgrd 1 (dB)"), table->horizontalHeaderItem(8)->text());
    EXPECT_EQ(QStringLiteral("MNR mid (dB)"), table->horizontalHeaderItem(10)->text());
    for (int row = 0; row < table->rowCount(); ++row) {
        const CommonWindow& w = windows[static_cast<std::size_t>(row)];
        EXPECT_EQ(QString::number(w.BestDgrdDb[0], 'f', 1), table->item(row, 8)->text()) << row;
        EXPECT_EQ(QString::number(w.BestDgrdDb[1], 'f', 1), table->item(row, 9)->text()) << row;
        EXPECT_EQ(QString::number(w.MnrMidDb, 'f', 1), table->item(row, 10)->text()) << row;
        // A NaN would be printed as the same text on both sides and pass the comparisons above, so
        // it is ruled out separately.
        EXPECT_FALSE(std::isnan(w.BestDgrdDb[0]));
    }
    // A screen reader hears them with the chart.
    const QString description = window_->findChild<QWidget*>("chartView")->accessibleDescription();
    const CommonWindow& first = windows.front();
    EXPECT_TRUE(description.contains(QStringLiteral("best Dgrd %1 dB and %2 dB, MNR %3 dB at the middle")
                                         .arg(first.BestDgrdDb[0], 0, 'f', 1)
                                         .arg(first.BestDgrdDb[1], 0, 'f', 1)
                                         .arg(first.MnrMidDb, 0, 'f', 1)))
        << description.toStdString();
}

// What the user sets in the Planner is there in the next one.
TEST_F(PlannerWindowTest, NewPlannerRestoresItsSettings)
{
    window_->findChild<QSpinBox*>("daysSpin")->setValue(5);
    window_->findChild<QDoubleSpinBox*>("minElevation1")->setValue(3.5);
    window_->findChild<QDoubleSpinBox*>("minElevation2")->setValue(12);
    window_->findChild<QDoubleSpinBox*>("frequencySpin")->setValue(144.1);
    window_->findChild<QComboBox*>("modelBox")->setCurrentIndex(1);
    window_->findChild<QDoubleSpinBox*>("beamwidth1")->setValue(3.5);
    window_->findChild<QDoubleSpinBox*>("beamwidth2")->setValue(17);
    window_->findChild<QDoubleSpinBox*>("receiver1")->setValue(35);
    window_->findChild<QDoubleSpinBox*>("receiver2")->setValue(210);
    auto* choice = window_->findChild<QComboBox*>("chartExtraBox");
    choice->setCurrentIndex(choice->findData(static_cast<int>(PlannerChartExtra::Polarisation)));
    Settle();

    PlannerWindow again(nullptr, saved_.Context());
    EXPECT_EQ(PlannerChartExtra::Polarisation, again.ChartExtra());
    EXPECT_DOUBLE_EQ(3.5, again.findChild<QDoubleSpinBox*>("beamwidth1")->value());
    EXPECT_DOUBLE_EQ(17, again.findChild<QDoubleSpinBox*>("beamwidth2")->value());
    EXPECT_DOUBLE_EQ(35, again.findChild<QDoubleSpinBox*>("receiver1")->value());
    EXPECT_DOUBLE_EQ(210, again.findChild<QDoubleSpinBox*>("receiver2")->value());
    EXPECT_EQ(5, again.findChild<QSpinBox*>("daysSpin")->value());
    EXPECT_DOUBLE_EQ(3.5, again.findChild<QDoubleSpinBox*>("minElevation1")->value());
    EXPECT_DOUBLE_EQ(12, again.findChild<QDoubleSpinBox*>("minElevation2")->value());
    EXPECT_DOUBLE_EQ(144.1, again.findChild<QDoubleSpinBox*>("frequencySpin")->value());
    EXPECT_EQ(QStringLiteral("Precise"), again.findChild<QComboBox*>("modelBox")->currentText());
    // The fixture's Settle watches only its own window; the second one needs a wait of its own
    // before its plan can be read. The checks after it show that the restored values reached the
    // computation and not just the controls.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !again.Busy(); }, 20000));
    EXPECT_EQ(5 * 86400, again.Shown().Request.SpanSeconds);
    EXPECT_EQ(EphemerisModel::Precise, again.Shown().Request.Options.Model);
    EXPECT_DOUBLE_EQ(3.5, again.Shown().Setup.Stations[0].BeamwidthDeg);
    EXPECT_DOUBLE_EQ(210, again.Shown().Setup.Stations[1].ReceiverK);
    EXPECT_DOUBLE_EQ(144.1, again.Shown().Setup.FrequencyMHz);
}

// A new Planner shows the AZ/EL window's model; one chosen here holds until
// the AZ/EL window's model is chosen again.
TEST_F(PlannerWindowTest, OpensWithTheAzElModelUnlessChosenHere)
{
    // Opens a short-lived Planner, notes the model it starts with and lets its computation end
    // before it is destroyed. A failed wait is only recorded, because an assertion that returns
    // cannot be used in a lambda with a return value.
    const auto opened = [this] {
        PlannerWindow planner(nullptr, saved_.Context());
        const QString text = planner.findChild<QComboBox*>("modelBox")->currentText();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !planner.Busy(); }, 20000));
        return text;
    };
    struct Case {
        EphemerisModel azel;
        const char* shown;
    } const cases[] = {{EphemerisModel::Precise, "Precise"}, {EphemerisModel::Series, "Series"}};
    // No model has been chosen in a Planner yet, so each new one has to follow the context,
    // including when it changes from Precise to Series.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        saved_.Context().model = c.azel;
        EXPECT_EQ(QString::fromLatin1(c.shown), opened());
    }

    // Context and choice are made to differ, Series against Precise, so the model shown tells
    // which of the two was used. After ForgetOwnModels the same context value has to win again.
    saved_.Context().model = EphemerisModel::Series;
    window_->findChild<QComboBox*>("modelBox")->setCurrentIndex(1);
    Settle();
    EXPECT_EQ(QStringLiteral("Precise"), opened()) << "the choice made here";
    ForgetOwnModels(); // the AZ/EL window's model was chosen
    EXPECT_EQ(QStringLiteral("Series"), opened());
}

TEST_F(PlannerWindowTest, StationsComeFromTheProgramAtActivation)
{
    // This is a reference into the shared context, not a copy, so the test writes the program's
    // own stations and puts the old ones back itself.
    EphemerisState& state = saved_.Context().ephemeris;
    const EphemerisState saved = state;
    state.Latitude1 = -33.9;
    state.Longitude1 = -151.2;
    state.Latitude2 = 60.1;
    state.Longitude2 = 5.5;
    window_->FormActivate();
    Settle();
    // Restored before the checks, which thereby also show that the plan and the label keep the
    // figures taken at activation and do not read the context again.
    state = saved;
    EXPECT_NEAR(-33.9, window_->Shown().Request.Stations[0].Latitude, 1e-12) << "deg";
    EXPECT_NEAR(-151.2, window_->Shown().Request.Stations[0].Longitude, 1e-12) << "deg";
    EXPECT_NEAR(60.1, window_->Shown().Request.Stations[1].Latitude, 1e-12) << "deg";
    EXPECT_NEAR(5.5, window_->Shown().Request.Stations[1].Longitude, 1e-12) << "deg";
    // The signs become letters: -33.9 is south, -151.2 is east and 5.5 is west.
    EXPECT_EQ(QStringLiteral("Station 1: 33.9000° S, 151.2000° E    Station 2: 60.1000° N, 5.5000° W"),
              window_->findChild<QLabel*>("stationsLabel")->text());
}

// Where the Moon never sets at either station the one window fills the span.
TEST_F(PlannerWindowTest, CutWindowsAreMarkedInTheList)
{
    window_->SetStations({Station{80.0, -15.0, 0}, Station{78.2, -15.6, 0}});
    window_->findChild<QDateEdit*>("dateEdit")->setDate(QDate(2025, 1, 10));
    Settle();
    auto* table = window_->findChild<QTableWidget*>("windowsTable");
    // One row covers the fixture's two days completely. Neither end is a real rise or set, so both
    // carry the mark.
    ASSERT_EQ(1, table->rowCount());
    EXPECT_EQ(QStringLiteral("2025-01-10 00:00:00 (cut)"), table->item(0, 0)->text());
    EXPECT_EQ(QStringLiteral("2025-01-12 00:00:00 (cut)"), table->item(0, 1)->text());
}

// Reads each saved file back with an independent reader and checks that a path in a folder that
// does not exist raises the in/out error for all three formats.
TEST_F(PlannerWindowTest, SavesChartAndList)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    const QString png = dir.filePath("chart.png");
    window_->SaveChart(png);
    QImage image;
    ASSERT_TRUE(image.load(png, "PNG"));
    // Without a size argument the image takes the chart view's size on screen.
    EXPECT_EQ(window_->findChild<QWidget*>("chartView")->size(), image.size());

    const QString svg = dir.filePath("chart.svg");
    window_->SaveChart(svg);
    QSvgRenderer renderer(svg);
    EXPECT_TRUE(renderer.isValid());

    const QString csv = dir.filePath("windows.csv");
    window_->SaveList(csv);
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(FormatWindowsCsv(window_->Shown().Content.Windows), file.readAll().toStdString());
    // Longer than the header and its line end, so at least one window was written; otherwise two
    // lists without rows would count as a match.
    EXPECT_TRUE(QFile(csv).size() > static_cast<qint64>(std::string(WindowsCsvHeader).size() + 1));

    const QString nowhere = dir.filePath("missing/folder/x");
    EXPECT_THROW(window_->SaveList(nowhere + ".csv"), InOutError);
    EXPECT_THROW(window_->SaveChart(nowhere + ".png"), InOutError);
    EXPECT_THROW(window_->SaveChart(nowhere + ".svg"), InOutError);
}

// "Save chart…" writes the format of the name's extension at the chosen size,
// both stations in the title; a week's SVG draws a point per pixel column,
// not one per plotted minute.
TEST_F(PlannerWindowTest, SavedChartTakesFormatAndSizeChosen)
{
    window_->findChild<QSpinBox*>("daysSpin")->setValue(7);
    ASSERT_WITHIN(20000, !window_->Busy());
    ASSERT_EQ(7 * 86400, window_->Shown().Request.SpanSeconds);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QSize chosen(1280, 720);

    // The capital letters in chart.JPG check that the extension is recognised whatever its case.
    // The format is detected from the file's content, so a PNG merely named .jpg would fail.
    const struct {
        const char* file;
        const char* format; // as the image reader finds it in the file
    } images[] = {{"chart.png", "png"}, {"chart.JPG", "jpeg"}, {"chart.jpeg", "jpeg"}};
    for (const auto& c : images) {
        SCOPED_TRACE(c.file);
        const QString path = dir.filePath(c.file);
        window_->SaveChart(path, chosen);
        QImageReader reader(path);
        EXPECT_EQ(QByteArray(c.format), reader.format());
        const QImage image = reader.read();
        EXPECT_EQ(chosen, image.size());
        // Drawn, not blank: both curves' colours are in it.
        for (const QColor& curve : {Elevation(1)->pen().color(), Elevation(2)->pen().color()}) {
            int near = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    // Adds 1 for a pixel whose red, green and blue differ from the curve's colour
                    // by less than 60 in total, which leaves room for JPEG losses and smoothed
                    // edges. Differences of 15, 20 and 20 add up to 55 and count. At width 1280
                    // more than 320 such pixels are needed.
                    near += std::abs(c.red() - curve.red()) + std::abs(c.green() - curve.green())
                                + std::abs(c.blue() - curve.blue())
                            < 60;
                }
            }
            EXPECT_GT(near, chosen.width() / 4) << "pixels of " << curve.name().toStdString();
        }
    }

    const QString svg = dir.filePath("week.svg");
    window_->SaveChart(svg, chosen);
    QFile file(svg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    // A week has 7 × 1440 + 1 = 10081 points per curve; the limit of 307200 bytes is there to
    // notice when they are written without thinning.
    EXPECT_LT(content.size(), 300 * 1024) << "bytes";
    QSvgRenderer renderer(content);
    ASSERT_TRUE(renderer.isValid());
    EXPECT_EQ(QRect(QPoint(0, 0), chosen), renderer.viewBox());
    // One element per curve, not one per segment.
    EXPECT_LT(content.count("<polyline"), 100);
    for (const QString& station :
         {QStringLiteral("50.0000° N, 10.0000° E"), QStringLiteral("42.4000° N, 71.1000° W")}) {
        EXPECT_TRUE(QString::fromUtf8(content).contains(station)) << station.toStdString();
    }
    // The data stay whole: the window still plots and reads every minute.
    ASSERT_NE(nullptr, Elevation(1));
    EXPECT_EQ(7 * 24 * 60 + 1, Elevation(1)->count());

    // An unknown extension has to be refused, not replaced by some default format.
    EXPECT_THROW(window_->SaveChart(dir.filePath("chart.bmpx"), chosen), InOutError) << "no such format";
}

// Answers the next modal dialog once it is open: action gets it.
void WhenModalOpens(std::function<void(QWidget*)> action)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // Stopped before the action runs, because the action may enter another event loop in
            // which the timer would fire again. It is deleted later, since it is still sending its
            // signal here.
            timer->stop();
            timer->deleteLater();
            action(modal);
        }
    });
    timer->start();
}

// "Save chart…" asks for the file, then for the size, which it remembers; a
// name without suffix takes the chosen type's.
TEST_F(PlannerWindowTest, SaveChartButtonAsksForFileAndSize)
{
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Answers the file dialog and then the size dialog for one click on the button; without a size
    // it cancels the second. Everything is arranged before the click, and callers look at the file
    // straight afterwards, relying on click() to return only once both dialogs are closed.
    const auto choose = [&](const QString& name, std::optional<QSize> size) {
        const QString path = dir.filePath(name);
        WhenModalOpens([this, path, size](QWidget* modal) {
            auto* files = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(nullptr, files) << modal->metaObject()->className();
            files->selectNameFilter(QStringLiteral("JPEG image (*.jpg *.jpeg)"));
            files->selectFile(path);
            // Arranged while the file dialog is still open, yet it cannot catch that one: the
            // timer fires only after this handler has returned to the event loop, and by then the
            // file dialog has been accepted.
            WhenModalOpens([this, size](QWidget* sizes) {
                ASSERT_EQ(QStringLiteral("chartSizeDialog"), sizes->objectName());
                auto* width = sizes->findChild<QSpinBox*>("chartWidth");
                auto* height = sizes->findChild<QSpinBox*>("chartHeight");
                ASSERT_NE(nullptr, width);
                ASSERT_NE(nullptr, height);
                EXPECT_FALSE(width->accessibleName().isEmpty());
                EXPECT_FALSE(height->accessibleName().isEmpty());
                if (!size) {
                    qobject_cast<QDialog*>(sizes)->reject();
                    return;
                }
                // Holds for the first save only, and only because SetUp cleared any remembered
                // size. The cancelled call leaves before it gets here.
                EXPECT_EQ(window_->findChild<QWidget*>("chartView")->size(), QSize(width->value(), height->value()))
                    << "at first the size on screen";
                width->setValue(size->width());
                height->setValue(size->height());
                qobject_cast<QDialog*>(sizes)->accept();
            });
            // QFileDialog declares accept() protected, whereas it is public in QDialog. The call
            // through the base class is still virtual, so the file dialog's own handling of the
            // name runs.
            static_cast<QDialog*>(files)->accept();
        });
        window_->findChild<QPushButton*>("saveChartButton")->click();
    };

    choose(QStringLiteral("drawn"), QSize(900, 500));
    QImageReader reader(dir.filePath("drawn.jpg"));
    EXPECT_EQ(QByteArray("jpeg"), reader.format());
    EXPECT_EQ(QSize(900, 500), reader.size());

    // Cancelled at the size: nothing written.
    choose(QStringLiteral("again.png"), std::nullopt);
    EXPECT_FALSE(QFile::exists(dir.filePath("again.png")));
    // The width stays at 900 from the first save; cancelling neither clears it nor stores another.
    EXPECT_EQ(900, QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quelmar"),
                             QStringLiteral("Quelmar"))
                       .value("Planner/ChartWidth")
                       .toInt());
}

// "Save list…" writes what `quelmar-cli windows --format csv` prints for the
// same stations, span, minima and model, byte for byte.
TEST_F(PlannerWindowTest, SavedListIsTheCommandLineCsv)
{
    // The defaults stand in for options that most cases leave out of their arguments, so the beam
    // and receiver values have to equal the command-line tool's own defaults. The cases fill the
    // members by position, so their order matters.
    struct Controls {
        QDate date;
        int days;
        std::array<double, 2> minima;            // degrees
        int model;                               // 0 series, 1 precise
        double frequency = 1296;                 // MHz
        std::array<double, 2> beams{10, 10};     // degrees
        std::array<double, 2> receivers{50, 50}; // K
    };
    struct Case {
        const char* name;
        Controls set;
        QStringList args;
    } const cases[] = {
        {"a week, horizon",
         {QDate(2025, 3, 1), 7, {0, 0}, 0},
         {"--from", "2025-03-01", "--days", "7", "--freq", "1296"}},
        {"two days, minima apart",
         {QDate(2026, 12, 16), 2, {12.5, -2}, 0},
         {"--from", "2026-12-16", "--days", "2", "--min-elevation1", "12.5", "--min-elevation2", "-2", "--freq",
          "1296"}},
        {"minima grazed: a window of under two minutes",
         {QDate(2025, 6, 10), 3, {8, 7.5}, 0},
         {"--from", "2025-06-10", "--days", "3", "--min-elevation1", "8", "--min-elevation2", "7.5", "--freq", "1296"}},
        {"precise model, beams and receivers of each station",
         {QDate(2025, 3, 1), 1, {5, 5}, 1, 432, {12, 20.5}, {60, 80}},
         {"--from", "2025-03-01", "--days", "1", "--min-elevation", "5", "--model", "precise", "--freq", "432",
          "--hpbw1", "12", "--hpbw2", "20.5", "--tr1", "60", "--tr2", "80"}},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All controls are set for each case, including those it leaves at the default, so nothing
        // carries over from the case before.
        window_->findChild<QDateEdit*>("dateEdit")->setDate(c.set.date);
        window_->findChild<QSpinBox*>("daysSpin")->setValue(c.set.days);
        window_->findChild<QDoubleSpinBox*>("minElevation1")->setValue(c.set.minima[0]);
        window_->findChild<QDoubleSpinBox*>("minElevation2")->setValue(c.set.minima[1]);
        window_->findChild<QComboBox*>("modelBox")->setCurrentIndex(c.set.model);
        window_->findChild<QDoubleSpinBox*>("frequencySpin")->setValue(c.set.frequency);
        for (int i = 0; i < 2; ++i) {
            window_->findChild<QDoubleSpinBox*>(QStringLiteral("beamwidth%1").arg(i + 1))->setValue(c.set.beams[i]);
            window_->findChild<QDoubleSpinBox*>(QStringLiteral("receiver%1").arg(i + 1))->setValue(c.set.receivers[i]);
        }
        ASSERT_WITHIN(60000, !window_->Busy());
        if (!window_->Shown().Error.isEmpty()) {
            continue; // a build without the precise model
        }
        const QString path = dir.filePath("windows.csv");
        window_->SaveList(path);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray saved = file.readAll();

        QProcess cli;
        cli.setWorkingDirectory(dir.path());
        // The stations are written out to match the fixture's, and the path of the program comes
        // from a macro that the build has to define. Its exit code is checked before its output is
        // compared.
        cli.start(QStringLiteral(QUELMAR_CLI_PATH),
                  QStringList{"windows", "--station1", "50N,10E", "--station2", "42.4N,71.1W", "--format", "csv"}
                      + c.args);
        ASSERT_TRUE(cli.waitForFinished(60000));
        ASSERT_EQ(0, cli.exitCode()) << cli.readAllStandardError().toStdString();
        // More than one line end means a header and at least one window, so two lists without
        // windows cannot pass as equal.
        EXPECT_GT(saved.count('\n'), 1) << "no window to compare";
        EXPECT_EQ(cli.readAllStandardOutput().toStdString(), saved.toStdString());
    }
}

} // namespace

namespace {

// The date field as the user types into it.
class PlannerDateTyping : public PlannerWindowTest {
protected:
    void SetUp() override
    {
        PlannerWindowTest::SetUp();
        // Shown and active, with whatever plan activation asks for done.
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        Settle();
        DateEdit()->setFocus();
    }

    QDateEdit* DateEdit() const { return window_->findChild<QDateEdit*>("dateEdit"); }
    QString Status() const { return window_->findChild<QLabel*>("statusLabel")->text(); }

    // Types text over the field's whole text one key at a time, at a person's
    // pace (what the field asks for is computed before the next key), then
    // presses end; returns the first days of the plans shown meanwhile.
    std::vector<QDate> Type(const QString& text, Qt::Key end)
    {
        std::vector<QDate> shown;
        // Records the first day of each plan as it is shown, so a plan for a half-typed date is
        // caught even if a later one replaces it. Dividing the start by 86400 seconds gives the
        // day number back, as plans start at midnight.
        const QMetaObject::Connection c = QObject::connect(window_.get(), &PlannerWindow::PlanShown, [&] {
            const long long day = window_->Shown().Request.StartSecond / 86400;
            const CivilDate date = CivilFromDayNumber(static_cast<double>(day));
            shown.emplace_back(date.Year, date.Month, date.Day);
        });
        // Selects the whole text, so the first key typed replaces it.
        QTest::keyClick(DateEdit(), Qt::Key_A, Qt::ControlModifier);
        for (const QChar ch : text) {
            QTest::keyClick(DateEdit(), ch.toLatin1());
            // Without this wait, plans asked for by successive keys could merge into one and an
            // unwanted one in between would go unnoticed.
            Settle();
        }
        QTest::keyClick(DateEdit(), end);
        Settle();
        // The handler refers to a local variable, so it has to be disconnected before the function
        // returns.
        QObject::disconnect(c);
        return shown;
    }
};

// A date within the Planner's years is taken as typed, and the only plan
// computed is the one for it.
TEST_F(PlannerDateTyping, TypedDatesAreTakenAsTyped)
{
    struct Case {
        const char* text;
        QDate date;
    };
    // The first and last dates of the allowed range, a leap day and an ordinary date. On the way
    // to 2099-12-31 the field holds 2099-12-3, which could pass for 3 December; exactly one plan
    // may appear, and it must be for the full date.
    for (const Case& c : {Case{"2099-12-31", QDate(2099, 12, 31)}, Case{"1999-07-04", QDate(1999, 7, 4)},
                          Case{"2024-02-29", QDate(2024, 2, 29)}, Case{"1901-01-01", QDate(1901, 1, 1)}}) {
        SCOPED_TRACE(c.text);
        const std::vector<QDate> shown = Type(QString::fromLatin1(c.text), Qt::Key_Return);
        EXPECT_EQ(c.date, DateEdit()->date());
        EXPECT_EQ(QString::fromLatin1(c.text), DateEdit()->text());
        ASSERT_EQ(1u, shown.size()) << "plans shown while typing";
        EXPECT_EQ(c.date, shown.front());
        EXPECT_EQ(SecondOfDay(DayNumberFromCivil(c.date.year(), c.date.month(), c.date.day())),
                  window_->Shown().Request.StartSecond);
        EXPECT_FALSE(Status().contains("not a date")) << Status().toStdString();
    }
}

// A text that is no date within range is refused in words, on Enter and on
// leaving the field; the plan and the date in force stay.
TEST_F(PlannerDateTyping, ImpossibleDatesAreRefusedInWords)
{
    struct Case {
        const char* text;
        Qt::Key end;
        const char* message;
    };
    // The date and plan from SetUp, 2025-03-01, are the reference for the whole loop, since no
    // refused text may change either.
    const QDate before = DateEdit()->date();
    const long long planned = window_->Shown().Request.StartSecond;
    // Covers days past the end of a month, months 13 and 0, the days just before and just after
    // the allowed range, and an unfinished text. The dates out of range do exist, so their message
    // names the range and does not call them impossible.
    for (const Case& c : {
             Case{"2026-02-31", Qt::Key_Return, "“2026-02-31” is not a date: February 2026 has 28 days."},
             Case{"2024-04-31", Qt::Key_Tab, "“2024-04-31” is not a date: April 2024 has 30 days."},
             Case{"2026-13-01", Qt::Key_Return, "“2026-13-01” is not a date: there is no month 13."},
             Case{"2026-00-10", Qt::Key_Return, "“2026-00-10” is not a date: there is no month 0."},
             Case{"2100-01-01", Qt::Key_Return,
                  "2100-01-01 is outside the dates the Planner covers, 1901-01-01 to 2099-12-31."},
             Case{"1900-12-31", Qt::Key_Return,
                  "1900-12-31 is outside the dates the Planner covers, 1901-01-01 to 2099-12-31."},
             Case{"2026-05", Qt::Key_Return, "“2026-05” is not a date: type it as YYYY-MM-DD."},
         }) {
        SCOPED_TRACE(c.text);
        // The case that ends with Tab moves the focus to another control, so it is brought back
        // before each text.
        DateEdit()->setFocus();
        const std::vector<QDate> shown = Type(QString::fromLatin1(c.text), c.end);
        EXPECT_TRUE(shown.empty()) << "a plan was computed for a date not chosen";
        EXPECT_EQ(before, DateEdit()->date());
        EXPECT_EQ(planned, window_->Shown().Request.StartSecond);
        // Only the beginning is compared, because the sentence about the plan that stays in force
        // follows in the same label.
        EXPECT_TRUE(Status().startsWith(QString::fromUtf8(c.message))) << Status().toStdString();
        EXPECT_TRUE(Status().contains(QStringLiteral("The plan stays for %1.").arg(before.toString(Qt::ISODate))))
            << Status().toStdString();
    }
    // A date taken afterwards clears the refusal.
    Type(QStringLiteral("2025-03-05"), Qt::Key_Return);
    EXPECT_EQ(QDate(2025, 3, 5), DateEdit()->date());
    EXPECT_FALSE(Status().contains("not a date")) << Status().toStdString();
}

} // namespace
