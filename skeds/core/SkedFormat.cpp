/*
 * Turns finished sked windows into text in four forms: CSV, JSON, an aligned table and an
 * iCalendar file. Each formatter walks the windows in the order given and looks up the station by
 * the window's Station index, so it must get the very list the search ran on. The small helpers
 * above them each hold the quoting or number rule of one format. For the calendar a value is first
 * escaped and the whole property line then folded, since escaping makes it longer.
 */
#include "skeds/core/SkedFormat.h"

#include "common/UtcSeconds.h"
#include "planner/core/WindowsFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// "YYYYMMDDTHHMMSSZ"
std::string IcsTime(long long utcSecond)
{
    // The Z states UTC, so a calendar program converts to its own zone.
    const UtcFields f = FieldsOf(utcSecond);
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02dZ", f.Year, f.Month, f.Day, f.Hour, f.Minute, f.Second);
    return text;
}

// Fixed-point text for people to read. For example -0.04 with one decimal prints as "-0.0", is
// found to hold nothing but sign, zeros and point, and loses its first character; -0.06 stays
// "-0.1".
std::string Fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    // No "-0.0": a figure rounded to zero has no sign.
    if (std::string_view(text).find_first_not_of("-0.") == std::string_view::npos && text[0] == '-') {
        return text + 1;
    }
    return text;
}

// Appends a quoted JSON string. Bytes of 0x80 and above pass unchanged, so UTF-8 text stays UTF-8.
void AppendJsonText(std::string& out, std::string_view text)
{
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // Where char is signed, a UTF-8 byte is negative and would pass as a control character
            // without the cast.
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// Quotes only a field that holds a comma, a quote or a line break; plain text goes out bare.
std::string CsvText(std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        return std::string(text);
    }
    std::string out = "\"";
    for (const char c : text) {
        out += c == '"' ? "\"\"" : std::string(1, c);
    }
    return out + "\"";
}

} // namespace

// Each pair of characters divides the cell of the pair before it: 20 by 10 degrees, then 2 by 1,
// then 5 by 2.5 minutes. For 52.8 north and -6.9 west, east is 186.9 and north 142.8: 9 and 14
// give JO, 6.9 / 2 and 2.8 give 32, 0.9 * 12 and 0.8 * 24 give k and t.
std::string LocatorOfPlace(double latitude, double longitudeWest)
{
    // Just inside the last cell at the east and north edges.
    const double east = std::clamp(-longitudeWest + 180, 0.0, 360 - 1e-9);
    // At the pole 180 / 10 would give 18 and the letter S, past the last field R. The clamp also
    // pins a value out of range to the edge; it does not wrap it.
    const double north = std::clamp(latitude + 90, 0.0, 180 - 1e-9);
    std::string out;
    out += static_cast<char>('A' + static_cast<int>(east / 20));
    out += static_cast<char>('A' + static_cast<int>(north / 10));
    out += static_cast<char>('0' + static_cast<int>(std::fmod(east, 20) / 2));
    out += static_cast<char>('0' + static_cast<int>(std::fmod(north, 10)));
    out += static_cast<char>('a' + static_cast<int>(std::fmod(east, 2) * 12));
    out += static_cast<char>('a' + static_cast<int>(std::fmod(north, 1) * 24));
    return out;
}

std::string ShownLocator(const ListedStation& station)
{
    return station.Locator.empty() ? LocatorOfPlace(station.Latitude, station.LongitudeWest) : station.Locator;
}

// The fields must stay in the order of SkedsCsvHeader, which is written first. An empty search
// still gives the header line.
std::string FormatSkedsCsv(const std::vector<SkedWindow>& windows, const std::vector<ListedStation>& stations)
{
    std::string out = std::string(SkedsCsvHeader) + "\n";
    for (const SkedWindow& s : windows) {
        const ListedStation& station = stations[s.Station];
        const CommonWindow& w = s.Window;
        out += CsvText(station.Call) + ',' + CsvText(ShownLocator(station)) + ',' + FormatUtcSecond(w.StartSecond) + ','
               + FormatUtcSecond(w.EndSecond) + ',' + ExactNumber(w.DurationMinutes()) + ','
               + ExactNumber(w.MaxMoonElevation[0]) + ',' + ExactNumber(w.MaxMoonElevation[1]) + ','
               + ExactNumber(s.BestDgrdDb[0]) + ',' + ExactNumber(s.BestDgrdDb[1]) + ',' + ExactNumber(s.MnrMidDb) + ','
               + ExactNumber(w.MinSeparation) + ',' + std::to_string(s.Rating) + "\n";
    }
    return out;
}

