// Feeds arbitrary texts to the print-table entries (four lines: date, time,
// duration, step, as the masked fields give them) and runs the first rows of
// the job they ask for. Entries of another form must raise the conversion
// error and nothing else; an accepted job has a step of at least a minute and
// yields rows whose clock is in range, whose figures are finite and whose
// lines fit the page.
#include "common/Errors.h"
#include "print/core/TableEntries.h"
#include "print/core/TableJob.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

bool InRange(double value, double low, double high)
{
    return std::isfinite(value) && value >= low && value <= high;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string fields[4];
    std::size_t field = 0;
    for (char c : bytes) {
        if (c == '\n' && field < 3)
            ++field;
        else
            fields[field] += c;
    }

    TableJobRequest request;
    try {
        request = ReadTableEntries({fields[0], fields[1], fields[2], fields[3]});
    } catch (const ConversionError&) {
        return 0;
    }
    Check(request.StepMinutes >= 1);
    Check(request.DurationHours >= 0);
    request.Latitude1 = 48.1375;
    request.Longitude1 = -11.575;
    request.Latitude2 = -33.9;
    request.Longitude2 = 151.2;

    TableJob job(request);
    int linesBefore = 0;
    for (int n = 0; n < 40; ++n) {
        const std::optional<TableRow> row = job.Next();
        if (!row)
            break;
        Check(InRange(row->Hours, 0, 23) && InRange(row->Minutes, 0, 59.999));
        Check(InRange(row->TimeOfDay, 0, 1));
        Check(row->Date <= LastTableDate);
        Check(InRange(row->Figures.MoonElevation1, -90, 90) && InRange(row->Figures.MoonAzimuth1, 0, 360));
        Check(InRange(row->Figures.MoonElevation2, -90, 90) && InRange(row->Figures.MoonAzimuth2, 0, 360));
        Check(InRange(row->Figures.Spacing1, 0, 180) && InRange(row->Figures.Spacing2, 0, 180));
        Check(InRange(row->Figures.Distance, 300000, 450000));
        const TableRowLines& lines = row->Lines;
        Check(lines.FirstLine == (lines.NewPage ? 0 : linesBefore));
        Check(lines.LinesAfter <= TableLinesPerPage);
        Check(!lines.NewPage || lines.DateLine);
        linesBefore = lines.LinesAfter;
    }
    return 0;
}
