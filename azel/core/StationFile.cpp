/*
 * Reads and writes the four station values, with one strict reader and one tolerant one. The
 * strict reader fills the caller's targets and raises at the first bad number. The tolerant one,
 * ReadStationFile down to ParseStationFile, splits the bytes into tokens first, so a bad line
 * costs only its own value, and returns values, origin flags, line numbers and message in one
 * object. The range check works on that object, and the message builders take four flags in the
 * same file order. Both readers parse with NumberLineReader.
 */
#include "azel/core/StationFile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "common/Errors.h"
#include "common/NumberLine.h"
#include "common/TextFile.h"

StationValues DefaultStations()
{
    return {StationHome.Latitude, StationHome.Longitude, 0.0, 0.0};
}

std::string StationFileBytes(const StationValues& values)
{
    std::string bytes;
    for (double value : values) {
        bytes += FormatNumberLine(value);
        bytes += "\r\n";
    }
    return bytes;
}

void ReadStationValues(std::string_view bytes, const StationTargets& targets)
{
    NumberLineReader reader(bytes);
    for (double* target : targets) {
        // Read into a local first: a bad number must leave its target alone.
        const double value = reader.ReadNumber();
        *target = value;
    }
}

bool LoadStationFile(const std::string& path, const StationTargets& targets)
{
    const std::optional<std::string> bytes = ReadTextFile(path);
    if (!bytes) {
        return false;
    }
    ReadStationValues(*bytes, targets);
    return true;
}

void SaveStationFile(const std::string& path, const StationValues& values)
{
    WriteTextFile(path, StationFileBytes(values));
}

namespace {

constexpr unsigned char EndOfFileMark = 26;
constexpr unsigned char LastBlankCode = 32;
constexpr std::size_t LongestTokenShown = 64;

// One number token of the file and the line it stands on (from 1).
struct Token {
    // A view into the caller's bytes, valid only as long as those are.
    std::string_view text;
    int line = 0;
};

// Splits the bytes as the number line reader walks them: codes up to 32 are
// skipped before a token, a token runs to the next such code, the rest of
// its line up to and including CR (and one LF after it) is passed over, and
// a code 26 or the end of the bytes ends the file. Only CR ends a line.
std::vector<Token> Tokens(std::string_view bytes, std::size_t count)
{
    std::vector<Token> tokens;
    std::size_t position = 0;
    int line = 1;
    // Code 26 is itself below the blank limit, so the skipping loops must ask this first or they
    // would run over the end mark.
    auto atEnd = [&] {
        return position >= bytes.size() || static_cast<unsigned char>(bytes[position]) == EndOfFileMark;
    };
    while (tokens.size() < count) {
        while (!atEnd() && static_cast<unsigned char>(bytes[position]) <= LastBlankCode) {
            if (bytes[position] == '\r') {
                ++line;
            }
            ++position;
        }
        if (atEnd()) {
            break;
        }
        const std::size_t start = position;
        while (position < bytes.size() && static_cast<unsigned char>(bytes[position]) > LastBlankCode) {
            ++position;
        }
        tokens.push_back({bytes.substr(start, position - start), line});
        while (!atEnd() && bytes[position] != '\r') {
            ++position;
        }
        if (!atEnd()) {
            ++position;
            ++line;
            if (position < bytes.size() && bytes[position] == '\n') {
                ++position;
            }
        }
    }
    return tokens;
}

bool Readable(std::string_view token)
{
    // Asks the real parser, so the decimal point hint appears only when the changed text would be
    // accepted.
    try {
        NumberLineReader(token).ReadNumber();
        return true;
    } catch (const InOutError&) {
        return false;
    }
}

// Why a token is no number, in words.
std::string WhatIsWrong(std::string_view token)
{
    // Only the text shown is cut; the tests below use the whole token.
    std::string shown(token.substr(0, LongestTokenShown));
    if (token.size() > LongestTokenShown) {
        shown += "...";
    }
    std::string text = "'" + shown + "' is not a number";
    std::string withPoint(token);
    std::replace(withPoint.begin(), withPoint.end(), ',', '.');
    // "11,5" becomes "11.5", which reads, so the hint is added. "abc" has no comma, stays equal to
    // the token and gets none.
    if (withPoint != token && Readable(withPoint)) {
        text += " (a decimal point is needed)";
    }
    return text;
}

std::size_t CountOf(const std::array<bool, 4>& which)
{
    return static_cast<std::size_t>(std::count(which.begin(), which.end(), true));
}

// How many parts StationValueNames names ("station 2" is one).
std::size_t PartsOf(const std::string& names)
{
    // Starts at one because each " and " joins two parts: "station 1 and station 2's latitude" has
    // one joint and two parts. At least one flag must have been set.
    std::size_t parts = 1;
    for (std::size_t at = names.find(" and "); at != std::string::npos; at = names.find(" and ", at + 1)) {
        ++parts;
    }
    return parts;
}

// "<names> keeps its default; <file> is left as it is until you enter it."
std::string Consequence(const std::array<bool, 4>& missing, std::string_view fileName)
{
    const std::string names = StationValueNames(missing);
    // The verb follows the parts, the plural of "default" the values. With both values of station
    // 1 missing this gives "Station 1 keeps its defaults" and "enter them".
    const bool severalParts = PartsOf(names) > 1;
    const bool severalValues = CountOf(missing) > 1;
    std::string text = names;
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    text += severalParts ? " keep their default" : " keeps its default";
    text += severalValues ? "s; " : "; ";
    text += fileName;
    text += severalValues ? " is left as it is until you enter them." : " is left as it is until you enter it.";
    return text;
}

} // namespace

