/*
 * Turns a job request into table rows, one per call of Next(). Each call carries the clock into
 * range, tests for the end, computes the figures for that instant and has LayOutTableRow() place
 * the row's lines, then moves the clock on one step. The clock, the row count and the page
 * position pass from row to row, so rows come strictly in order.
 */
#include "print/core/TableJob.h"

#include <cmath>
#include <stdexcept>

TableRowLines LayOutTableRow(int linesUsed, bool firstRow, double timeOfDay, double stepMinutes, bool printed)
{
    TableRowLines lines;
    // Half a minute absorbs rounding: with a step of 10, 00:05 gives 5.5 < 10 and marks a new
    // date, while 00:10 gives 10.5 and does not.
    const bool newDate = timeOfDay <= 0 || timeOfDay * 1440 + 0.5 < stepMinutes;
    lines.DateLine = newDate || firstRow || linesUsed == 0;
    lines.DataLine = printed;
    lines.FirstLine = linesUsed;

    const int count = (lines.DateLine ? 1 : 0) + (lines.DataLine ? 1 : 0);
    // With 37 lines used, a date line and a data line would make 39, over the 38 allowed.
    if (count > 0 && linesUsed + count > TableLinesPerPage) {
        lines.NewPage = true;
        lines.FirstLine = 0;
        lines.DateLine = true;
    }
    lines.LinesAfter = lines.FirstLine + (lines.DateLine ? 1 : 0) + (lines.DataLine ? 1 : 0);
    return lines;
}

void CarryTableClock(double& date, double& hours, double& minutes)
{
    if (minutes >= 60) {
        const double carried = std::floor(minutes / 60);
        minutes -= carried * 60;
        hours += carried;
    }
    if (hours >= 24) {
        const double days = std::floor(hours / 24);
        hours -= days * 24;
        date += days;
    }
}

bool TableRowPastEnd(double elapsedHours, double durationHours, double stepMinutes)
{
    // With 1 hour and a step of 10 minutes, the row at 70 minutes is kept and the one at 80 ends
    // the job.
    constexpr double HalfMinute = 0.5 / 60;
    return elapsedHours > durationHours + stepMinutes / 60 + HalfMinute;
}

TableJob::TableJob(const TableJobRequest& request)
    : request_(request)
    , date_(request.StartDate)
    , hours_(request.StartHours)
    , minutes_(request.StartMinutes)
{
    // Written as a negated comparison so that NaN is refused too.
    if (!(request.StepMinutes > 0) || !std::isfinite(request.StepMinutes))
        throw std::invalid_argument("the time step must be more than 0 minutes");
    if (!(request.DurationHours >= 0) || !std::isfinite(request.DurationHours))
        throw std::invalid_argument("the duration must be 0 hours or more");
}

std::optional<TableRow> TableJob::Next()
{
    if (end_ != TableJobEnd::Running)
        return std::nullopt;

    // The elapsed time from the row count, so that no rounding builds up
    // over a long job.
    const double elapsed = static_cast<double>(index_) * request_.StepMinutes / 60;
    CarryTableClock(date_, hours_, minutes_);
    if (TableRowPastEnd(elapsed, request_.DurationHours, request_.StepMinutes)) {
        end_ = TableJobEnd::Duration;
        return std::nullopt;
    }
    if (date_ > LastTableDate) {
        end_ = TableJobEnd::CalendarEnd;
        return std::nullopt;
    }

    TableRow row;
    row.Index = index_;
    row.Date = date_;
    row.Hours = hours_;
    row.Minutes = minutes_;
    row.TimeOfDay = hours_ * (1.0 / 24) + minutes_ * (1.0 / 1440);
    row.Elapsed = elapsed;

    EphemerisState& figures = row.Figures;
    figures.Latitude1 = request_.Latitude1;
    figures.Longitude1 = request_.Longitude1;
    figures.Latitude2 = request_.Latitude2;
    figures.Longitude2 = request_.Longitude2;
    SetInstant(figures, row.Date, row.TimeOfDay);
    ComputeStationsAndBodies(figures);

    const bool printed = request_.EveryRow || figures.MoonElevation1 >= 0;
    row.Lines = LayOutTableRow(linesUsed_, index_ == 0, row.TimeOfDay, request_.StepMinutes, printed);
    if (row.Lines.NewPage)
        ++page_;
    row.Page = page_;
    linesUsed_ = row.Lines.LinesAfter;

    ++index_;
    // May leave 60 or more here; the next call carries it before using the clock.
    minutes_ += request_.StepMinutes;
    return row;
}
