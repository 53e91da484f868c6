#include "print/TablePage.h"

#include "ephemeris/Ephemeris.h"
#include "platform/LocaleText.h"
#include "platform/printer/Printer.h"

#include <cmath>
#include <string_view>

namespace {

constexpr int ThickPen = 5; // 0.5 mm
constexpr int ThinPen = 2;  // 0.2 mm

constexpr int FrameLeft = 100;
constexpr int FrameRight = 1950;
constexpr int FrameTop = 200;

constexpr int TitleFont = 65;
constexpr int BandFont = 48;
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

void Line(TCanvas& canvas, int x1, int y1, int x2, int y2)
{
    canvas.MoveTo(x1, -y1);
    canvas.LineTo(x2, -y2);
}

void Text(TCanvas& canvas, int x, int y, const QString& text)
{
    canvas.TextOut(x, -y, text);
}

void PrintDateLine(TCanvas& canvas, TableJobState& job)
{
    const int top = TableAreaTop + job.TableLineOffset;
    canvas.SetPenWidth(ThickPen);
    canvas.SetFontHeight(TableFont);
    // Filled white, so the column rules do not cross the band.
    canvas.Rectangle(FrameLeft, -top, FrameRight, -(top + TableLineHeight));
    Text(canvas, 120, top + CellInset, QStringLiteral("Date:"));
    Text(canvas, 260, top + CellInset, DateToStr(StrToDate(job.TableDateText)));
    job.TableLineOffset += TableLineHeight;
}

void PrintDataLine(TCanvas& canvas, const EphemerisState& ephemeris, TableJobState& job)
{
    const int top = TableAreaTop + job.TableLineOffset;
    const int textY = top + CellInset;
    canvas.SetPenWidth(ThinPen);
    canvas.SetFontHeight(TableFont);
    Text(canvas, 130, textY, job.TableTimeText);
    for (const Value& value : Values) {
        const QString text = FormatFloat(value.Pattern, ephemeris.*value.Field);
        Text(canvas, value.RightEdge - canvas.TextWidth(text), textY, text);
    }
    Line(canvas, FrameLeft, top + TableLineHeight, FrameRight, top + TableLineHeight);
    job.TableLineOffset += TableLineHeight;
}

} // namespace

void PrintPageHeader(TCanvas& canvas, const EphemerisState& ephemeris)
{
    canvas.SetMetricMapping();

    canvas.SetPenWidth(ThickPen);
    canvas.Rectangle(FrameLeft, -FrameTop, FrameRight, -TableFrameBottom);
    for (int y : {300, 375, TableAreaTop})
        Line(canvas, FrameLeft, y, FrameRight, y);
    for (int x : {250, 835, 1420})
        Line(canvas, x, 300, x, TableFrameBottom);

    canvas.SetPenWidth(ThinPen);
    for (int x : {440, 640, 1025, 1225, 1595, 1770})
        Line(canvas, x, 375, x, TableFrameBottom);

    canvas.SetFontHeight(TitleFont);
    Text(canvas, 160, 220, QStringLiteral("EME - Preview"));
    canvas.SetFontHeight(BandFont);
    Text(canvas, 1450, 225, QString::fromLatin1(TableSubtitle));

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

void PrintTableRow(TPrinter& printer, EphemerisState& ephemeris, TableJobState& job)
{
    // The row's instant: 0 h UT of its date from J2000.0, and the time of day
    // apart, as the routines expect them.
    SetInstant(ephemeris, job.TableDate, job.TableTimeOfDay);
    ComputeStationsAndBodies(ephemeris);

    // A date line heads the job, every page and every new date. A row is the
    // first of its date when less than one step has passed since midnight, so
    // steps that never land on 00:00 mark the new date too.
    const bool newDate = job.TableTimeOfDay <= 0 || job.TableTimeOfDay * 1440 + 0.5 < job.TableStep;
    bool dateLine = newDate || job.TableElapsed == 0 || job.TableLineOffset == 0;
    const bool dataLine = ephemeris.MoonElevation1 >= 0;

    const int lines = (dateLine ? 1 : 0) + (dataLine ? 1 : 0);
    if (lines > 0 && job.TableLineOffset + lines * TableLineHeight > TablePageFull) {
        printer.NewPage();
        job.TableLineOffset = 0;
        PrintPageHeader(printer.Canvas(), ephemeris);
        dateLine = true;
    }

    TCanvas& canvas = printer.Canvas();
    if (dateLine)
        PrintDateLine(canvas, job);
    if (dataLine)
        PrintDataLine(canvas, ephemeris, job);
}

void CarryTableClock(TableJobState& job)
{
    if (job.TableMinutes >= 60) {
        const double hours = std::floor(job.TableMinutes / 60);
        job.TableMinutes -= hours * 60;
        job.TableHours += hours;
    }
    if (job.TableHours >= 24) {
        const double days = std::floor(job.TableHours / 24);
        job.TableHours -= days * 24;
        job.TableDate += days;
    }
}

bool TableJobPastEnd(const TableJobState& job)
{
    constexpr double HalfMinute = 0.5 / 60;
    return job.TableElapsed > job.TableDuration + job.TableStep / 60 + HalfMinute;
}

void AdvanceTableRow(TableJobState& job)
{
    job.TableMinutes += job.TableStep;
    job.TableElapsed += job.TableStep / 60;
}
