// quelmar-cli polmap: the rows against the core's grid, the empty fields
// where the Moon is down, JSON, --output and the usage errors.

#include "CliRun.h"

#include "cli/UtcTime.h"
#include "polarisation/core/Polarisation.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

// Longitude counts west as positive, so 6.396E becomes -6.396. It must stay the same place as the
// option below, or the core's grid and the command's rows would differ.
const Station Own{52.812, -6.396, 0};
const std::vector<std::string> OwnOption = {"--station1", "52.812N,6.396E"};

// Takes the list by value and appends the station, so callers can go on using their own copy.
std::vector<std::string> Args(std::vector<std::string> head)
{
    head.insert(head.end(), OwnOption.begin(), OwnOption.end());
    return head;
}

std::vector<std::string> Split(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    for (const char c : line) {
        if (c == ',') {
            fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    // The last field has no comma after it and is added here even when empty. A row such as
    // "10,20,-5,," thus gives five fields, the last two empty, which the field count in the CSV
    // test relies on.
    fields.push_back(field);
    return fields;
}

// Computes the expected cells directly from the core, in the order in which the command must print
// its rows.
std::vector<polarisation::GridCell> CoreGrid(EphemerisModel model, const UtcTime& time, double step)
{
    ModelOptions options;
    options.Model = model;
    return polarisation::EarthGrid(options, ToInstant(time), Own, step);
}

TEST(PolmapCommandTest, CsvRowsAreTheCoresGrid)
{
    // Model and ModelName, like Time and At, state one value twice, for the core and for the
    // command line, and must be changed together.
    struct Case {
        EphemerisModel Model;
        const char* ModelName;
        const char* Step;
        UtcTime Time;
        const char* At;
        bool MoonUpAtHome;
    } const cases[] = {
        {EphemerisModel::Series, "series", "2", {2026, 12, 16, 18, 30, 0, ""}, "2026-12-16T18:30Z", true},
        {EphemerisModel::Precise, "precise", "5", {2026, 12, 16, 18, 30, 0, ""}, "2026-12-16T18:30Z", true},
        // The Moon is down at station 1: every place is marked, wherever it stands.
        {EphemerisModel::Series, "series", "3", {2026, 12, 16, 2, 30, 0, ""}, "2026-12-16T02:30Z", false},
    };
    CliSandbox sandbox;
    for (const Case& c : cases) {
        const CliResult result = sandbox.Run(Args({"polmap", "--at", c.At, "--model", c.ModelName, "--step", c.Step}));
        ASSERT_EQ(result.Status, 0) << result.Err;
        const auto grid = CoreGrid(c.Model, c.Time, std::stod(c.Step));
        std::istringstream lines(result.Out);
        std::string line;
        std::getline(lines, line);
        EXPECT_EQ(line, "lat,lon_west,moon_el,pol_offset_deg,mnr_db");
        std::size_t rows = 0;
        std::size_t down = 0;
        std::size_t aboveThere = 0;
        for (; std::getline(lines, line); ++rows) {
            // Stops before a surplus row would index past the grid; the count after the loop
            // catches missing rows.
            ASSERT_LT(rows, grid.size());
            const polarisation::GridCell& cell = grid[rows];
            const std::vector<std::string> f = Split(line);
            ASSERT_EQ(f.size(), 5u) << line;
            // Compares doubles exactly, so the printed text has to read back as the very value the
            // core returns.
            EXPECT_EQ(std::stod(f[0]), cell.Latitude);
            EXPECT_EQ(std::stod(f[1]), cell.LongitudeWest);
            EXPECT_EQ(std::stod(f[2]), cell.Value.MoonElevation);
            // Counts places where the Moon is above the local horizon, whether or not the cell is
            // marked as up.
            aboveThere += cell.Value.MoonElevation > 0 ? 1 : 0;
            if (cell.Value.MoonUp) {
                EXPECT_EQ(std::stod(f[3]), cell.Value.OffsetDeg) << line;
                EXPECT_EQ(std::stod(f[4]), cell.Value.MnrDb) << line;
            } else {
                EXPECT_TRUE(f[3].empty() && f[4].empty()) << line;
                ++down;
            }
        }
        EXPECT_EQ(rows, grid.size());
        // In the third case every row is down, yet some places must still have a positive
        // elevation. This shows that the mark also depends on the Moon at station 1 and not just
        // on the place itself.
        EXPECT_GT(aboveThere, 0u);
        EXPECT_GT(down, 0u);
        // With the Moon up at home some rows must carry values, so down is below rows; with it
        // down the two are equal and the comparison is false.
        EXPECT_EQ(down < rows, c.MoonUpAtHome) << c.At;
    }
}

TEST(PolmapCommandTest, JsonHasNullsWhereTheMoonIsDownAndSpatialLossFromTenGigahertz)
{
    CliSandbox sandbox;
    const CliResult result = sandbox.Run(
        Args({"polmap", "--at", "2026-12-16T18:30Z", "--step", "10", "--freq", "10368", "--format", "json"}));
    ASSERT_EQ(result.Status, 0) << result.Err;
    const json j = json::parse(result.Out);
    EXPECT_EQ(j["time"], "2026-12-16T18:30:00Z");
    EXPECT_EQ(j["step_deg"], 10);
    // The command line names no model, so this comparison also fixes the series model as the
    // default.
    const auto grid = CoreGrid(EphemerisModel::Series, {2026, 12, 16, 18, 30, 0, ""}, 10);
    ASSERT_EQ(j["cells"].size(), grid.size());
    for (std::size_t i = 0; i < grid.size(); ++i) {
        const json& cell = j["cells"][i];
        EXPECT_EQ(cell["lat"].get<double>(), grid[i].Latitude);
        EXPECT_EQ(cell["lon_west"].get<double>(), grid[i].LongitudeWest);
        if (grid[i].Value.MoonUp) {
            EXPECT_EQ(cell["pol_offset_deg"].get<double>(), grid[i].Value.OffsetDeg);
            // The loss is worked out again from the core's own offset, so the command must not
            // derive it from a rounded one.
            EXPECT_EQ(cell["spatial_loss_db"].get<double>(), polarisation::SpatialLossDb(grid[i].Value.OffsetDeg));
        } else {
            EXPECT_TRUE(cell["pol_offset_deg"].is_null() && cell["mnr_db"].is_null());
        }
    }
    // At 5760, below ten gigahertz, the key has to be absent altogether, not null as for a Moon
    // that is down. The step of 90 merely keeps the grid small.
    const CliResult low = sandbox.Run(
        Args({"polmap", "--at", "2026-12-16T18:30Z", "--step", "90", "--freq", "5760", "--format", "json"}));
    ASSERT_EQ(low.Status, 0) << low.Err;
    EXPECT_FALSE(json::parse(low.Out)["cells"][0].contains("spatial_loss_db"));
}

TEST(PolmapCommandTest, OutputFileIsRefusedWhenPresentUnlessForced)
{
    CliSandbox sandbox;
    // The relative name is looked up in the sandbox directory below, so the command has to run
    // with that as its working directory.
    const std::vector<std::string> run =
        Args({"polmap", "--at", "2026-12-16T18:30Z", "--step", "30", "--output", "m.csv"});
    ASSERT_EQ(sandbox.Run(run).Status, 0);
    auto read = [&] {
        std::ifstream in(sandbox.Directory() / "m.csv");
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // The time is fixed by --at, so a second run without --output prints the same rows and can be
    // compared byte for byte.
    EXPECT_EQ(read(), sandbox.Run(Args({"polmap", "--at", "2026-12-16T18:30Z", "--step", "30"})).Out);
    // Known content shows whether the refused run touched the file. That refusal gives status 1,
    // unlike the usage errors, which give 2.
    sandbox.WriteFile("m.csv", "keep");
    const CliResult refused = sandbox.Run(run);
    EXPECT_EQ(refused.Status, 1) << refused.Err;
    EXPECT_EQ(read(), "keep");
    std::vector<std::string> forced = run;
    forced.push_back("--force");
    ASSERT_EQ(sandbox.Run(forced).Status, 0);
    EXPECT_TRUE(read().starts_with("lat,lon_west,"));
}

TEST(PolmapCommandTest, UsageErrors)
{
    // Each entry holds the arguments to add and the option the error text must mention. --force is
    // wrong here because no --output goes with it; the file test passes both.
    struct Case {
        std::vector<std::string> arguments;
        const char* names;
    } const cases[] = {
        {{"--step", "7"}, "--step"},        {{"--step", "0"}, "--step"},
        {{"--step", "0.05"}, "--step"},     {{"--step", "120"}, "--step"},
        {{"--step", "fine"}, "--step"},     {{"--format", "png"}, "--format"},
        {{"--force"}, "--force"},           {{"--station2", "FN20qr"}, "--station2"},
        {{"--refraction"}, "--refraction"}, {{"--at", "yesterday"}, "--at"},
        {{"--output", ""}, "--output"},     {{"--dut1", "2"}, "--dut1"},
    };
    CliSandbox sandbox;
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"polmap"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        // The station is supplied in every run, so a missing one cannot be the cause of the error.
        const CliResult result = sandbox.Run(Args(arguments));
        EXPECT_EQ(result.Status, 2) << c.arguments.front();
        EXPECT_NE(result.Err.find(c.names), std::string::npos) << result.Err;
        EXPECT_TRUE(result.Out.empty());
    }
    // A valid step with the same station succeeds, which ties the failures above to the arguments
    // added there.
    EXPECT_EQ(sandbox.Run(Args({"polmap", "--step", "90"})).Status, 0);
}

} // namespace
