/*
 * Locates the two sky tables on disk, parses them strictly into flat row-by-row arrays and answers
 * temperature queries scaled to other frequencies. TheSkyMap drives the chain on its first call:
 * the directory search, then ReadTable for each table, then the constructor's size check. Later
 * calls share that one immutable map under a lock. Failures to find or parse a table surface as
 * InOutError.
 */
#include "conditions/core/SkyMap.h"

#include "common/Errors.h"
#include "common/TextFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>
#include <string>
#include <system_error>
#include <unistd.h>
#include <utility>

#ifndef QUELMAR_SKY_MAP_INSTALL_DIR
#define QUELMAR_SKY_MAP_INSTALL_DIR "/usr/share/quelmar/sky408"
#endif

namespace {

constexpr const char* TemperatureFile = "tb408.csv";
constexpr const char* IndexFile = "spectral_index.csv";
// Where the tables lie below a prefix, in the build tree as when installed.
constexpr const char* RelativeDirectory = "share/quelmar/sky408";
// Below 408 MHz the map's index, fitted from 408 to 2326 MHz, does not hold.
constexpr double LowFrequencyIndex = 2.55;
constexpr double MissingIndex = 2.7;
constexpr double MapFrequencyMHz = 408;
// The tables are about 300 KiB each.
constexpr std::size_t TableSizeLimit = 1024 * 1024;

// The format is exact: from_chars skips no leading spaces and ignores the locale, so a blank after
// a comma or a carriage return before the newline counts as damage. The last line needs its
// newline too.
std::vector<double> ReadTable(const std::filesystem::path& path)
{
    const std::optional<std::string> bytes = ReadTextFile(path.string(), TableSizeLimit);
    if (!bytes) {
        throw InOutError("The sky map table " + path.string() + " is missing");
    }
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(SkyMap::Rows) * SkyMap::Columns);
    const char* p = bytes->data();
    const char* const end = p + bytes->size();
    for (int line = 1; line <= SkyMap::Rows; ++line) {
        for (int column = 0; column < SkyMap::Columns; ++column) {
            double value = 0;
            const auto [next, error] = std::from_chars(p, end, value);
            const char expected = column + 1 < SkyMap::Columns ? ',' : '\n';
            // next == end must be tested before *next is read, since a truncated table can end
            // right after a number.
            if (error != std::errc() || !std::isfinite(value) || next == end || *next != expected) {
                throw InOutError("The sky map table " + path.string() + " is damaged at line " + std::to_string(line)
                                 + " (expected " + std::to_string(SkyMap::Columns) + " numbers)");
            }
            values.push_back(value);
            p = next + 1;
        }
    }
    if (p != end) {
        throw InOutError("The sky map table " + path.string() + " has more than " + std::to_string(SkyMap::Rows)
                         + " lines");
    }
    return values;
}

// The error_code overloads turn a failed lookup into false instead of an exception, so the search
// can move on to the next folder. Contents are not checked here.
bool HoldsMap(const std::filesystem::path& directory)
{
    std::error_code error;
    return std::filesystem::is_regular_file(directory / TemperatureFile, error)
           && std::filesystem::is_regular_file(directory / IndexFile, error);
}

// An unreadable link gives an empty path, which skips the upward search and leaves only the
// install directory.
std::filesystem::path ProgramFolder()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program.parent_path();
}

} // namespace

SkyMap::SkyMap(std::vector<double> t408, std::vector<double> spectralIndex)
    : t408_(std::move(t408))
    , beta_(std::move(spectralIndex))
{
    // The parameters have been moved from by now, so the members are measured.
    const std::size_t size = static_cast<std::size_t>(Rows) * Columns;
    if (t408_.size() != size || beta_.size() != size) {
        throw InOutError("A sky map needs " + std::to_string(size) + " cells in each table");
    }
}

// The background is taken off before scaling and put back after, as only the excess follows the
// power law. A cell of 22.725 K at 408 MHz gives 20 * 2^2.55 + 2.725, about 119.8 K, at 204 MHz.
// The frequency must be above zero.
double SkyMap::TemperatureAt(int row, int column, double frequencyMHz) const
{
    const double own = SpectralIndex(row, column);
    const double beta = frequencyMHz < MapFrequencyMHz ? LowFrequencyIndex : (own > 0 ? own : MissingIndex);
    return (T408(row, column) - CosmicBackgroundK) * std::pow(MapFrequencyMHz / frequencyMHz, beta) + CosmicBackgroundK;
}

// Declination +90 would floor to row 180; the clamp puts it in row 179.
int SkyMap::RowOf(double declination)
{
    return std::clamp(static_cast<int>(std::floor(declination + 90)), 0, Rows - 1);
}

// -0.5 wraps to 359.5, column 359. A tiny negative angle can round to exactly 360 when wrapped,
// which the clamp catches.
int SkyMap::ColumnOf(double rightAscension)
{
    double ra = std::fmod(rightAscension, 360.0);
    if (ra < 0) {
        ra += 360;
    }
    return std::clamp(static_cast<int>(std::floor(ra)), 0, Columns - 1);
}

SkyMap LoadSkyMap(const std::filesystem::path& directory)
{
    return SkyMap(ReadTable(directory / TemperatureFile), ReadTable(directory / IndexFile));
}

std::optional<std::filesystem::path> FindSkyMapDirectory()
{
    // The program's folder and its parents: build/cli/quelmar-cli finds
    // build/share/..., /usr/bin/quelmar-cli finds /usr/share/...
    std::filesystem::path folder = ProgramFolder();
    // Tries the program's folder and at most four parents, nearest first.
    for (int level = 0; level < 5 && !folder.empty(); ++level) {
        if (HoldsMap(folder / RelativeDirectory)) {
            return folder / RelativeDirectory;
        }
        // The root is its own parent, so climbing further would repeat it.
        if (folder == folder.parent_path()) {
            break;
        }
        folder = folder.parent_path();
    }
    if (HoldsMap(QUELMAR_SKY_MAP_INSTALL_DIR)) {
        return std::filesystem::path(QUELMAR_SKY_MAP_INSTALL_DIR);
    }
    return std::nullopt;
}

std::shared_ptr<const SkyMap> TheSkyMap()
{
    static std::mutex guard;
    static std::shared_ptr<const SkyMap> map;
    // Held through loading, so simultaneous first callers wait for one read.
    const std::lock_guard lock(guard);
    if (!map) {
        const std::optional<std::filesystem::path> directory = FindSkyMapDirectory();
        if (!directory) {
            throw InOutError("The sky map (share/quelmar/sky408) was not found beside the program nor "
                             "in " QUELMAR_SKY_MAP_INSTALL_DIR);
        }
        // Assigned only once loading succeeds; an exception leaves map null.
        map = std::make_shared<const SkyMap>(LoadSkyMap(*directory));
    }
    return map;
}