// Carries more than the CSV: the mean Dgrd, the frequency, the cut flags and the note.
std::string FormatSkedsJson(const std::vector<SkedWindow>& windows, const std::vector<ListedStation>& stations)
{
    std::string out = "[";
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const SkedWindow& s = windows[i];
        const ListedStation& station = stations[s.Station];
        const CommonWindow& w = s.Window;
        // The comma goes before every object but the first, as JSON allows none after the last.
        out += i == 0 ? "\n  {" : ",\n  {";
        out += "\"call\": ";
        AppendJsonText(out, station.Call);
        out += ", \"locator\": ";
        AppendJsonText(out, ShownLocator(station));
        out += ", \"start\": \"" + FormatUtcSecond(w.StartSecond) + "\", ";
        out += "\"end\": \"" + FormatUtcSecond(w.EndSecond) + "\", ";
        out += "\"duration_minutes\": " + ExactNumber(w.DurationMinutes()) + ", ";
        out += "\"max_moon_el1\": " + ExactNumber(w.MaxMoonElevation[0]) + ", ";
        out += "\"max_moon_el2\": " + ExactNumber(w.MaxMoonElevation[1]) + ", ";
        out += "\"best_dgrd_db1\": " + ExactNumber(s.BestDgrdDb[0]) + ", ";
        out += "\"best_dgrd_db2\": " + ExactNumber(s.BestDgrdDb[1]) + ", ";
        out += "\"mean_dgrd_db1\": " + ExactNumber(s.MeanDgrdDb[0]) + ", ";
        out += "\"mean_dgrd_db2\": " + ExactNumber(s.MeanDgrdDb[1]) + ", ";
        out += "\"mnr_mid_db\": " + ExactNumber(s.MnrMidDb) + ", ";
        out += "\"min_sun_deg\": " + ExactNumber(w.MinSeparation) + ", ";
        out += "\"freq_mhz\": " + ExactNumber(s.FrequencyMHz) + ", ";
        out += "\"rating\": " + std::to_string(s.Rating) + ", ";
        out += std::string("\"cut_at_start\": ") + (w.CutAtStart ? "true" : "false") + ", ";
        out += std::string("\"cut_at_end\": ") + (w.CutAtEnd ? "true" : "false") + ", ";
        out += "\"note\": ";
        AppendJsonText(out, station.Note);
        out += "}";
    }
    // No windows give "[]" on one line.
    out += windows.empty() ? "]\n" : "\n]\n";
    return out;
}

std::string FormatSkedsText(const std::vector<SkedWindow>& windows, const std::vector<ListedStation>& stations)
{
    if (windows.empty()) {
        return "No sked window in the span.\n";
    }
    std::string out;
    // snprintf cuts a row at this size, so a very long call cannot run over the buffer.
    char line[320];
    std::snprintf(line, sizeof line, "%-12s %-8s  %-20s  %-20s  %7s  %6s  %6s  %7s  %7s  %6s  %6s  %6s\n", "Call",
                  "Locator", "Start (UTC)", "End (UTC)", "Minutes", "El 1", "El 2", "Dgrd 1", "Dgrd 2", "MNR", "Sun",
                  "Rating");
    out += line;
    for (const SkedWindow& s : windows) {
        const ListedStation& station = stations[s.Station];
        const CommonWindow& w = s.Window;
        // The times are printed without a width, so they line up with the 20-character headings
        // only while FormatUtcSecond returns 20 characters. Dgrd goes through Fixed to avoid
        // "-0.0".
        std::snprintf(line, sizeof line, "%-12s %-8s  %s  %s  %7.1f  %6.1f  %6.1f  %7s  %7s  %6.1f  %6.1f  %6d\n",
                      station.Call.c_str(), ShownLocator(station).c_str(), FormatUtcSecond(w.StartSecond).c_str(),
                      FormatUtcSecond(w.EndSecond).c_str(), w.DurationMinutes(), w.MaxMoonElevation[0],
                      w.MaxMoonElevation[1], Fixed(s.BestDgrdDb[0], 1).c_str(), Fixed(s.BestDgrdDb[1], 1).c_str(),
                      s.MnrMidDb, w.MinSeparation, s.Rating);
        out += line;
    }
    return out;
}

