#pragma once

#include <QString>
#include <cstdint>

struct EphemerisState;
class TCanvas;
class TPrinter;

// The printed table of Moon positions: page header, date lines and data
// lines, drawn on a printer canvas in 0.1 mm units. Positions below are
// measured downward from the top of the printable area; the canvas's metric
// mapping has y growing upward, so every call passes the negated y.

// State of one print job, advanced row by row by the print-table window.
struct TableJobState {
    double TableDate = 0;        ///< date of the current row, whole day number (day 0 = 30 Dec 1899)
    QString TableDateText;       ///< TableDate as dd.mm.yyyy; shown in the window and on date lines
    double TableHours = 0;       ///< hours of the row's UTC clock time, 0 to 23 after the carries
    double TableMinutes = 0;     ///< minutes of the row's UTC clock time, 0 to 59 after the carries
    double TableTimeOfDay = 0;   ///< the row's UT as a fraction of a day
    QString TableTimeText;       ///< the row's time as hh:mm
    double TableDuration = 0;    ///< duration entered, hours
    double TableStep = 0;        ///< step entered, minutes
    double TableElapsed = 0;     ///< hours from the starting time to the current row
    std::int32_t TableLineOffset = 0; ///< 0.1 mm from the first table line to the next free line of the page
};

inline constexpr int TableLineHeight = 60;     ///< one table line, 0.1 mm
inline constexpr int TablePageFull = 2280;     ///< line offset of a full page: 38 lines
inline constexpr int TableAreaTop = 500;       ///< first table line, 0.1 mm below the top
inline constexpr int TableFrameBottom = 2780;  ///< bottom of the frame, 0.1 mm below the top

// Second title line of every page.
inline constexpr const char* TableSubtitle = "Moon Positions";

// Selects the 0.1 mm mapping and draws the frame, rules, titles, the station
// band (the stations as they stand in ephemeris now) and the column heads.
void PrintPageHeader(TCanvas& canvas, const EphemerisState& ephemeris);

// Computes the row at TableDate/TableTimeOfDay for both stations on
// ephemeris (the live window's computation without the observer distance;
// the results stay in the state) and draws what is due at TableLineOffset:
// a date line for the first row of the job, the first line of a page or the
// first row of a date (00:00, or less than one step past midnight), then a
// data line while the Moon is at or above station 1's
// horizon. Each line advances TableLineOffset by one line height. When the
// due lines do not fit on the page, a new page with its header is started
// first, so no line falls below the frame and a page never holds more than
// 38 lines; no page is started for a row that prints nothing.
void PrintTableRow(TPrinter& printer, EphemerisState& ephemeris, TableJobState& job);

// Brings the row's clock into range: every 60 minutes carry into the hours,
// every 24 hours into the date, as often as needed.
void CarryTableClock(TableJobState& job);

// Whether the job is over: the row lies more than one step past the duration.
// All entries are whole minutes, so half a minute of slack makes the test
// independent of how the elapsed hours accumulated in binary.
bool TableJobPastEnd(const TableJobState& job);

// Moves the job on by one step.
void AdvanceTableRow(TableJobState& job);
