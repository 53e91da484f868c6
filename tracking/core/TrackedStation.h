#pragma once

#include "ephemeris/Sky.h"

#include <optional>
#include <string>

// What the tracking window tells of the tracked station besides the Moon:
// where it is in the operators' terms, and when the Moon next comes up there.

// The station's Maidenhead locator of six characters ("FN31pr"); latitudes
// and longitudes at the edges of the grid fall in the last square.
std::string LocatorOf(const Station& station);

// The first UTC second after fromSecond (UTC seconds from day number 0) at
// which the Moon climbs to minElevationDeg at the station, found to the
// second by the planner's search; nothing when it does not within searchDays.
// A Moon already up at fromSecond is passed over: the answer is its next
// rise. Lets the model's errors through.
std::optional<long long> NextMoonrise(const ModelOptions& model, const Station& station, double minElevationDeg,
                                      long long fromSecond, int searchDays = 30);
