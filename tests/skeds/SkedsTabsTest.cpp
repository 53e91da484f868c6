// The Planner's Stations and Skeds tabs under the offscreen platform: the
// list edited, checked, saved and read again; the skeds equal the command
// line's.

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "FakeClock.h"
#include "ScopedAppState.h"
#include "ScratchDirectory.h"
#include "common/UtcSeconds.h"
#include "skeds/SkedsTab.h"
#include "skeds/StationsTab.h"
#include "tests/cli/CliRun.h"

namespace {

const std::string ListBytes = "call,locator,lat,lon_west,min_el,max_el,freq_mhz,hpbw_deg,receiver_temp_k,note\n"
                              "K1ABC,FN42,,,,,,,,\"Tue, Thu; 144.120\"\n"
                              "VK2ZZ,QF56,,,10,60,432,3.5,40,\n"
                              "BAD,ZZ99,,,,,,,,\n"
                              "ZS6X,,-26.2,-28.0,5,,,20,,\n";

std::string Read(const std::string& path)
{
    // Binary mode keeps line ends as they are on disk, since the tests compare whole files byte
    // for byte.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class SkedsTabsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Reported errors are gathered in order, so a test can check both how many there were and
        // what each one said.
        saved_.Context().errorReporter = [this](const QString& message) { errors_ << message; };
        saved_.Context().clock = &clock_;
        std::ofstream(scratch_.PathOf("Stations.csv"), std::ios::binary) << ListBytes;
    }

    QString ListPath() const { return QString::fromStdString(scratch_.PathOf("Stations.csv")); }

    static void Edit(QTableWidget* table, int row, int column, const QString& text)
    {
        // The cell must already have an item, as item() gives null for an empty one. Setting its
        // text sends the table's change signal, so the tab reacts as it does to typing.
        table->item(row, column)->setText(text);
    }

    ScopedAppState saved_;
    // The first time is in UTC and comes back as the calendar's DTSTAMP; the second has Qt's
    // default, local time.
    FakeClock clock_{QDateTime(QDate(2026, 12, 16), QTime(18, 30), Qt::UTC),
                     QDateTime(QDate(2026, 12, 16), QTime(19, 30))};
    ScratchDirectory scratch_;
    QStringList errors_;
};

TEST_F(SkedsTabsTest, StationsAreEditedCheckedSavedAndReadAgain)
{
    StationsTab tab(nullptr, ListPath());
    auto* table = tab.findChild<QTableWidget*>(QStringLiteral("stationsTable"));
    auto* status = tab.findChild<QLabel*>(QStringLiteral("stationsStatus"));
    ASSERT_NE(nullptr, table);
    // Four data lines less the skipped one leave three rows: K1ABC, VK2ZZ and ZS6X.
    ASSERT_EQ(3, table->rowCount());
    EXPECT_TRUE(status->text().contains(QStringLiteral("line 4, locator: 'ZZ99'"))) << status->text().toStdString();
    EXPECT_EQ(QStringLiteral("Tue, Thu; 144.120"), table->item(0, 9)->text());

    // A bad cell is marked with its reason and keeps the file as it was.
    Edit(table, 1, 4, QStringLiteral("95"));
    // Column 4 is min_el, counted from zero, and 95 is above its limit of 90. The cell beside it
    // must stay unmarked.
    EXPECT_TRUE(table->item(1, 4)->toolTip().contains(QStringLiteral("lies outside -5 to 90")));
    EXPECT_TRUE(table->item(1, 3)->toolTip().isEmpty());
    tab.findChild<QPushButton*>(QStringLiteral("saveStationsButton"))->click();
    ASSERT_EQ(1, errors_.size());
    // The message counts rows from one, so table row 1 is its row 2.
    EXPECT_TRUE(errors_[0].contains(QStringLiteral("row 2 (VK2ZZ): min_el"))) << errors_[0].toStdString();
    // A refused save writes nothing: even the BAD line, which has no row in the table, is still in
    // the file.
    EXPECT_EQ(ListBytes, Read(scratch_.PathOf("Stations.csv")));

    // Mended, with a new station and one removed, it is saved and read back.
    Edit(table, 1, 4, QStringLiteral("15"));
    EXPECT_TRUE(table->item(1, 4)->toolTip().isEmpty());
    tab.AddStation();
    // AddStation appends, so with rows 0 to 2 taken the new station is row 3. The call is typed in
    // small letters on purpose and is expected in capitals after the save.
    Edit(table, 3, 0, QStringLiteral("ja1aa"));
    Edit(table, 3, 1, QStringLiteral("PM95"));
    // The current cell decides which row is removed, here K1ABC. The rows below move up, which
    // puts the new station at row 2.
    table->setCurrentCell(0, 0);
    tab.RemoveSelected();
    // The spy is made after the edits, so its count is that of the save alone.
    QSignalSpy changed(&tab, &StationsTab::StationsChanged);
    tab.Save();
    EXPECT_EQ(1, changed.count());
    tab.Reload();
    ASSERT_EQ(3, table->rowCount());
    const std::vector<ListedStation> stations = tab.Stations();
    ASSERT_EQ(3u, stations.size());
    EXPECT_EQ("VK2ZZ", stations[0].Call);
    EXPECT_DOUBLE_EQ(15, stations[0].MinElevation);
    EXPECT_EQ("ZS6X", stations[1].Call);
    EXPECT_EQ("JA1AA", stations[2].Call);
    // Whole stations are compared, so a field lost or altered between table and file shows up
    // here.
    EXPECT_EQ(stations, ParseStationList(Read(scratch_.PathOf("Stations.csv"))).Stations);

    // A call twice is refused at saving.
    Edit(table, 2, 0, QStringLiteral("VK2ZZ"));
    tab.findChild<QPushButton*>(QStringLiteral("saveStationsButton"))->click();
    // The refusal of the 95 above is still in the list, so this one is the second.
    ASSERT_EQ(2, errors_.size());
    EXPECT_TRUE(errors_[1].contains(QStringLiteral("VK2ZZ is listed already"))) << errors_[1].toStdString();
}

