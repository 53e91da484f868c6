#pragma once

#include <array>
#include <string>
#include <string_view>

// The station file keeps the two stations from one run to the next: four
// number lines (CR LF), Latitude1, Longitude1, Latitude2, Longitude2, in
// degrees, north and west positive. Written it is exactly 100 bytes.

inline constexpr char StationFileName[] = "EMEData.Dat";

// Station 1's place when there is no station file: the 25 m dish at
// Dwingeloo, a landmark of EME work (degrees, north and west positive).
struct HomeLocation {
    double Latitude;
    double Longitude;
};
inline constexpr HomeLocation StationHome{52.8120, -6.3962};

// The four values in file order, and places to read them into.
using StationValues = std::array<double, 4>;
using StationTargets = std::array<double*, 4>;

// Station 1 at home, station 2 at 0 / 0.
StationValues DefaultStations();

// The file's bytes for the four values.
std::string StationFileBytes(const StationValues& values);

// Reads the four values from the file's bytes in file order, storing each in
// its target as soon as it is read. A missing line reads as 0. A number of
// the wrong form raises InOutError; the values before it are stored, it and
// those after it are left alone.
void ReadStationValues(std::string_view bytes, const StationTargets& targets);

// Loads the file at path into targets. Returns false, and stores nothing,
// when there is no such file; InOutError when it cannot be read or holds a
// bad number (the values before the bad one stored).
bool LoadStationFile(const std::string& path, const StationTargets& targets);

// Replaces the file at path atomically: a failed write raises InOutError and
// leaves the previous file as it was.
void SaveStationFile(const std::string& path, const StationValues& values);
