#pragma once

#include <string>
#include <vector>

#include "planner/core/CommonWindows.h"

// The list of common windows as the command line and the Planner window's
// "Save list…" write it. CSV and JSON are stable formats: the keys below, in
// this order, numbers at full precision with '.' as decimal point whatever the
// locale, times as YYYY-MM-DDTHH:MM:SSZ; new keys only ever appended.

// The CSV header, without the line end. The column cut says where the span
// cut the window: "start", "end", "both" or nothing. The path conditions after
// it are empty where the windows were found without them.
inline constexpr const char* WindowsCsvHeader =
    "start,end,duration_minutes,max_moon_el1,max_moon_el2,distance_km,extra_path_loss_db,min_separation,cut,"
    "best_dgrd_db1,best_dgrd_db2,mnr_mid_db";

// The cut column's word for a window: "start", "end", "both" or "".
const char* CutWord(const CommonWindow& window);

// The header and one line per window, each ended by "\n".
std::string FormatWindowsCsv(const std::vector<CommonWindow>& windows);

// An array of objects with the CSV's keys plus "cut_at_start" and
// "cut_at_end", ended by "\n"; the path conditions null where not found.
std::string FormatWindowsJson(const std::vector<CommonWindow>& windows);

// A table for people: times to the second, angles to 0.01 degree, distances
// to 1 km, decibels to 0.01; a window cut by the span is marked with '<'
// before its start or '>' after its end, the marks explained below the table.
std::string FormatWindowsText(const std::vector<CommonWindow>& windows);

// The shortest decimal text that reads back as the same double ("0.1", "-5",
// "356400.25"); '.' as decimal point in every locale.
std::string ExactNumber(double value);
