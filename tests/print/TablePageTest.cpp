// The printed page: the header's drawing calls, the date and data lines of a
// row as the job lays them out, the page break inside a row, and the row's
// values against the live window's figures for the same instant.
#include <QLocale>
#include <gtest/gtest.h>
#include <ostream>
#include <utility>

#include "RecordingPrinter.h"
#include "ScopedAppState.h"
#include "common/Calendar.h"
#include "ephemeris/Ephemeris.h"
#include "print/TablePage.h"

#include "QStringPrinter.h"

namespace {

// The page as drawn, one text line per call, without the state setters that
// the recording also keeps per call.
QStringList Drawn(const RecordingCanvas& canvas, size_t from = 0)
{
    QStringList lines;
    for (size_t i = from; i < canvas.Calls.size(); ++i)
        lines << canvas.Calls[i].Line();
    return lines;
}

// The Moon's elevation at both stations for the row, computed apart from
// the row under test.
std::pair<double, double> MoonElevationsAt(const EphemerisState& stations, const TableRow& row)
{
    EphemerisState probe = stations;
    probe.DayCount = row.Date - 36526.5;
    probe.TimeOfDay = row.TimeOfDay;
    ComputeStationsAndBodies(probe);
    return {probe.MoonElevation1, probe.MoonElevation2};
}

class TablePageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The regional settings the program is made for: comma separator.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        state.Latitude1 = 50;
        state.Longitude1 = -10;
        state.Latitude2 = 0;
        state.Longitude2 = 0;
        printer.BeginDoc();
    }

    // The row of a job at hours:minutes of 1 January 2000 for the stations
    // in state, laid out after linesBefore lines of the page.
    TableRow RowAt(int hours, int minutes, double step, bool firstRow, int linesBefore) const
    {
        TableJobRequest request;
        request.StartDate = DayNumberFromCivil(2000, 1, 1);
        request.StartHours = hours;
        request.StartMinutes = minutes;
        request.StepMinutes = step;
        request.Latitude1 = state.Latitude1;
        request.Longitude1 = state.Longitude1;
        request.Latitude2 = state.Latitude2;
        request.Longitude2 = state.Longitude2;
        TableRow row = *TableJob(request).Next();
        row.Lines = LayOutTableRow(linesBefore, firstRow, row.TimeOfDay, step, row.Figures.MoonElevation1 >= 0);
        return row;
    }

    ScopedAppState saved_;
    EphemerisState state;
    RecordingPrinter printer;
};

TEST_F(TablePageTest, HeaderDrawsFrameRulesTitlesStationBandAndHeadsInOrder)
{
    state.Latitude1 = 48.1375;
    state.Longitude1 = -11.575;
    state.Latitude2 = -33.9;
    state.Longitude2 = 118.25;

    PrintPageHeader(printer.Recorder, state);

    const QStringList expected = {
        "MetricMapping",
        "PenWidth 5",
        "Rectangle 100 -200 1950 -2780",
        "MoveTo 100 -300", "LineTo 1950 -300",
        "MoveTo 100 -375", "LineTo 1950 -375",
        "MoveTo 100 -500", "LineTo 1950 -500",
        "MoveTo 250 -300", "LineTo 250 -2780",
        "MoveTo 835 -300", "LineTo 835 -2780",
        "MoveTo 1420 -300", "LineTo 1420 -2780",
        "PenWidth 2",
        "MoveTo 440 -375", "LineTo 440 -2780",
        "MoveTo 640 -375", "LineTo 640 -2780",
        "MoveTo 1025 -375", "LineTo 1025 -2780",
        "MoveTo 1225 -375", "LineTo 1225 -2780",
        "MoveTo 1595 -375", "LineTo 1595 -2780",
        "MoveTo 1770 -375", "LineTo 1770 -2780",
        "FontHeight 65",
        "TextOut 160 -220 EME - Preview",
        "FontHeight 48",
        QStringLiteral("TextOut 1450 -225 ") + TableSubtitle,
        "TextOut 260 -315 Lat.", "TextOut 360 -315 48,14",
        "TextOut 500 -315 Long.", "TextOut 645 -315 -11,58",
        "TextOut 845 -315 Lat.", "TextOut 945 -315 -33,90",
        "TextOut 1085 -315 Long.", "TextOut 1225 -315 118,25",
        "FontHeight 42",
        "TextOut 120 -390 Time", "TextOut 120 -440 UTC",
        "TextOut 260 -390 EL-", "TextOut 260 -440 Moon",
        "TextOut 450 -390 AZ-", "TextOut 450 -440 Moon",
        "TextOut 650 -390 Spacing", "TextOut 650 -440 Moon/Sun",
        "TextOut 845 -390 EL-", "TextOut 845 -440 Moon",
        "TextOut 1035 -390 AZ-", "TextOut 1035 -440 Moon",
        "TextOut 1235 -390 Spacing", "TextOut 1235 -440 Moon/Sun",
        "TextOut 1430 -390 Distance", "TextOut 1430 -440 Km",
        "TextOut 1605 -390 S.D.", "TextOut 1605 -440 Moon",
        "TextOut 1780 -390 Decl.", "TextOut 1780 -440 Moon",
    };
    EXPECT_EQ(Drawn(printer.Recorder).join("\n").toStdString(), expected.join("\n").toStdString());
    // The second title line is a real text that fits the title band.
    EXPECT_FALSE(QString::fromLatin1(TableSubtitle).trimmed().isEmpty());
    EXPECT_LE(1450 + printer.Recorder.TextWidth(QString::fromLatin1(TableSubtitle)), 1950);
}

