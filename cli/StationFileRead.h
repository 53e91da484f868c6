#pragma once

#include <array>
#include <filesystem>

// The station file as the window reads it, for the command line.

using StationFileValues = std::array<double, 4>; ///< Latitude1, Longitude1, Latitude2, Longitude2 (west positive)

inline constexpr char StationFileBaseName[] = "EMEData.Dat";

// The window's stations when there is no file.
StationFileValues DefaultStationValues();

// The file's four values, read as the window reads them (a missing line is
// 0). No file: the defaults when !mustExist, else WorkError. A file that
// cannot be read or holds a bad number: WorkError naming the file.
StationFileValues ReadStationFileAt(const std::filesystem::path& path, bool mustExist);