std::string StationValueNames(const std::array<bool, 4>& which)
{
    static constexpr const char* ValueNames[] = {"latitude", "longitude"};
    std::vector<std::string> parts;
    for (std::size_t station = 0; station < 2; ++station) {
        const std::string name = "station " + std::to_string(station + 1);
        // Each station owns two neighbouring flags, latitude first, so station 2 uses 2 and 3.
        const bool latitude = which[2 * station];
        const bool longitude = which[2 * station + 1];
        if (latitude && longitude) {
            parts.push_back(name);
        } else if (latitude || longitude) {
            parts.push_back(name + "'s " + ValueNames[longitude ? 1 : 0]);
        }
    }
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            text += " and ";
        }
        text += parts[i];
    }
    return text;
}

StationFileContents ParseStationFile(std::string_view bytes, std::string_view fileName)
{
    StationFileContents contents;
    contents.fileExists = true;
    // The contents start as defaults with every flag set; the loop below only records departures
    // from that.
    const std::vector<Token> tokens = Tokens(bytes, contents.values.size());
    std::array<bool, 4> bad{};
    for (std::size_t i = 0; i < contents.values.size(); ++i) {
        if (i >= tokens.size()) {
            contents.values[i] = 0.0; // a missing line reads as 0
            continue;
        }
        try {
            contents.values[i] = NumberLineReader(tokens[i].text).ReadNumber();
            contents.lines[i] = tokens[i].line;
        } catch (const InOutError&) {
            bad[i] = true;
            contents.fromFile[i] = false;
            contents.problem += std::string(fileName) + ", line " + std::to_string(tokens[i].line) + ": "
                                + WhatIsWrong(tokens[i].text) + ". ";
        }
    }
    // Added once after the loop, so that several bad lines share one closing sentence.
    if (!contents.problem.empty()) {
        contents.problem += Consequence(bad, fileName);
    }
    return contents;
}

std::string StationValuesOutOfRange(const StationFileContents& contents, std::string_view fileName)
{
    for (std::size_t i = 0; i < contents.values.size(); ++i) {
        const double limit = i % 2 == 0 ? 90.0 : 180.0;
        const double value = contents.values[i];
        // Tests for inside and negates it because NaN fails both comparisons and must be reported.
        // Unread values hold defaults and are skipped.
        if (!contents.fromFile[i] || (value >= -limit && value <= limit)) {
            continue;
        }
        std::array<bool, 4> which{};
        which[i] = true;
        // The shortest form of a double takes at most 24 characters, so it fits. No terminating
        // zero is written, hence the end pointer.
        char shown[32];
        const auto end = std::to_chars(shown, shown + sizeof shown, value).ptr;
        const std::string limitText = std::to_string(static_cast<int>(limit));
        return std::string(fileName) + ", line " + std::to_string(contents.lines[i]) + ": " + StationValueNames(which)
               + " " + std::string(shown, end) + " lies outside -" + limitText + " to " + limitText + " degrees";
    }
    return {};
}

StationFileContents ReadStationFile(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    // A path without a slash is taken whole as the name.
    const std::string_view fileName = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
    std::optional<std::string> bytes;
    try {
        bytes = ReadTextFile(path);
    } catch (const InOutError& error) {
        StationFileContents contents;
        contents.fileExists = true;
        // The file exists but its contents are unknown, so no default may pass for a value read
        // from it.
        contents.fromFile = {false, false, false, false};
        contents.problem = std::string(error.what()) + ". Both stations keep their defaults; " + std::string(fileName)
                           + " is left as it is.";
        return contents;
    }
    if (!bytes) {
        // With no file to preserve, all flags stay set and Complete() holds.
        return {};
    }
    return ParseStationFile(*bytes, fileName);
}

std::string StationFileWithheld(const std::array<bool, 4>& missing, std::string_view fileName)
{
    const std::string names = StationValueNames(missing);
    // Wording follows the same two counts as in Consequence: with all four missing it reads
    // "station 1 and station 2 were not read from it and have not been entered. Enter them".
    const bool severalParts = PartsOf(names) > 1;
    const bool severalValues = CountOf(missing) > 1;
    return std::string(fileName) + " was not written: " + names + (severalParts ? " were" : " was")
           + " not read from it and " + (severalParts ? "have" : "has") + " not been entered. Enter "
           + (severalValues ? "them" : "it") + " to save the stations.";
}
