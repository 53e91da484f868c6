#include "tracking/core/TrackedStation.h"

#include "common/Constants.h"
#include "planner/core/CommonWindows.h"

#include <algorithm>
#include <cmath>

std::string LocatorOf(const Station& station)
{
    // From the south pole and the antimeridian, east positive; the far edges
    // belong to the last field.
    const double longitude = std::clamp(180.0 - station.Longitude, 0.0, std::nextafter(360.0, 0.0));
    const double latitude = std::clamp(station.Latitude + 90.0, 0.0, std::nextafter(180.0, 0.0));
    const auto fieldLon = static_cast<int>(longitude / 20);
    const auto fieldLat = static_cast<int>(latitude / 10);
    const double inFieldLon = longitude - fieldLon * 20.0;
    const double inFieldLat = latitude - fieldLat * 10.0;
    const auto squareLon = static_cast<int>(inFieldLon / 2);
    const auto squareLat = static_cast<int>(inFieldLat);
    const auto subLon = std::min(23, static_cast<int>((inFieldLon - squareLon * 2.0) * 12));
    const auto subLat = std::min(23, static_cast<int>((inFieldLat - squareLat) * 24));
    std::string locator;
    locator += static_cast<char>('A' + fieldLon);
    locator += static_cast<char>('A' + fieldLat);
    locator += static_cast<char>('0' + squareLon);
    locator += static_cast<char>('0' + squareLat);
    locator += static_cast<char>('a' + subLon);
    locator += static_cast<char>('a' + subLat);
    return locator;
}

std::optional<long long> NextMoonrise(const ModelOptions& model, const Station& station, double minElevationDeg,
                                      long long fromSecond, int searchDays)
{
    // Two days at a time: the Moon rises about once a day, so the search
    // seldom needs more. A chunk's last second is the next one's first, so
    // a rise on the boundary is found in the earlier one, not cut.
    const long long end = fromSecond + searchDays * SecondsPerDay;
    const long long chunk = 2 * SecondsPerDay;
    for (long long start = fromSecond; start < end; start += chunk) {
        PlanRequest request;
        request.Options = model;
        request.Stations = {station, station};
        request.MinElevation = {minElevationDeg, minElevationDeg};
        request.StartSecond = start;
        request.SpanSeconds = std::min(chunk, end - start);
        request.StepSeconds = MaxSearchStepSeconds;
        for (const CommonWindow& window : FindCommonWindows(request)) {
            if (!window.CutAtStart)
                return window.StartSecond;
        }
    }
    return std::nullopt;
}