// The loop runs by index because a CR has to look at the next character: it is dropped before an
// LF, which then writes the \n, while a lone CR writes its own. A text must be escaped once only,
// or its backslashes double again.
std::string EscapeIcsText(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' || c == ';' || c == ',') {
            out += '\\';
            out += c;
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            // CR LF is one line break.
        } else if (c == '\n' || c == '\r') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

// Counts bytes, not characters. A line of 200 ASCII octets becomes 75, then a blank and 74, then a
// blank and 51; one of exactly 75 is not folded.
std::string FoldIcsLine(std::string_view line)
{
    constexpr std::size_t Octets = 75;
    std::string out;
    std::size_t at = 0;
    bool first = true;
    while (true) {
        // A continuation's leading blank counts among its octets.
        const std::size_t room = first ? Octets : Octets - 1;
        if (line.size() - at <= room) {
            out += std::string(first ? "" : " ") + std::string(line.substr(at)) + "\r\n";
            return out;
        }
        // UTF-8 bytes after the first of a character have the top bits 10. If a two-byte character
        // fills octets 75 and 76, the cut falls on its second byte and steps back one, leaving 74
        // octets on this line.
        std::size_t cut = at + room;
        // Back to the first octet of the character the cut falls in.
        while (cut > at && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        out += std::string(first ? "" : " ") + std::string(line.substr(at, cut - at)) + "\r\n";
        at = cut;
        first = false;
    }
}

std::string FormatSkedsIcs(const std::vector<SkedWindow>& windows, const std::vector<ListedStation>& stations,
                           const CalendarSettings& settings)
{
    std::string out;
    // Every line goes through here, so folding and CR LF ends cannot be forgotten for one of them.
    const auto property = [&out](std::string_view line) { out += FoldIcsLine(line); };
    property("BEGIN:VCALENDAR");
    property("VERSION:2.0");
    property("PRODID:-//Quelmar//Quelmar " + settings.ProductVersion + "//EN");
    property("CALSCALE:GREGORIAN");
    property("METHOD:PUBLISH");
    for (const SkedWindow& s : windows) {
        const ListedStation& station = stations[s.Station];
        const CommonWindow& w = s.Window;
        // An event must end after it starts: a window of one second lasts that second.
        const long long end = std::max(w.EndSecond, w.StartSecond + 1);
        property("BEGIN:VEVENT");
        // Built from the call, the start and the own place, with no counter or time of writing, so
        // exporting the same window again gives the same UID and a calendar can match it to the
        // event it has.
        property("UID:"
                 + EscapeIcsText(station.Call + "-" + IcsTime(w.StartSecond) + "-" + settings.OwnLocator + "@quelmar"));
        property("DTSTAMP:" + IcsTime(settings.StampSecond));
        property("DTSTART:" + IcsTime(w.StartSecond));
        property("DTEND:" + IcsTime(end));
        property("SUMMARY:"
                 + EscapeIcsText("EME sked window " + station.Call + " (rating " + std::to_string(s.Rating) + ")"));
        // The description is put together with real line breaks and escaped as a whole below;
        // escaping its parts as well would do it twice.
        std::string description = station.Call + " in " + ShownLocator(station) + ", " + Fixed(s.FrequencyMHz, 0)
                                  + " MHz, rating " + std::to_string(s.Rating) + " of 100.\n";
        description += "Moon up to " + Fixed(w.MaxMoonElevation[0], 1) + " deg here, " + Fixed(w.MaxMoonElevation[1], 1)
                       + " deg there.\n";
        description += "Dgrd best " + Fixed(s.BestDgrdDb[0], 1) + " dB here, " + Fixed(s.BestDgrdDb[1], 1)
                       + " dB there; mean " + Fixed(s.MeanDgrdDb[0], 1) + " dB, " + Fixed(s.MeanDgrdDb[1], 1)
                       + " dB.\n";
        description += "MNR at the middle " + Fixed(s.MnrMidDb, 1) + " dB; Moon-Sun at least "
                       + Fixed(w.MinSeparation, 1) + " deg.";
        if (!station.Note.empty()) {
            description += "\n" + station.Note;
        }
        property("DESCRIPTION:" + EscapeIcsText(description));
        property("END:VEVENT");
    }
    property("END:VCALENDAR");
    return out;
}
