/*
 * Turns the bytes of a comma-separated station list into stations and messages, and turns stations
 * back into such bytes. Reading goes line by line: the first line that isn't blank is the header
 * and fixes which field belongs to which column, and each later line becomes one station or one
 * error. A fault in the header ends the reading, while a fault in a station line costs only that
 * line. Writing emits the columns in the order of the table below and quotes text that the line
 * splitter would otherwise cut or trim.
 */
#include "skeds/core/StationList.h"

#include "common/TextFile.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <stdexcept>

namespace {

// The positions matter: the parser addresses fields by number (0 is call, 9 is note) and the
// writer emits values in this order, so a column moved or inserted here must be moved in both
// places. Names are lower case because header names are lowered before the lookup.
constexpr std::array<std::string_view, 10> Columns = {"call",   "locator",  "lat",      "lon_west",        "min_el",
                                                      "max_el", "freq_mhz", "hpbw_deg", "receiver_temp_k", "note"};

// Returns a view into the caller's text, so it must not outlive that text. Only spaces and tabs
// count as blanks.
std::string_view Trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string Lower(std::string_view text)
{
    std::string out(text);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for bytes above 127.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string Upper(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return out;
}

// Decodes each sequence to its code point, since checking the lead and continuation bits alone
// would let through overlong forms, surrogates and values above 0x10FFFF.
bool ValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        unsigned min = 0;
        unsigned value = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The lead byte gives the number of continuation bytes, its own payload bits, and the
        // smallest value that needs this length.
        if ((c & 0xE0) == 0xC0) {
            extra = 1, min = 0x80, value = c & 0x1Fu;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, min = 0x800, value = c & 0x0Fu;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, min = 0x10000, value = c & 0x07u;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is refused before its bytes are read. With two
        // bytes, i = 0 and extra = 1, the test is 1 >= 2, so the sequence fits.
        if (i + extra >= text.size()) {
            return false;
        }
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80) {
                return false;
            }
            value = (value << 6) | (d & 0x3Fu);
        }
        // The bytes C0 80 decode to 0, below the minimum of 0x80 for two bytes, so that overlong
        // form is refused.
        if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

// The fields of one line; std::nullopt with why for a malformed quote.
struct SplitLine {
    std::vector<std::string> Fields;
    // Empty when the line split well. Otherwise Fields holds just the fields before the fault and
    // is not to be used.
    std::string Problem;
};

// Each pass of the loop takes one field and leaves i just after its comma. A comma at the very end
// therefore gives one more, empty field: "a," has two fields and "a,,b" has three.
SplitLine Split(std::string_view line)
{
    SplitLine out;
    std::string field;
    std::size_t i = 0;
    while (true) {
        field.clear();
        // Blanks before an opening quote are not part of the field.
        std::size_t j = i;
        while (j < line.size() && (line[j] == ' ' || line[j] == '\t')) {
            ++j;
        }
        if (j < line.size() && line[j] == '"') {
            std::size_t k = j + 1;
            bool closed = false;
            while (k < line.size()) {
                if (line[k] == '"') {
                    // A doubled quote stands for one quote character and does not end the field,
                    // so "a ""b""" in the file reads as a "b".
                    if (k + 1 < line.size() && line[k + 1] == '"') {
                        field += '"';
                        k += 2;
                        continue;
                    }
                    closed = true;
                    ++k;
                    break;
                }
                field += line[k++];
            }
            if (!closed) {
                out.Problem = "a quoted field has no closing quote";
                return out;
            }
            while (k < line.size() && (line[k] == ' ' || line[k] == '\t')) {
                ++k;
            }
            // After the closing quote only blanks may come before the comma or the end of the
            // line.
            if (k < line.size() && line[k] != ',') {
                out.Problem = "text follows a quoted field's closing quote";
                return out;
            }
            // Pushed untrimmed: quoting is how a field keeps blanks at its ends.
            out.Fields.push_back(field);
            if (k >= line.size()) {
                return out;
            }
            i = k + 1;
        } else {
            const std::size_t comma = line.find(',', i);
            const std::string_view raw =
                line.substr(i, comma == std::string_view::npos ? std::string_view::npos : comma - i);
            if (raw.find('"') != std::string_view::npos) {
                out.Problem = "a quote inside an unquoted field (quote the whole field and double the quote)";
                return out;
            }
            out.Fields.emplace_back(Trimmed(raw));
            if (comma == std::string_view::npos) {
                return out;
            }
            i = comma + 1;
        }
    }
}

std::string Quoted(std::string_view text)
{
    return "'" + std::string(text) + "'";
}

// A number the way the data files write them: '.' as the decimal point.
std::optional<double> Number(std::string_view text)
{
    if (text.empty()) {
        return std::nullopt;
    }
    // std::from_chars ignores the locale, which keeps '.' as the decimal point everywhere, but it
    // does not accept a leading '+', so that is taken off first.
    std::string_view digits = text;
    if (digits.front() == '+') {
        digits.remove_prefix(1);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The end check refuses trailing text such as "12x", and isfinite refuses "inf" and "nan",
    // which from_chars parses without an error.
    if (error != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// std::to_chars without a precision writes the fewest digits that read back to the same double, so
// saving and loading doesn't change a value. The longest such text for a double has 24 characters,
// within the buffer's 32.
std::string Shortest(double value)
{
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

bool ValidCall(std::string_view call)
{
    return !call.empty() && call.size() <= 20
           && std::all_of(call.begin(), call.end(), [](unsigned char c) { return std::isalnum(c) || c == '/'; });
}

// Carries the column name along with the text, so that a check deep in the parsing of a line can
// end that line and still say which field was at fault.
class LineError : public std::runtime_error {
public:
    LineError(std::string field, const std::string& text)
        : std::runtime_error(text)
        , field_(std::move(field))
    {
    }
    const std::string& Field() const { return field_; }

private:
    std::string field_;
};

// A number field within [lo, hi]; fallback when empty.
std::optional<double> Ranged(std::string_view name, const std::string& text, double lo, double hi,
                             std::string_view range, bool openBelow = false)
{
    if (text.empty()) {
        return std::nullopt;
    }
    const std::optional<double> value = Number(text);
    if (!value) {
        throw LineError(std::string(name), Quoted(text) + " is not a number ('.' as the decimal point)");
    }
    if ((openBelow ? *value <= lo : *value < lo) || *value > hi) {
        throw LineError(std::string(name), Quoted(text) + " lies outside " + std::string(range));
    }
    return value;
}

} // namespace

// Each pair of characters narrows the cell: letters A to R, digits, letters A to X, digits, with
// longitude first in each pair. JO62 starts at 9 * 20 - 180 = 0 east and 14 * 10 - 90 = 50 north,
// then adds 6 * 2 and 2 * 1, giving the corner 12 east, 52 north. The result is the cell's centre
// with longitude positive to the west: latitude 52.5, longitude -13.
std::optional<LocatorCell> LocatorCellOf(std::string_view locator)
{
    const std::size_t n = locator.size();
    if (n != 4 && n != 6 && n != 8) {
        return std::nullopt;
    }
    const auto up = [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); };
    double east = -180;
    double north = -90;
    double width = 20;
    double height = 10;
    for (std::size_t pair = 0; pair < n / 2; ++pair) {
        const char a = up(locator[2 * pair]);
        const char b = up(locator[2 * pair + 1]);
        int x = 0;
        int y = 0;
        if (pair == 0) {
            if (a < 'A' || a > 'R' || b < 'A' || b > 'R') {
                return std::nullopt;
            }
            x = a - 'A', y = b - 'A';
        } else if (pair % 2 == 1) {
            if (a < '0' || a > '9' || b < '0' || b > '9') {
                return std::nullopt;
            }
            width /= 10, height /= 10;
            x = a - '0', y = b - '0';
        } else {
            if (a < 'A' || a > 'X' || b < 'A' || b > 'X') {
                return std::nullopt;
            }
            width /= 24, height /= 24;
            x = a - 'A', y = b - 'A';
        }
        east += x * width;
        north += y * height;
    }
    return LocatorCell{north + height / 2, -(east + width / 2), height, width};
}

std::string StationListMessage::Format(std::string_view fileName) const
{
    std::string text(fileName);
    if (Line > 0) {
        text += ", line " + std::to_string(Line);
    }
    if (!Field.empty()) {
        text += ", " + Field;
    }
    text += ": " + Text;
    if (!Warning) {
        text += Line > 1 ? "; the line is skipped" : "; no station is read";
    }
    return text;
}

StationList ParseStationList(std::string_view bytes)
{
    StationList list;
    // A byte order mark left in place would become part of the first column's name, and that
    // column would then count as unknown.
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    }
    std::vector<int> columnOf; // index into Columns per field of a line, -1 for an unknown column
    std::map<std::string, int> lineOfCall;
    bool headerSeen = false;
    int lineNumber = 0;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t newline = bytes.find('\n', at);
        std::string_view line =
            bytes.substr(at, newline == std::string_view::npos ? std::string_view::npos : newline - at);
        // Moved on before any of the checks, because many paths below leave the pass with
        // continue. Blank lines are counted too, so the reported numbers match those in a text
        // editor.
        at = newline == std::string_view::npos ? bytes.size() : newline + 1;
        ++lineNumber;
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (Trimmed(line).empty()) {
            continue;
        }
        const auto error = [&](std::string field, std::string text) {
            list.Messages.push_back({lineNumber, std::move(field), std::move(text), false});
        };
        if (!ValidUtf8(line)) {
            error("", "the line is not UTF-8 text");
            // Without a header the fields of later lines have no meaning, so a fault before it
            // ends the reading.
            if (!headerSeen) {
                return list;
            }
            continue;
        }
        const SplitLine split = Split(line);
        if (!split.Problem.empty()) {
            error("", split.Problem);
            if (!headerSeen) {
                return list;
            }
            continue;
        }
        if (!headerSeen) {
            headerSeen = true;
            std::array<bool, Columns.size()> seen{};
            for (const std::string& name : split.Fields) {
                const std::string key = Lower(Trimmed(name));
                const auto found = std::find(Columns.begin(), Columns.end(), key);
                if (found == Columns.end()) {
                    list.Messages.push_back({lineNumber, name, "unknown column, ignored", true});
                    // An unknown column still takes a place, otherwise the fields after it would
                    // be assigned to the wrong columns.
                    columnOf.push_back(-1);
                    continue;
                }
                const auto index = static_cast<std::size_t>(found - Columns.begin());
                if (seen[index]) {
                    error(key, "the column is named twice");
                    return list;
                }
                seen[index] = true;
                columnOf.push_back(static_cast<int>(index));
            }
            if (!seen[0]) {
                error("", "the header names no call column (call,locator,lat,lon_west,...)");
                return list;
            }
            // A place can come from either source, so the header needs a locator column or both
            // coordinate columns. Whether a given line fills them is checked per station.
            if (!seen[1] && !(seen[2] && seen[3])) {
                error("", "the header names neither a locator column nor lat and lon_west");
                return list;
            }
            continue;
        }
        // Extra fields are an error, often from an unquoted comma in a note. Fewer fields are
        // accepted: the missing ones stay empty and are treated like empty fields.
        if (split.Fields.size() > columnOf.size()) {
            error("", std::to_string(split.Fields.size()) + " fields where the header names "
                          + std::to_string(columnOf.size()));
            continue;
        }
        std::array<std::string, Columns.size()> field;
        for (std::size_t i = 0; i < split.Fields.size(); ++i) {
            if (columnOf[i] >= 0) {
                field[static_cast<std::size_t>(columnOf[i])] = split.Fields[i];
            }
        }
        // The first check that fails throws, so a line yields at most one error and its station is
        // not added.
        try {
            ListedStation s;
            s.Call = Upper(Trimmed(field[0]));
            if (s.Call.empty()) {
                throw LineError("call", "no call");
            }
            if (!ValidCall(s.Call)) {
                throw LineError("call", Quoted(field[0]) + " is not a call (letters, digits and '/')");
            }
            s.Locator = std::string(Trimmed(field[1]));
            std::optional<LocatorCell> cell;
            if (!s.Locator.empty()) {
                cell = LocatorCellOf(s.Locator);
                if (!cell) {
                    throw LineError("locator",
                                    Quoted(s.Locator) + " is not a Maidenhead locator of 4, 6 or 8 characters");
                }
            }
            s.GivenLatitude = Ranged("lat", field[2], -90, 90, "-90 to 90 degrees");
            s.GivenLongitudeWest = Ranged("lon_west", field[3], -180, 180, "-180 to 180 degrees");
            if (s.GivenLatitude.has_value() != s.GivenLongitudeWest.has_value()) {
                throw LineError(s.GivenLatitude ? "lon_west" : "lat",
                                "lat and lon_west go together: give both or neither");
            }
            // Coordinates win over the locator, whose centre is used only when they are absent.
            // The given values are also kept apart, so that the writer can tell typed coordinates
            // from derived ones.
            if (s.GivenLatitude) {
                s.Latitude = *s.GivenLatitude;
                s.LongitudeWest = *s.GivenLongitudeWest;
            } else if (cell) {
                s.Latitude = cell->Latitude;
                s.LongitudeWest = cell->LongitudeWest;
            } else {
                throw LineError("locator", "no place: give a locator, or lat and lon_west");
            }
            s.MinElevation = Ranged("min_el", field[4], -5, 90, "-5 to 90 degrees").value_or(0);
            s.MaxElevation = Ranged("max_el", field[5], -5, 90, "-5 to 90 degrees").value_or(90);
            // Compares the values after defaults are applied: a max_el of -3 with an empty min_el
            // is refused, since the minimum is then 0.
            if (s.MaxElevation < s.MinElevation) {
                throw LineError("max_el",
                                Quoted(field[5].empty() ? "90" : field[5]) + " lies below min_el " + Quoted(field[4]));
            }
            // Stays without a value when empty, since the frequency to use then comes from the
            // sked request.
            s.FrequencyMHz = Ranged("freq_mhz", field[6], 1, 300000, "1 to 300000 MHz");
            s.BeamwidthDeg =
                Ranged("hpbw_deg", field[7], 0, 90, "above 0 to 90 degrees", true).value_or(DefaultListBeamwidthDeg);
            s.ReceiverK = Ranged("receiver_temp_k", field[8], 0, 1e6, "0 to 1000000 K").value_or(DefaultListReceiverK);
            s.Note = field[9];
            // Lines are split at '\n' and lose one '\r' at the end, so what this finds is a '\r'
            // inside the line.
            if (s.Note.find_first_of("\r\n") != std::string::npos) {
                throw LineError("note", "a line break in the note");
            }
            // Done after the other checks, so a line refused for another reason does not reserve
            // its call and a later correct line for that call is accepted. Calls are compared in
            // upper case, and the first good line wins.
            const auto [previous, fresh] = lineOfCall.emplace(s.Call, lineNumber);
            if (!fresh) {
                throw LineError("call", s.Call + " is listed already on line " + std::to_string(previous->second));
            }
            if (cell && s.GivenLatitude) {
                // More than one of the locator's own cells away: a typing error in one of them.
                if (std::abs(s.Latitude - cell->Latitude) > 1.5 * cell->Height
                    || std::abs(s.LongitudeWest - cell->LongitudeWest) > 1.5 * cell->Width) {
                    list.Messages.push_back({lineNumber, "locator",
                                             s.Locator + " lies more than one of its cells away from lat "
                                                 + Shortest(s.Latitude) + ", lon_west " + Shortest(s.LongitudeWest)
                                                 + "; lat and lon_west are used",
                                             true});
                }
            }
            list.Stations.push_back(std::move(s));
        } catch (const LineError& e) {
            error(e.Field(), e.what());
        }
    }
    if (!headerSeen) {
        list.Messages.push_back({0, "", "the file is empty: a header line is needed", false});
    }
    return list;
}

namespace {

std::string CsvField(std::string_view text)
{
    // Besides commas and quotes, blanks at either end call for quoting, because the reader trims
    // unquoted fields.
    if (text.find_first_of(",\"") == std::string_view::npos && Trimmed(text) == text) {
        return std::string(text);
    }
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    return out + "\"";
}

// An absent value becomes an empty field, which reads back as absent.
std::string Optional(const std::optional<double>& value)
{
    return value ? Shortest(*value) : std::string();
}

} // namespace

// Writes the coordinates as given, not the derived ones, so a station placed by its locator alone
// stays that way when read again. Elevation limits, beamwidth and receiver temperature are always
// written out, which turns defaults taken on reading into explicit values.
std::string StationListBytes(const std::vector<ListedStation>& stations)
{
    std::string out;
    for (std::size_t i = 0; i < Columns.size(); ++i) {
        out += (i ? "," : "") + std::string(Columns[i]);
    }
    out += "\r\n";
    for (const ListedStation& s : stations) {
        out += CsvField(s.Call) + "," + CsvField(s.Locator) + "," + Optional(s.GivenLatitude) + ","
               + Optional(s.GivenLongitudeWest) + "," + Shortest(s.MinElevation) + "," + Shortest(s.MaxElevation) + ","
               + Optional(s.FrequencyMHz) + "," + Shortest(s.BeamwidthDeg) + "," + Shortest(s.ReceiverK) + ","
               + CsvField(s.Note) + "\r\n";
    }
    return out;
}

// std::nullopt means that no bytes were obtained. An empty file is different: it gives a list
// without stations and with an error message.
std::optional<StationList> ReadStationList(const std::string& path)
{
    const std::optional<std::string> bytes = ReadTextFile(path);
    if (!bytes) {
        return std::nullopt;
    }
    return ParseStationList(*bytes);
}

void WriteStationList(const std::string& path, const std::vector<ListedStation>& stations)
{
    WriteTextFile(path, StationListBytes(stations));
}
