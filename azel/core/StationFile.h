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

// What the program takes from the station file: every value the file holds
// in a readable form, the default for each one it does not, and in words
// what went wrong and what follows from it.
struct StationFileContents {
    StationValues values = DefaultStations();
    // Which values came from the file. All of them when there is no file at
    // all: the defaults are then the stations. A value that is not marked is
    // one the file holds but the program could not read, so the file must
    // not be replaced until the user has entered that value.
    std::array<bool, 4> fromFile{true, true, true, true};
    bool fileExists = false;
    // Empty when the file was read completely. Otherwise, e.g.
    // "EMEData.Dat, line 2: '11,5' is not a number (a decimal point is
    // needed). Station 1's longitude keeps its default; EMEData.Dat is left
    // as it is until you enter it."
    std::string problem;
    // The line (from 1) each value was read from; 0 for a value the file
    // does not hold.
    std::array<int, 4> lines{};

    bool Complete() const { return fromFile == std::array<bool, 4>{true, true, true, true}; }
};

// Reads the four values from the file's bytes under the same rules as
// ReadStationValues, but goes on past a bad number: each bad line is named
// in the problem and its value stays at the default. fileName is how the
// message names the file. Never raises.
StationFileContents ParseStationFile(std::string_view bytes, std::string_view fileName);

// The station file at path as ParseStationFile sees it. A file that cannot
// be read (a directory, a FIFO, a device, too large, no permission) gives
// the defaults with none of them from the file, and the cause in the
// problem. Never raises.
StationFileContents ReadStationFile(const std::string& path);

// Latitudes within -90 to 90 degrees, longitudes within -180 to 180: the
// places a station can be. Empty when every value read from the file lies
// within them, else the first one that does not, with file, line and field:
// "EMEData.Dat, line 1: station 1's latitude 95 lies outside -90 to 90
// degrees". A value that is not a number (NaN) lies outside.
std::string StationValuesOutOfRange(const StationFileContents& contents, std::string_view fileName);

// "station 1's latitude" ... "station 2's longitude" for the values in file
// order; "station 1" and "station 2" when both of a station's values are
// meant. For messages.
std::string StationValueNames(const std::array<bool, 4>& which);

// Why the station file is not written while the values marked in missing
// (read from none of its lines, entered by nobody) would have to be made up:
// "EMEData.Dat was not written: station 1's longitude was not read from it
// and has not been entered. Enter it to save the stations."
std::string StationFileWithheld(const std::array<bool, 4>& missing, std::string_view fileName);
