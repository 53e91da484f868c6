#pragma once

#include <cstdint>
#include <optional>

#include "ephemeris/Ephemeris.h"

// The rows of a table of Moon positions, one at a time, as the print-table
// window prints them: which instants, which rows give a data line, where a
// date line is due and where a page breaks. Plain C++: the page drawing and
// the command line both consume the same sequence.

inline constexpr int TableLinesPerPage = 38; ///< lines of a page, date lines included

// The last date a table row can carry: 31 December 9999 as a day number.
inline constexpr double LastTableDate = 2958465;

struct TableJobRequest {
    double StartDate = 0;     ///< whole day number of the starting date (day 0 = 30 Dec 1899)
    double StartHours = 0;    ///< hours of the starting UTC time; 24 or more carries into the date
    double StartMinutes = 0;  ///< minutes of the starting UTC time; 60 or more carries into the hours
    double DurationHours = 0; ///< hours from the start to the last row but one (0 or more)
    double StepMinutes = 0;   ///< minutes between rows, more than 0
    double Latitude1 = 0;     ///< station 1, degrees, north positive
    double Longitude1 = 0;    ///< station 1, degrees, west positive
    double Latitude2 = 0;     ///< station 2, degrees, north positive
    double Longitude2 = 0;    ///< station 2, degrees, west positive
    bool EveryRow = false;    ///< a data line for every row, not only while the Moon is up at station 1
};

// Which lines one row takes on the page.
struct TableRowLines {
    bool NewPage = false;  ///< a new page (with its header) begins before the row's lines
    bool DateLine = false; ///< a date line comes before the row's data line
    bool DataLine = false; ///< the row's figures are printed
    int FirstLine = 0;     ///< line of the page (0 = top of the table area) where the row's first line goes
    int LinesAfter = 0;    ///< lines of the page used once the row is drawn
};

// The lines of a row: a date line heads the job, every page and every new
// date (midnight, or less than one step past it, so that steps which never
// land on 00:00 mark the new date too); a data line follows when printed.
// When the due lines do not fit on the page, the row goes to the top of a new
// page, and a date line heads it. A row with no line never starts a page.
//   linesUsed    lines of the current page already drawn, 0 to 38
//   firstRow     the row is the first of the job
//   timeOfDay    the row's UT as a fraction of a day
//   stepMinutes  the job's step
//   printed      whether the row's figures are printed
TableRowLines LayOutTableRow(int linesUsed, bool firstRow, double timeOfDay, double stepMinutes, bool printed);

struct TableRow {
    std::int64_t Index = 0; ///< 0 for the first row of the job
    double Date = 0;        ///< whole day number of the row's UTC date
    double Hours = 0;       ///< hours of the row's UTC clock time, 0 to 23
    double Minutes = 0;     ///< minutes of the row's UTC clock time, below 60
    double TimeOfDay = 0;   ///< the row's UT as a fraction of a day
    double Elapsed = 0;     ///< hours from the starting time to the row
    int Page = 1;           ///< page of the row's lines, 1 for the first
    TableRowLines Lines;
    // The state after ComputeStationsAndBodies at the row's instant for the
    // two stations (the observer distances are not computed); the data line
    // shows MoonElevation1/2, MoonAzimuth1/2, Spacing1/2, Distance,
    // MoonSemiDiameter and MoonDeclination.
    EphemerisState Figures;
};

// Why the sequence ended.
enum class TableJobEnd {
    Running,     ///< rows are still to come
    Duration,    ///< the row after the last one lies more than one step past the duration
    CalendarEnd, ///< the next row would fall after 31 December 9999
};

// The sequence of rows of one job. Each Next() computes one row and keeps
// nothing of the rows before but the page position, so a job of any length
// runs in constant memory.
class TableJob {
public:
    // Raises std::invalid_argument for a step that is not more than 0 or a
    // duration that is negative or not finite.
    explicit TableJob(const TableJobRequest& request);

    // The next row, or nothing once the job has ended (see End()).
    std::optional<TableRow> Next();

    TableJobEnd End() const { return end_; }
    const TableJobRequest& Request() const { return request_; }
    std::int64_t RowsDone() const { return index_; }
    int Pages() const { return page_; }

private:
    TableJobRequest request_;
    std::int64_t index_ = 0;
    double date_ = 0;
    double hours_ = 0;
    double minutes_ = 0;
    int page_ = 1;
    int linesUsed_ = 0;
    TableJobEnd end_ = TableJobEnd::Running;
};

// Brings a clock into range: every 60 minutes carry into the hours, every
// 24 hours into the date, as often as needed.
void CarryTableClock(double& date, double& hours, double& minutes);

// Whether a row elapsed hours after the start lies past the end of a job:
// more than one step past the duration. All entries are whole minutes, so
// half a minute of slack keeps the test clear of binary rounding.
bool TableRowPastEnd(double elapsedHours, double durationHours, double stepMinutes);
