// The Planner with its skeds tabs: the list read from the data place, and a
// chosen sked shown on the chart.

#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <fstream>

#include "FakeClock.h"
#include "ScopedAppState.h"
#include "ScratchDirectory.h"
#include "WaitFor.h"
#include "common/UtcSeconds.h"
#include "planner/PlannerWindow.h"
#include "skeds/SkedsTab.h"

namespace {

// The window is given no path to the list, so this follows it from the working directory into the
// stations table, through a search in the Skeds tab, to the plan that a selected row sets up.
TEST(PlannerSkedsTest, ChosenSkedIsShownOnTheChart)
{
    ScopedAppState saved;
    QStandardPaths::setTestModeEnabled(true);
    // Settings kept by an earlier run would otherwise shape the window, so the group goes before
    // the window is built.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quelmar"), QStringLiteral("Quelmar"))
        .remove(PlannerWindow::SettingsGroup);
    FakeClock clock;
    clock.SetUtc(QDateTime(QDate(2026, 12, 16), QTime(18, 30), Qt::UTC));
    saved.Context().clock = &clock;
    saved.Context().errorReporter = [](const QString& message) { ADD_FAILURE() << message.toStdString(); };
    ScratchDirectory scratch;
    // One station has only a locator and the other only lat and lon_west, with minimum elevations
    // of 7 and 12, so the plan shows at the end which of them was taken.
    std::ofstream(scratch.PathOf("Stations.csv"))
        << "call,locator,lat,lon_west,min_el\nK1ABC,FN42,,,7\nVK2ZZ,,-33.9,-151.2,12\n";
    // This has to come before the window is built, since the two rows expected in its table can
    // come only from this file.
    QDir::setCurrent(QString::fromStdString(scratch.Path()));

    PlannerWindow window(nullptr, saved.Context());
    window.resize(1000, 700);
    const std::array<Station, 2> program{Station{52.8125, -6.875, 0}, Station{40.5, 74.25, 0}};
    window.SetStations(program);
    ASSERT_WITHIN(20000, !window.Busy());

    auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("plannerTabs"));
    auto* skeds = window.findChild<SkedsTab*>(QStringLiteral("skedsTab"));
    ASSERT_NE(nullptr, tabs);
    ASSERT_NE(nullptr, skeds);
    EXPECT_EQ(3, tabs->count());
    EXPECT_EQ(2, window.findChild<QTableWidget*>(QStringLiteral("stationsTable"))->rowCount());

    tabs->setCurrentWidget(skeds);
    skeds->SetSpan(UtcSecondOf(UtcFields{2026, 12, 20, 0, 0, 0}), 2);
    skeds->findChild<QPushButton*>(QStringLiteral("skedsFindButton"))->click();
    auto* table = skeds->findChild<QTableWidget*>(QStringLiteral("skedsTable"));
    ASSERT_GT(table->rowCount(), 1);
    const std::vector<SkedWindow> shown = skeds->ShownWindows();
    // The own station is the Planner's station 1.
    const std::vector<SkedWindow> expected = [&] {
        // The fields not set here keep their defaults, so the tab must search with the same ones
        // to give equal windows.
        SkedRequest request;
        request.Own = program[0];
        request.StartSecond = UtcSecondOf(UtcFields{2026, 12, 20, 0, 0, 0});
        request.SpanSeconds = 2 * 86400;
        SkedPlanner planner(TheSkyMap());
        return planner.Find(request, ParseStationList("call,locator,lat,lon_west,min_el\nK1ABC,FN42,,,7\n"
                                                      "VK2ZZ,,-33.9,-151.2,12\n")
                                         .Stations);
    }();
    ASSERT_EQ(expected.size(), shown.size());
    EXPECT_EQ(expected[1].Window.StartSecond, shown[1].Window.StartSecond);

    // Row 1 tells a true selection from a fallback to the first row. Selecting it turns to the
    // first tab and starts a new computation, hence the second wait before Shown is read.
    table->selectRow(1);
    EXPECT_EQ(0, tabs->currentIndex());
    ASSERT_WITHIN(20000, !window.Busy());
    const PlanRequest& request = window.Shown().Request;
    // Station is an index into the list in file order: 0 is K1ABC, whose FN42 has its centre at
    // latitude 42.5, and 1 is VK2ZZ.
    const bool vk = shown[1].Station == 1;
    EXPECT_DOUBLE_EQ(vk ? -33.9 : 42.5, request.Stations[1].Latitude);
    EXPECT_DOUBLE_EQ(program[0].Latitude, request.Stations[0].Latitude);
    EXPECT_DOUBLE_EQ(vk ? 12 : 7, request.MinElevation[1]);
    // The first ten characters of the formatted second are the date, such as 2026-12-20.
    EXPECT_EQ(QString::fromStdString(FormatUtcSecond(shown[1].Window.StartSecond).substr(0, 10)),
              window.findChild<QDateEdit*>(QStringLiteral("dateEdit"))->date().toString(Qt::ISODate));
    // The chart may begin before the chosen window, but not after its start.
    EXPECT_LE(request.StartSecond, shown[1].Window.StartSecond);
}

} // namespace
