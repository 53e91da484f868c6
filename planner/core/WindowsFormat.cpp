/*
 * Turns a list of common windows into CSV, JSON or a table for reading. The CSV and JSON writers
 * pass every figure through ExactNumber, directly or by way of Optional, which swaps NaN for an
 * empty field or null. The table instead rounds through snprintf, so its decimal point follows the
 * C locale. Nothing is kept between calls; each writer builds and returns one string.
 */
#include "planner/core/WindowsFormat.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

std::string ExactNumber(double value)
{
    // The shortest form of a double takes at most 24 characters, as in -1.7976931348623157e+308,
    // so 64 leave room.
    char text[64];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
    // to_chars writes no terminating zero, so the text's end comes from r.ptr.
    return r.ec == std::errc{} ? std::string(text, r.ptr) : std::string("null");
}

namespace {

// A figure that may be missing: fallback for NaN.
std::string Optional(double value, const char* fallback)
{
    return std::isnan(value) ? std::string(fallback) : ExactNumber(value);
}

} // namespace

const char* CutWord(const CommonWindow& window)
{
    if (window.CutAtStart) {
        return window.CutAtEnd ? "both" : "start";
    }
    return window.CutAtEnd ? "end" : "";
}

std::string FormatWindowsCsv(const std::vector<CommonWindow>& windows)
{
    std::string out = std::string(WindowsCsvHeader) + "\n";
    for (const CommonWindow& w : windows) {
        // The fields must stay in WindowsCsvHeader's order. An uncut window without path
        // conditions ends in four commas, since the cut word and the last three figures are all
        // empty.
        out += FormatUtcSecond(w.StartSecond) + ',' + FormatUtcSecond(w.EndSecond) + ','
               + ExactNumber(w.DurationMinutes()) + ',' + ExactNumber(w.MaxMoonElevation[0]) + ','
               + ExactNumber(w.MaxMoonElevation[1]) + ',' + ExactNumber(w.DistanceKm) + ','
               + ExactNumber(w.ExtraPathLossDb) + ',' + ExactNumber(w.MinSeparation) + ',' + CutWord(w) + ','
               + Optional(w.BestDgrdDb[0], "") + ',' + Optional(w.BestDgrdDb[1], "") + ',' + Optional(w.MnrMidDb, "")
               + "\n";
    }
    return out;
}

std::string FormatWindowsJson(const std::vector<CommonWindow>& windows)
{
    std::string out = "[";
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const CommonWindow& w = windows[i];
        // The comma goes before every object but the first, so none trails the last one.
        out += i == 0 ? "\n  {" : ",\n  {";
        out += "\"start\": \"" + FormatUtcSecond(w.StartSecond) + "\", ";
        out += "\"end\": \"" + FormatUtcSecond(w.EndSecond) + "\", ";
        out += "\"duration_minutes\": " + ExactNumber(w.DurationMinutes()) + ", ";
        out += "\"max_moon_el1\": " + ExactNumber(w.MaxMoonElevation[0]) + ", ";
        out += "\"max_moon_el2\": " + ExactNumber(w.MaxMoonElevation[1]) + ", ";
        out += "\"distance_km\": " + ExactNumber(w.DistanceKm) + ", ";
        out += "\"extra_path_loss_db\": " + ExactNumber(w.ExtraPathLossDb) + ", ";
        out += "\"min_separation\": " + ExactNumber(w.MinSeparation) + ", ";
        // The std::string wrapper is needed because + cannot join two plain character pointers.
        out += std::string("\"cut_at_start\": ") + (w.CutAtStart ? "true" : "false") + ", ";
        out += std::string("\"cut_at_end\": ") + (w.CutAtEnd ? "true" : "false") + ", ";
        out += "\"best_dgrd_db1\": " + Optional(w.BestDgrdDb[0], "null") + ", ";
        out += "\"best_dgrd_db2\": " + Optional(w.BestDgrdDb[1], "null") + ", ";
        out += "\"mnr_mid_db\": " + Optional(w.MnrMidDb, "null") + "}";
    }
    // An empty list gives [] on one line; otherwise the closing bracket gets its own.
    out += windows.empty() ? "]\n" : "\n]\n";
    return out;
}

std::string FormatWindowsText(const std::vector<CommonWindow>& windows)
{
    if (windows.empty()) {
        return "No common window in the span.\n";
    }
    // Each heading over its column: the times left-aligned after the cut
    // mark's place, the figures right-aligned over their digits.
    std::string out;
    char line[256];
    // The leading space covers the start mark's place; the three spaces before Minutes cover the
    // end mark's place and the two-space gap.
    std::snprintf(line, sizeof line, " %-20s  %-20s   %7s  %8s  %8s  %11s  %13s  %12s\n", "Start (UTC)", "End (UTC)",
                  "Minutes", "Max el 1", "Max el 2", "Distance km", "Extra loss dB", "Moon-Sun deg");
    out += line;
    bool cut = false;
    for (const CommonWindow& w : windows) {
        // Each time is 20 characters, matching %-20s in the heading; widths changed here must
        // change there too.
        std::snprintf(line, sizeof line, "%c%s  %s%c  %7.1f  %8.2f  %8.2f  %11.0f  %13.2f  %12.2f\n",
                      w.CutAtStart ? '<' : ' ', FormatUtcSecond(w.StartSecond).c_str(),
                      FormatUtcSecond(w.EndSecond).c_str(), w.CutAtEnd ? '>' : ' ', w.DurationMinutes(),
                      w.MaxMoonElevation[0], w.MaxMoonElevation[1], w.DistanceKm, w.ExtraPathLossDb, w.MinSeparation);
        out += line;
        cut = cut || w.CutAtStart || w.CutAtEnd;
    }
    if (cut) {
        // No full stops: the command line puts the locale's decimal separator
        // in place of every '.' below the headings.
        out += "\n< the window was open already at the span's start and is cut there\n"
               "> the window is still open at the span's end and is cut there\n";
    }
    return out;
}
