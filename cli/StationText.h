#pragma once

#include <string_view>

// A place on the Earth as the program keeps it: latitude north positive,
// longitude WEST positive (10 degrees east is -10), degrees.
struct GeoPlace {
    double Latitude = 0;
    double LongitudeWest = 0;
};

// The centre of a Maidenhead locator of 4, 6 or 8 characters (field letters
// A-R, square digits, subsquare letters A-X, extended square digits; letters
// in either case). JO32kt -> 52.8125 N, 6.875 E (LongitudeWest -6.875).
// Anything else raises UsageError naming `what` and saying why.
GeoPlace ParseLocator(std::string_view what, std::string_view text);

// A station as typed: "LAT,LON" in degrees, or a locator. A plain longitude
// is west positive, as in the station file; a suffix makes either value
// explicit: "52.812N,6.396E" is latitude 52.812, longitude -6.396 west.
// N/S and E/W in either case; a suffix does not take a sign. Latitude within
// +-90, longitude within +-180. Blanks and tabs around the whole are ignored.
// Errors raise UsageError naming `what`.
GeoPlace ParseStation(std::string_view what, std::string_view text);