// 1 January 2000, 12:00 UTC, stations (50, -10) and (0, 0): the figures the
// live window shows for this instant, in the table's own formats.
TEST_F(TablePageTest, FirstRowPrintsDateLineThenDataLineWithTheLiveWindowsValues)
{
    const TableRow row = RowAt(12, 0, 30, true, 0);

    PrintTableRow(printer, row);

    EXPECT_DOUBLE_EQ(row.Figures.DayCount, -0.5);
    EXPECT_DOUBLE_EQ(row.Figures.TimeOfDay, 0.5);
    EXPECT_EQ(row.Lines.LinesAfter * TableLineHeight, 120);

    const int w = printer.Recorder.CharWidth;
    const auto right = [w](int edge, const QString& text) {
        return QStringLiteral("TextOut %1 -570 %2").arg(edge - w * text.size()).arg(text);
    };
    const QStringList expected = {
        // Date line at the top of the table area, a white band.
        "PenWidth 5", "FontHeight 42",
        "Rectangle 100 -500 1950 -560",
        "TextOut 120 -510 Date:",
        "TextOut 260 -510 01.01.2000",
        // Data line below it.
        "PenWidth 2", "FontHeight 42",
        "TextOut 130 -570 12:00",
        right(400, "4,36"),     // elevation, station 1
        right(600, "246,16"),   // azimuth, station 1
        right(795, "58,62"),    // spacing, station 1
        right(990, "30,55"),    // elevation, station 2
        right(1190, "257,26"),  // azimuth, station 2
        right(1380, "87,16"),   // spacing, station 2
        right(1570, "402460"),  // distance from the Earth's centre, km
        right(1730, "14,847"),  // semi-diameter, arc-minutes
        right(1910, "-10,86"),  // declination
        "MoveTo 100 -620", "LineTo 1950 -620",
    };
    EXPECT_EQ(Drawn(printer.Recorder).join("\n").toStdString(), expected.join("\n").toStdString());
    // The row carries the computation's results for whoever reads them.
    EXPECT_NEAR(row.Figures.MoonAzimuth1, 246.16, 0.005);
    EXPECT_NEAR(row.Figures.Spacing2, 87.16, 0.005);
}

