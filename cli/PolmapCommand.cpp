// quelmar-cli polmap: the spatial polarisation offset and MNR between the own
// station and every place on Earth at one instant, as a grid of cell centres.

#include "cli/CliError.h"
#include "cli/Command.h"
#include "cli/Json.h"
#include "cli/Numbers.h"
#include "cli/OutputFile.h"
#include "cli/SharedOptions.h"
#include "polarisation/core/Polarisation.h"

#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <stdexcept>

int RunPolmapCommand(std::span<const std::string> arguments, CommandEnvironment& environment);

namespace {

constexpr double DefaultStepDeg = 2;

// These names are the keys the code below looks up in the parsed values. A key that matches no
// entry simply reads as not given, so rename both together.
constexpr OptionDefinition OwnOptions[] = {
    {"at", "TIME",
     "UTC instant: YYYY-MM-DDTHH:MM[:SS][Z], \"YYYY-MM-DD HH:MM[:SS]\", YYYY-MM-DD (midnight) or now (default)"},
    {"step", "DEG", "grid step, degrees: divides 180, from 0.1 to 90 (default 2)"},
    {"format", "csv|json", "output format (default csv)"},
    {"output", "FILE", "write to FILE instead of stdout; an existing FILE is refused"},
    {"force", "", "replace an existing --output FILE"},
};

constexpr std::string_view Formats[] = {"csv", "json"};

constexpr std::string_view Description =
    "The spatial polarisation offset and its non-reciprocity (MNR) between station 1\n"
    "(the own station) and every place on Earth at one instant, on a grid of cell\n"
    "centres: latitude from 90 - step/2 down to -90 + step/2, within each the\n"
    "longitude (west positive) from -180 + step/2 upward. moon_el is the geometric\n"
    "elevation of the Moon's centre at the place; where the Moon is not above the\n"
    "horizon there and at station 1, the offset and MNR are left empty (null in\n"
    "JSON). The offset is positive when station 1 turns clockwise, seen from behind\n"
    "its antenna, to match the place. JSON adds each cell's spatial loss,\n"
    "-20 log10 |cos offset|, when --freq is 10000 MHz or more.";

constexpr std::string_view Examples = "  quelmar-cli polmap --station1 JO32kt --at 2026-12-16T18:30Z > polmap.csv\n"
                                      "  quelmar-cli polmap --step 1 --format json --output polmap.json\n"
                                      "  quelmar-cli polmap --model precise --freq 10368 --format json\n";

// The grid rule is tested only on a typed step. The default of 2 gives latitude centres from 89
// down to -89, 90 rows, and the message quotes the text as typed rather than the parsed number.
double StepOf(const OptionValues& values)
{
    const std::optional<double> step = ReadNumber(values, "step");
    if (!step) {
        return DefaultStepDeg;
    }
    if (!polarisation::IsGridStep(*step)) {
        throw UsageError("--step: \"" + *values.Value("step") + "\" must divide 180 and lie within 0.1 to 90 degrees");
    }
    return *step;
}

// The table is gathered in one string and handed to the stream in one go, with numbers that do not
// depend on the locale.
void WriteCsv(const std::vector<polarisation::GridCell>& grid, std::ostream& out)
{
    std::string text = "lat,lon_west,moon_el,pol_offset_deg,mnr_db\n";
    for (const polarisation::GridCell& cell : grid) {
        AppendShortestNumber(text, cell.Latitude);
        text += ',';
        AppendShortestNumber(text, cell.LongitudeWest);
        text += ',';
        AppendShortestNumber(text, cell.Value.MoonElevation);
        text += ',';
        if (cell.Value.MoonUp) {
            AppendShortestNumber(text, cell.Value.OffsetDeg);
            text += ',';
            AppendShortestNumber(text, cell.Value.MnrDb);
        } else {
            // The comma after moon_el is already there, so this second one keeps the row at five
            // columns: an elevation of -12.5 ends the row as "-12.5,,".
            text += ',';
        }
        text += '\n';
    }
    out << text;
}

void WriteJson(const std::vector<polarisation::GridCell>& grid, const UtcTime& time, const SkyRequest& request,
               const Station& own, double step, std::ostream& out)
{
    // Marks a figure that does not exist. ShortestNumber writes NaN as null, so the keys stay in
    // each cell and only their values go missing.
    constexpr double None = std::numeric_limits<double>::quiet_NaN();
    // Decided once for the whole map, so either all cells carry spatial_loss_db or none does.
    // Without --freq there is no loss field, and the test comes first because the frequency is
    // then empty.
    const bool loss = request.FrequencyMHz && polarisation::ShowsSpatialLoss(*request.FrequencyMHz);
    std::string text;
    JsonWriter json(text);
    json.BeginObject();
    json.Field("time", FormatIsoUtc(time));
    json.Field("model", ModelName(request.Model.Model));
    if (request.FrequencyMHz) {
        json.Field("freq_mhz", *request.FrequencyMHz);
    }
    json.Key("station").BeginObject().Field("lat", own.Latitude).Field("lon_west", own.Longitude).EndObject();
    json.Field("step_deg", step);
    json.Key("cells").BeginArray();
    for (const polarisation::GridCell& cell : grid) {
        const bool up = cell.Value.MoonUp;
        json.BeginObject();
        json.Field("lat", cell.Latitude).Field("lon_west", cell.LongitudeWest);
        json.Field("moon_el", cell.Value.MoonElevation);
        json.Field("pol_offset_deg", up ? cell.Value.OffsetDeg : None);
        json.Field("mnr_db", up ? cell.Value.MnrDb : None);
        if (loss) {
            json.Field("spatial_loss_db", up ? polarisation::SpatialLossDb(cell.Value.OffsetDeg) : None);
        }
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    text += '\n';
    out << text;
}

} // namespace

// Works in the order options, time and stations, grid, output. The output file is opened only once
// the grid exists, so a bad option or a refused calculation never creates a temporary file.
int RunPolmapCommand(std::span<const std::string> arguments, CommandEnvironment& environment)
{
    const std::vector<OptionDefinition> options =
        JoinOptions({OwnOptions, StationOptionDefinitions(), ModelOptionDefinitions()});
    const OptionValues values = ParseOptions(arguments, options);
    // Comes before the values are read, so --help works beside a bad --step value; an unknown or
    // repeated option has already been refused by ParseOptions.
    if (values.Has("help")) {
        environment.Out << FormatHelp({"quelmar-cli polmap [--at TIME] [--station1 S | --stations FILE] [MODEL] "
                                       "[--step DEG] [--format csv|json] [--output FILE [--force]]",
                                       Description, options, Examples});
        return ExitSuccess;
    }
    const std::string format = ReadFormat(values, Formats, "csv");
    const std::optional<std::string> output = values.Value("output");
    // An empty name joined to the working directory would point at the directory itself.
    if (output && output->empty()) {
        throw UsageError("--output: needs a file name");
    }
    if (values.Has("force") && !output) {
        throw UsageError("--force: only with --output");
    }
    // The shared station and model tables bring in options that make no sense for a map.
    // ParseOptions accepts them, so they have to be turned down here.
    if (values.Has("station2")) {
        throw UsageError("--station2: the map sets every place against station 1");
    }
    if (values.Has("refraction")) {
        throw UsageError("--refraction: the map's elevations and offsets are geometric");
    }
    const double step = StepOf(values);
    const SkyRequest request = ReadSkyRequest(values);
    const UtcTime time = ReadTime(values, "at", environment);
    CheckModelCovers(request, time, "--at");
    // Only the first station is used, but both are resolved: with --station1 alone the default
    // station file is still read if present, and an error in it ends the command.
    Station own = ResolveStations(values, environment)[0];
    // ResolveStations sets no height, and this command does not go through ComputeRequestedSky,
    // which would copy it in.
    own.Height = request.HeightM;

    std::vector<polarisation::GridCell> grid;
    try {
        grid = polarisation::EarthGrid(request.Model, ToInstant(time), own, step);
    } catch (const std::invalid_argument& error) {
        // Turns the calculation's refusal into the error type used for work that fails, as opposed
        // to wrong usage.
        throw WorkError(error.what());
    }

    std::unique_ptr<OutputFile> file;
    if (output) {
        // An absolute --output path replaces the working directory in this join. If writing throws
        // later, the destructor removes the temporary file.
        file = std::make_unique<OutputFile>(environment.WorkingDirectory / *output, values.Has("force"));
    }
    std::ostream& out = file ? file->Stream() : environment.Out;
    if (format == "json") {
        WriteJson(grid, time, request, own, step, out);
    } else {
        WriteCsv(grid, out);
    }
    if (file) {
        // Needed for the file to appear at all: an OutputFile destroyed without Commit deletes
        // what was written. Commit is also where a failed write to the stream is noticed.
        file->Commit();
    }
    return ExitSuccess;
}
