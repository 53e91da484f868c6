/*
 * Draws the table page by page in 0.1 mm units. PrintTableRow is called once per row and follows
 * the layout flags the row carries: it starts a page with its header if asked, then draws the date
 * line and the data line. The header selects the metric mapping that the lines after it rely on.
 * Positions are kept as distances down from the top and negated only when handed to the canvas.
 */
#include "print/TablePage.h"

#include "ephemeris/Ephemeris.h"
#include "platform/LocaleText.h"
#include "platform/printer/Canvas.h"

#include <string_view>

namespace {

constexpr int ThickPen = 5; // 0.5 mm
constexpr int ThinPen = 2;  // 0.2 mm

// The frame is 1850 units, or 185 mm, wide. From TableAreaTop at 500 to its bottom at 2780 there
// is room for 2280 / 60 = 38 table lines.
constexpr int FrameLeft = 100;
constexpr int FrameRight = 1950;
constexpr int FrameTop = 200;

constexpr int TitleFont = 65;
constexpr int BandFont = 48;
// Starting 10 below the line's top, text 42 high ends at 52, inside the line height of 60.
constexpr int TableFont = 42;

// Text cells start this far below the top of their table line.
constexpr int CellInset = 10;

struct Column {
    int HeadX;
    const char* Head1;
    const char* Head2;
};

// Column heads in column order; the time column first.
constexpr Column Columns[] = {
    {120, "Time", "UTC"},
    {260, "EL-", "Moon"},
    {450, "AZ-", "Moon"},
    {650, "Spacing", "Moon/Sun"},
    {845, "EL-", "Moon"},
    {1035, "AZ-", "Moon"},
    {1235, "Spacing", "Moon/Sun"},
    {1430, "Distance", "Km"},
    {1605, "S.D.", "Moon"},
    {1780, "Decl.", "Moon"},
};

// Field is a pointer to member applied to the row's figures, so a column is changed here without
// touching the drawing loop. Each RightEdge lies 25 to 40 units left of the column's closing rule.
struct Value {
    double EphemerisState::*Field;
    std::string_view Pattern;
    int RightEdge;
};

// The nine values of a data line, right-aligned at their column's edge.
constexpr Value Values[] = {
    {&EphemerisState::MoonElevation1, "##0.00", 400},
    {&EphemerisState::MoonAzimuth1, "##0.00", 600},
    {&EphemerisState::Spacing1, "##0.00", 795},
    {&EphemerisState::MoonElevation2, "##0.00", 990},
    {&EphemerisState::MoonAzimuth2, "##0.00", 1190},
    {&EphemerisState::Spacing2, "##0.00", 1380},
    {&EphemerisState::Distance, "######", 1570},
    {&EphemerisState::MoonSemiDiameter, "00.000", 1730},
    {&EphemerisState::MoonDeclination, "##0.00", 1910},
};

// Takes distances downward and negates them, as Text does; direct Rectangle calls have to negate
// for themselves.
void Line(TCanvas& canvas, int x1, int y1, int x2, int y2)
{
    canvas.MoveTo(x1, -y1);
    canvas.LineTo(x2, -y2);
}

void Text(TCanvas& canvas, int x, int y, const QString& text)
{
    canvas.TextOut(x, -y, text);
}

void PrintDateLine(TCanvas& canvas, int line, double date)
{
    const int top = TableAreaTop + line * TableLineHeight;
    canvas.SetPenWidth(ThickPen);
    canvas.SetFontHeight(TableFont);
    // Filled white, so the column rules do not cross the band.
    canvas.Rectangle(FrameLeft, -top, FrameRight, -(top + TableLineHeight));
    Text(canvas, 120, top + CellInset, QStringLiteral("Date:"));
    Text(canvas, 260, top + CellInset, DateToStr(date));
}

void PrintDataLine(TCanvas& canvas, int line, const TableRow& row)
{
    const int top = TableAreaTop + line * TableLineHeight;
    const int textY = top + CellInset;
    // Set for every line, since a date line before this one leaves the thick pen selected.
    canvas.SetPenWidth(ThinPen);
    canvas.SetFontHeight(TableFont);
    // Keeps the first five characters, so 12:30:00 would print as 12:30.
    Text(canvas, 130, textY, TimeToStr(row.TimeOfDay).left(5));
    for (const Value& value : Values) {
        const QString text = FormatFloat(value.Pattern, row.Figures.*value.Field);
        // The width depends on the font set above. A text 90 wide with its right edge at 400
        // starts at 310.
        Text(canvas, value.RightEdge - canvas.TextWidth(text), textY, text);
    }
    Line(canvas, FrameLeft, top + TableLineHeight, FrameRight, top + TableLineHeight);
}

} // namespace

void PrintPageHeader(TCanvas& canvas, const EphemerisState& ephemeris)
{
    // Must come before any drawing, as all coordinates below are in 0.1 mm.
    canvas.SetMetricMapping();

    canvas.SetPenWidth(ThickPen);
    // Drawn before the rules and texts, which a filled rectangle would otherwise cover.
    canvas.Rectangle(FrameLeft, -FrameTop, FrameRight, -TableFrameBottom);
    for (int y : {300, 375, TableAreaTop})
        Line(canvas, FrameLeft, y, FrameRight, y);
    // These start at 300 and so also divide the station band; the thin rules below start at 375,
    // under the band, and separate only the columns.
    for (int x : {250, 835, 1420})
        Line(canvas, x, 300, x, TableFrameBottom);

    canvas.SetPenWidth(ThinPen);
    for (int x : {440, 640, 1025, 1225, 1595, 1770})
        Line(canvas, x, 375, x, TableFrameBottom);

    canvas.SetFontHeight(TitleFont);
    Text(canvas, 160, 220, QStringLiteral("EME - Preview"));
    canvas.SetFontHeight(BandFont);
    Text(canvas, 1450, 225, QString::fromLatin1(TableSubtitle));

    // The first station's figures sit between the rules at 250 and 835, the second's between 835
    // and 1420, above the columns that belong to them.
    const struct {
        double Latitude;
        double Longitude;
        int LatX, LatValueX, LongX, LongValueX;
    } stations[] = {
        {ephemeris.Latitude1, ephemeris.Longitude1, 260, 360, 500, 645},
        {ephemeris.Latitude2, ephemeris.Longitude2, 845, 945, 1085, 1225},
    };
    for (const auto& station : stations) {
        Text(canvas, station.LatX, 315, QStringLiteral("Lat."));
        Text(canvas, station.LatValueX, 315, FormatFloat("###0.00", station.Latitude));
        Text(canvas, station.LongX, 315, QStringLiteral("Long."));
        Text(canvas, station.LongValueX, 315, FormatFloat("###0.00", station.Longitude));
    }

    canvas.SetFontHeight(TableFont);
    for (const Column& column : Columns) {
        Text(canvas, column.HeadX, 390, QString::fromLatin1(column.Head1));
        Text(canvas, column.HeadX, 440, QString::fromLatin1(column.Head2));
    }
}

void PrintTableRow(TPageDocument& document, const TableRow& row)
{
    if (row.Lines.NewPage) {
        document.NewPage();
        // The stations come from the row's own figures, not from any state kept here.
        PrintPageHeader(document.Canvas(), row.Figures);
    }
    // Fetched after the possible page change, so the lines go to the page now current.
    TCanvas& canvas = document.Canvas();
    int line = row.Lines.FirstLine;
    if (row.Lines.DateLine)
        PrintDateLine(canvas, line++, row.Date);
    if (row.Lines.DataLine)
        PrintDataLine(canvas, line, row);
}