TEST_F(TablePageTest, DateAndDataLinesFollowTheRowAndThePage)
{
    // At station 1 (50 N, 10 E) on 1 January 2000 the Moon is up at 12:00
    // and down from 00:00 to 00:40 and at 18:00 (checked below).
    struct Case {
        const char* Name;
        int Hours, Minutes;
        double Step;      // minutes
        double Elapsed;   // hours
        int OffsetBefore;
        bool MoonUp;
        bool NewPage;
        QStringList LineTops;  // each line drawn: "D<o>" date line, "R<o>" data line at offset o
        int OffsetAfter;
    };
    const Case cases[] = {
        {"mid-page row, Moon up: data line only", 12, 0, 30, 2.0, 600, true, false, {"R600"}, 660},
        {"first row of the job: date line first", 12, 0, 30, 0.0, 600, true, false, {"D600", "R660"}, 720},
        {"first line of a page: date line first", 12, 0, 30, 2.0, 0, true, false, {"D0", "R60"}, 120},
        {"Moon down, mid-page: nothing", 18, 0, 30, 2.0, 600, false, false, {}, 600},
        {"Moon down at midnight: the date line still", 0, 0, 30, 2.0, 600, false, false, {"D600"}, 660},
        {"Moon down, first row: the date line still", 18, 0, 30, 0.0, 600, false, false, {"D600"}, 660},
        {"first row of a date off midnight: date line", 0, 20, 30, 2.0, 600, false, false, {"D600"}, 660},
        {"second row of a date: no date line", 0, 40, 30, 2.0, 600, false, false, {}, 600},
        {"last line of a page takes a data line", 12, 0, 30, 2.0, 2220, true, false, {"R2220"}, 2280},
        {"full page, Moon down: no new page", 18, 0, 30, 2.0, 2280, false, false, {}, 2280},
        {"full page, Moon up: new page, date and data", 12, 0, 30, 2.0, 2280, true, true, {"D0", "R60"}, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        RecordingPrinter fresh;
        fresh.BeginDoc();
        const TableRow row = RowAt(c.Hours, c.Minutes, c.Step, c.Elapsed == 0, c.OffsetBefore / TableLineHeight);
        ASSERT_EQ(MoonElevationsAt(state, row).first >= 0, c.MoonUp) << "precondition";

        PrintTableRow(fresh, row);

        QStringList tops;
        for (const CanvasCall& call : fresh.Recorder.Calls) {
            if (call.Op == "Rectangle" && call.Args[1] != -200)
                tops << QStringLiteral("D%1").arg(-call.Args[1] - 500);
            if (call.Op == "LineTo" && call.Args[0] == 1950 && call.PenWidth == 2)
                tops << QStringLiteral("R%1").arg(-call.Args[1] - 560);
        }
        EXPECT_EQ(tops, c.LineTops);
        EXPECT_EQ(row.Lines.LinesAfter * TableLineHeight, c.OffsetAfter);
        EXPECT_EQ(fresh.Events.contains("NewPage"), c.NewPage);
        EXPECT_EQ(fresh.Pages, c.NewPage ? 2 : 1);
    }
}

TEST_F(TablePageTest, RowNeedingTwoLinesWithOneLeftStartsANewPageFirst)
{
    // Find a station where the Moon is up at 00:00 of 1 January 2000, so
    // that the midnight row needs a date line and a data line.
    state.Latitude1 = 0;
    state.Longitude1 = -123;
    const TableRow row = RowAt(0, 0, 30, false, 37);
    ASSERT_GE(MoonElevationsAt(state, row).first, 0) << "precondition: the Moon is up at station 1";

    PrintTableRow(printer, row);

    ASSERT_EQ(printer.Events.count("NewPage"), 1);
    ASSERT_EQ(printer.Pages, 2);
    EXPECT_EQ(row.Lines.LinesAfter * TableLineHeight, 120);
    // Nothing of the row lands on the full page, and nothing below the
    // frame on the new one.
    for (const CanvasCall& call : printer.Recorder.Calls) {
        SCOPED_TRACE(call.Line().toStdString());
        EXPECT_EQ(call.Page, 2);
        for (size_t i = 1; i < call.Args.size(); i += 2)
            EXPECT_GE(call.Args[i], -2780);
    }
    // The new page carries its header (the frame first), then the date line
    // at the top of the table area and the data line under it.
    const auto rectangles = printer.Recorder.CallsOf("Rectangle");
    ASSERT_EQ(rectangles.size(), 2u);
    EXPECT_EQ(rectangles[0].Line(), "Rectangle 100 -200 1950 -2780");
    EXPECT_EQ(rectangles[1].Line(), "Rectangle 100 -500 1950 -560");
    EXPECT_TRUE(Drawn(printer.Recorder).contains("TextOut 130 -570 00:00"));
}

TEST_F(TablePageTest, NegativeValuesAndRoundingInTheirColumns)
{
    // 18:00 on 1 January 2000: the Moon is down at station 2 (0, 0), so its
    // elevation there is printed with a minus; station 1 is moved to where
    // the Moon is up.
    state.Latitude1 = 10;
    state.Longitude1 = 145;
    const TableRow row = RowAt(18, 0, 30, false, 1);
    const auto [up1, up2] = MoonElevationsAt(state, row);
    ASSERT_GE(up1, 0) << "precondition: the Moon is up at station 1";
    ASSERT_LT(up2, -0.005) << "precondition: the Moon is down at station 2";

    PrintTableRow(printer, row);

    const QString elevation2 = QString::number(up2, 'f', 2).replace('.', ',');
    ASSERT_TRUE(elevation2.startsWith('-'));
    const int x = 990 - printer.Recorder.CharWidth * static_cast<int>(elevation2.size());
    EXPECT_TRUE(Drawn(printer.Recorder).contains(QStringLiteral("TextOut %1 -570 %2").arg(x).arg(elevation2)))
        << Drawn(printer.Recorder).join('\n').toStdString();
}

} // namespace
