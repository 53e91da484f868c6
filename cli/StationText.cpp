#include "cli/StationText.h"

#include "cli/CliError.h"
#include "cli/Numbers.h"

#include <string>

namespace {

std::string Quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// One pair of locator characters: a letter pair from 'A' to last, or a digit pair.
bool LetterPair(std::string_view pair, char last, int& first, int& second)
{
    const char a = Upper(pair[0]);
    const char b = Upper(pair[1]);
    if (a < 'A' || a > last || b < 'A' || b > last) {
        return false;
    }
    first = a - 'A';
    second = b - 'A';
    return true;
}

bool DigitPair(std::string_view pair, int& first, int& second)
{
    if (pair[0] < '0' || pair[0] > '9' || pair[1] < '0' || pair[1] > '9') {
        return false;
    }
    first = pair[0] - '0';
    second = pair[1] - '0';
    return true;
}

// One coordinate with an optional hemisphere suffix. positive/negative are
// the suffix letters (upper case) that keep or flip the sign relative to the
// value returned: for the longitude the value is west positive, so 'W' keeps
// and 'E' flips.
double Coordinate(std::string_view what, std::string_view full, std::string_view text, char keep, char flip,
                  const char* name)
{
    if (text.empty()) {
        throw UsageError(std::string(what) + ": " + Quoted(full) + " lacks the " + name);
    }
    const char last = Upper(text.back());
    if (last == keep || last == flip) {
        text.remove_suffix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
            throw UsageError(std::string(what) + ": " + Quoted(full) + ": the " + name
                             + " takes either a sign or a suffix " + std::string(1, keep) + "/"
                             + std::string(1, flip) + ", not both");
        }
        const double value = ParseCliNumber(std::string(what) + ": " + name, text);
        return last == keep ? value : -value;
    }
    return ParseCliNumber(std::string(what) + ": " + name, text);
}

} // namespace

GeoPlace ParseLocator(std::string_view what, std::string_view text)
{
    const std::string prefix = std::string(what) + ": " + Quoted(text) + " is not a Maidenhead locator";
    if (text.size() != 4 && text.size() != 6 && text.size() != 8) {
        throw UsageError(prefix + " (4, 6 or 8 characters)");
    }
    int lonIndex = 0;
    int latIndex = 0;
    if (!LetterPair(text.substr(0, 2), 'R', lonIndex, latIndex)) {
        throw UsageError(prefix + " (its first two characters are letters from A to R)");
    }
    // Whole cells east of 180 W and north of 90 S, counted in the cells of
    // the last pair given, and how many of them make a degree times two: the
    // centre is then one correctly rounded division of whole numbers.
    long lonCells = lonIndex;
    long latCells = latIndex;

    int a = 0;
    int b = 0;
    if (!DigitPair(text.substr(2, 2), a, b)) {
        throw UsageError(prefix + " (characters 3 and 4 are digits)");
    }
    // Squares: 2 x 1 degrees.
    lonCells = lonCells * 10 + a;
    latCells = latCells * 10 + b;
    long lonHalfCellsPerDegree = 1;
    long latHalfCellsPerDegree = 2;

    if (text.size() >= 6) {
        if (!LetterPair(text.substr(4, 2), 'X', a, b)) {
            throw UsageError(prefix + " (characters 5 and 6 are letters from A to X)");
        }
        lonCells = lonCells * 24 + a;
        latCells = latCells * 24 + b;
        lonHalfCellsPerDegree *= 24;
        latHalfCellsPerDegree *= 24;
    }
    if (text.size() == 8) {
        if (!DigitPair(text.substr(6, 2), a, b)) {
            throw UsageError(prefix + " (characters 7 and 8 are digits)");
        }
        lonCells = lonCells * 10 + a;
        latCells = latCells * 10 + b;
        lonHalfCellsPerDegree *= 10;
        latHalfCellsPerDegree *= 10;
    }
    GeoPlace place;
    place.Latitude = static_cast<double>(2 * latCells + 1 - 90 * latHalfCellsPerDegree)
                     / static_cast<double>(latHalfCellsPerDegree);
    const double east = static_cast<double>(2 * lonCells + 1 - 180 * lonHalfCellsPerDegree)
                        / static_cast<double>(lonHalfCellsPerDegree);
    place.LongitudeWest = -east;
    return place;
}

GeoPlace ParseStation(std::string_view what, std::string_view text)
{
    // Blanks around the whole, as a copied locator or a quoted "LAT,LON " brings them.
    const std::size_t first = text.find_first_not_of(" \t");
    text = first == std::string_view::npos ? std::string_view()
                                           : text.substr(first, text.find_last_not_of(" \t") - first + 1);
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) {
        return ParseLocator(what, text);
    }
    if (text.find(',', comma + 1) != std::string_view::npos) {
        throw UsageError(std::string(what) + ": " + Quoted(text)
                         + " is not LAT,LON: one comma between the two; use '.' as the decimal point");
    }
    GeoPlace place;
    place.Latitude = Coordinate(what, text, text.substr(0, comma), 'N', 'S', "latitude");
    place.LongitudeWest = Coordinate(what, text, text.substr(comma + 1), 'W', 'E', "longitude");
    if (place.Latitude < -90 || place.Latitude > 90) {
        throw UsageError(std::string(what) + ": " + Quoted(text) + ": the latitude lies outside -90 to 90 degrees");
    }
    if (place.LongitudeWest < -180 || place.LongitudeWest > 180) {
        throw UsageError(std::string(what) + ": " + Quoted(text)
                         + ": the longitude lies outside -180 to 180 degrees");
    }
    return place;
}
