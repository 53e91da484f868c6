#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The list of stations an operator plans skeds with, kept in Stations.csv
// beside the other data files: UTF-8 CSV with a header line naming the
// columns,
//   call,locator,lat,lon_west,min_el,max_el,freq_mhz,hpbw_deg,receiver_temp_k,note
// in any order, all but call optional. A station stands where lat and
// lon_west put it (degrees, north and WEST positive) when both are given,
// else at the centre of its Maidenhead locator.

inline constexpr char StationListFileName[] = "Stations.csv";

inline constexpr double DefaultListBeamwidthDeg = 10; ///< as the path conditions take it
inline constexpr double DefaultListReceiverK = 50;    ///< as the path conditions take it

struct ListedStation {
    std::string Call;                              ///< upper case: letters, digits and '/'
    std::string Locator;                           ///< as given (4, 6 or 8 characters), or empty
    std::optional<double> GivenLatitude;           ///< lat as given, degrees north
    std::optional<double> GivenLongitudeWest;      ///< lon_west as given, degrees west
    double Latitude = 0;                           ///< where the station stands, degrees north
    double LongitudeWest = 0;                      ///< degrees, west positive
    double MinElevation = 0;                       ///< lowest usable Moon elevation, degrees, -5 to 90
    double MaxElevation = 90;                      ///< highest usable Moon elevation, degrees, min to 90
    std::optional<double> FrequencyMHz;            ///< empty: the run's frequency
    double BeamwidthDeg = DefaultListBeamwidthDeg; ///< half-power beamwidth, degrees, (0, 90]
    double ReceiverK = DefaultListReceiverK;       ///< receiver noise temperature without the sky, K, >= 0
    std::string Note;                              ///< free text

    bool operator==(const ListedStation&) const = default;
};

// One complaint about the file: the line it is on (1 is the header; 0 for
// the file as a whole), the column, and what is wrong. An error skips the
// line (the whole file when it is the header's); a warning keeps it.
struct StationListMessage {
    int Line = 0;
    std::string Field;
    std::string Text;
    bool Warning = false;

    // "Stations.csv, line 4, min_el: '95' lies outside -5 to 90 degrees; the line is skipped"
    std::string Format(std::string_view fileName) const;
};

struct StationList {
    std::vector<ListedStation> Stations;
    std::vector<StationListMessage> Messages;
};

// The stations of the file's bytes (a UTF-8 byte order mark, CR LF line ends
// and quoted fields with commas and doubled quotes are taken), each bad line
// named in the messages and skipped. Never raises.
StationList ParseStationList(std::string_view bytes);

// The file's bytes for the stations: the header with every column, then one
// line per station (CR LF), which ParseStationList reads back the same.
std::string StationListBytes(const std::vector<ListedStation>& stations);

// The list at path; std::nullopt when there is no such file. InOutError under
// the data files' rules (not a regular file, too large, unreadable).
std::optional<StationList> ReadStationList(const std::string& path);

// Replaces the file at path atomically (InOutError when it cannot).
void WriteStationList(const std::string& path, const std::vector<ListedStation>& stations);

// The centre of a Maidenhead locator of 4, 6 or 8 characters and the size of
// its cell, degrees; std::nullopt for anything else.
struct LocatorCell {
    double Latitude = 0;      ///< centre, degrees north
    double LongitudeWest = 0; ///< centre, degrees west
    double Height = 0;        ///< cell's extent in latitude, degrees
    double Width = 0;         ///< cell's extent in longitude, degrees
};
std::optional<LocatorCell> LocatorCellOf(std::string_view locator);
