#pragma once

#include "skeds/core/Skeds.h"
#include "skeds/core/StationList.h"

#include <string>
#include <string_view>
#include <vector>

// The skeds as the command line and the Planner hand them out: a text table,
// CSV, JSON and an iCalendar file (RFC 5545) that calendar programs import.

inline constexpr const char* SkedsCsvHeader =
    "call,locator,start,end,duration_minutes,max_moon_el1,max_moon_el2,best_dgrd_db1,best_dgrd_db2,mnr_mid_db,"
    "min_sun_deg,rating";

// The locator a listed station is shown with: its own, else the 6-character
// locator of its place.
std::string ShownLocator(const ListedStation& station);

// The 6-character Maidenhead locator of a place (degrees north, degrees west),
// "JO32kt".
std::string LocatorOfPlace(double latitude, double longitudeWest);

std::string FormatSkedsCsv(const std::vector<SkedWindow>& windows, const std::vector<ListedStation>& stations);
std::string FormatSkedsJson(const std::vector<SkedWindow>& windows, const std::vector<ListedStation>& stations);
std::string FormatSkedsText(const std::vector<SkedWindow>& windows, const std::vector<ListedStation>& stations);

struct CalendarSettings {
    std::string OwnLocator;     ///< in every UID: the same window seen from another place is another event
    long long StampSecond = 0;  ///< DTSTAMP: when the file is written, UTC seconds from day number 0
    std::string ProductVersion; ///< in PRODID
};

// One VEVENT per window: UID "<CALL>-<start YYYYMMDDTHHMMSSZ>-<own locator>@quelmar",
// DTSTART and DTEND in UTC, SUMMARY "EME sked window CALL (rating 82)" and the
// figures in DESCRIPTION; CR LF line ends, text escaped, lines folded at 75
// octets between UTF-8 characters.
std::string FormatSkedsIcs(const std::vector<SkedWindow>& windows, const std::vector<ListedStation>& stations,
                           const CalendarSettings& settings);

// A property's text value escaped: backslash, semicolon, comma and line break.
std::string EscapeIcsText(std::string_view text);

// One content line folded: at most 75 octets a line, each continuation begun
// with a blank, never within a UTF-8 character; each line ended with CR LF.
std::string FoldIcsLine(std::string_view line);
