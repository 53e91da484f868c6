#pragma once

#include <QString>
#include <cstdint>

#include "print/core/TableJob.h"

class TCanvas;
class TPageDocument;

// The printed table of Moon positions: page header, date lines and data
// lines, drawn on a printer canvas in 0.1 mm units. Positions below are
// measured downward from the top of the printable area; the canvas's metric
// mapping has y growing upward, so every call passes the negated y.

// What the print-table window shows of its job: the row last printed.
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
inline constexpr int TablePageFull = TableLinesPerPage * TableLineHeight; ///< line offset of a full page
inline constexpr int TableAreaTop = 500;       ///< first table line, 0.1 mm below the top
inline constexpr int TableFrameBottom = 2780;  ///< bottom of the frame, 0.1 mm below the top

// Second title line of every page.
inline constexpr const char* TableSubtitle = "Moon Positions";

// Selects the 0.1 mm mapping and draws the frame, rules, titles, the station
// band (the stations as they stand in ephemeris now) and the column heads.
void PrintPageHeader(TCanvas& canvas, const EphemerisState& ephemeris);

// Draws the lines of one row of a job (see LayOutTableRow): when the row
// begins a new page, the page and its header first; then its date line and
// its data line, from the row's first line down. Each line is one line
// height; no line falls below the frame.
void PrintTableRow(TPageDocument& document, const TableRow& row);