// The order of steps matters: the full list is compared with the command line first, then the
// filters narrow it, and the calendar and the choice of a row work on what is left in the sorted
// order.
TEST_F(SkedsTabsTest, SkedsEqualTheCommandLinesAndFilterSortAndChoose)
{
    const std::vector<ListedStation> stations = ParseStationList(ListBytes).Stations;
    SkedsTab tab;
    tab.SetOwn(Station{52.8125, -6.875, 0}, 0);
    // The command below names no model, so the files can be equal only if this is the one it uses
    // by default.
    tab.SetModel(EphemerisModel::Series);
    tab.SetStations(stations);
    tab.SetSpan(UtcSecondOf(UtcFields{2026, 12, 20, 0, 0, 0}), 3);
    tab.findChild<QPushButton*>(QStringLiteral("skedsFindButton"))->click();
    ASSERT_TRUE(errors_.isEmpty()) << errors_.join(QLatin1Char('\n')).toStdString();
    auto* table = tab.findChild<QTableWidget*>(QStringLiteral("skedsTable"));
    ASSERT_GE(table->rowCount(), 6);

    CliSandbox cli;
    // The sandbox gets the same bytes as the tab's stations were parsed from, so both sides search
    // for the same list.
    cli.WriteFile("Stations.csv", ListBytes);
    const CliResult csv =
        cli.Run({"skeds", "--station1", "52.8125,-6.875", "--from", "2026-12-20", "--days", "3", "--format", "csv"});
    ASSERT_EQ(0, csv.Status) << csv.Err;
    tab.SaveList(QString::fromStdString(scratch_.PathOf("skeds.csv")));
    EXPECT_EQ(csv.Out, Read(scratch_.PathOf("skeds.csv")));

    // Filtered by call and rating, then sorted by rating.
    tab.findChild<QLineEdit*>(QStringLiteral("skedsCallFilter"))->setText(QStringLiteral("vk"));
    // The filter was typed as "vk", so a match must not depend on case.
    for (int row = 0; row < table->rowCount(); ++row) {
        EXPECT_EQ(QStringLiteral("VK2ZZ"), table->item(row, 0)->text());
    }
    const int vkRows = table->rowCount();
    // With no rows left the loop above would pass without checking anything.
    ASSERT_GT(vkRows, 0);
    // The call filter is cleared first, so that the rating limit is tried on the windows of all
    // stations.
    tab.findChild<QLineEdit*>(QStringLiteral("skedsCallFilter"))->clear();
    tab.findChild<QSpinBox*>(QStringLiteral("skedsMinRating"))->setValue(60);
    for (const SkedWindow& w : tab.ShownWindows()) {
        EXPECT_GE(w.Rating, 60);
    }
    // Column 11 holds the rating. ShownWindows must follow the order of the table, not the order
    // in which the windows were found.
    table->sortByColumn(11, Qt::DescendingOrder);
    const std::vector<SkedWindow> sorted = tab.ShownWindows();
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        EXPECT_GE(sorted[i - 1].Rating, sorted[i].Rating);
    }

    // The calendar holds the windows shown.
    tab.ExportCalendar(QString::fromStdString(scratch_.PathOf("skeds.ics")));
    const std::string ics = Read(scratch_.PathOf("skeds.ics"));
    EXPECT_TRUE(ics.starts_with("BEGIN:VCALENDAR\r\n"));
    std::size_t events = 0;
    // Searching on from one past the last hit keeps the loop from finding the same event again.
    for (std::size_t at = ics.find("BEGIN:VEVENT"); at != std::string::npos; at = ics.find("BEGIN:VEVENT", at + 1)) {
        ++events;
    }
    // The rating limit of 60 is still set, so the calendar must leave out the windows it hides.
    EXPECT_EQ(sorted.size(), events);
    EXPECT_NE(std::string::npos, ics.find("DTSTAMP:20261216T183000Z"));

    // Choosing a row names its station and window.
    QSignalSpy chosen(&tab, &SkedsTab::WindowChosen);
    // After the sort, row 0 need not be the first window found, so this checks that a row leads
    // back to its own window.
    table->selectRow(0);
    ASSERT_EQ(1, chosen.count());
    // The signal carries the station first and the start second after it. Station indexes the list
    // given to SetStations.
    EXPECT_EQ(stations[sorted[0].Station].Call, chosen[0][0].value<ListedStation>().Call);
    EXPECT_EQ(sorted[0].Window.StartSecond, chosen[0][1].toLongLong());
}

} // namespace
