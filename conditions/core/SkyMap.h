#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

// The radio sky at 408 MHz in 1 degree cells of J2000 right ascension and
// declination, with each cell's spectral index (conditions/data/README.md
// names the surveys). Cell (row, column): row 0 holds the declinations -90 to
// -89 degrees, column 0 the right ascensions 0 to 1 degree; a cell's centre
// lies half a degree inside both.
class SkyMap {
public:
    static constexpr int Rows = 180;
    static constexpr int Columns = 360;

    // The map from its two tables, row after row (Rows * Columns values each);
    // an index of 0 means the map has none for that cell.
    SkyMap(std::vector<double> t408, std::vector<double> spectralIndex);

    double T408(int row, int column) const { return t408_[Index(row, column)]; }          ///< K at 408 MHz
    double SpectralIndex(int row, int column) const { return beta_[Index(row, column)]; } ///< 0 = none

    // The cell's brightness temperature at frequencyMHz, K:
    // (T408 - 2.725) (408 / f)^beta + 2.725, beta 2.55 below 408 MHz (the
    // map's index is fitted above), else the cell's own, or 2.7 where it has
    // none.
    double TemperatureAt(int row, int column, double frequencyMHz) const;

    // The cell holding a J2000 direction (degrees; right ascension any value,
    // declination within +-90).
    static int RowOf(double declination);
    static int ColumnOf(double rightAscension);
    // The centre of a cell, degrees.
    static double CentreDeclination(int row) { return -89.5 + row; }
    static double CentreRightAscension(int column) { return 0.5 + column; }

private:
    static std::size_t Index(int row, int column) { return static_cast<std::size_t>(row) * Columns + column; }
    std::vector<double> t408_;
    std::vector<double> beta_;
};

// The cosmic background, K.
inline constexpr double CosmicBackgroundK = 2.725;

// The map's two tables in directory (tb408.csv and spectral_index.csv).
// InOutError when a file is missing or unreadable, naming it; when a table
// is not 180 lines of 360 numbers, InOutError naming the file and the line.
SkyMap LoadSkyMap(const std::filesystem::path& directory);

// Where the map's tables are: beside the program in the build tree or in the
// installed package (share/quelmar/sky408 in the program's folder or any of
// its parents), else the package's data folder. std::nullopt when none holds
// them.
std::optional<std::filesystem::path> FindSkyMapDirectory();

// The map from FindSkyMapDirectory, read on the first call and kept for the
// life of the process (it is the same for everyone and never changes).
// InOutError when it cannot be found or read; the next call tries again.
std::shared_ptr<const SkyMap> TheSkyMap();
