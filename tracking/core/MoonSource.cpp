#include "tracking/core/MoonSource.h"

#include <cmath>

namespace {

// Day number (days from 30 Dec 1899) of the Unix epoch, 1 Jan 1970.
constexpr double UnixEpochDayNumber = 25569;

} // namespace

UtcInstant InstantOf(std::chrono::system_clock::time_point time)
{
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count();
    const double seconds = static_cast<double>(sinceEpoch) / 1e6;
    const double days = std::floor(seconds / 86400);
    return {UnixEpochDayNumber + days, (seconds - days * 86400) / 86400};
}

AzEl MoonFor(const ModelOptions& model, const std::array<Station, 2>& stations, int which,
             std::chrono::system_clock::time_point time)
{
    const MoonAtStation moon = ComputeSky(model, InstantOf(time), stations).Stations[which == 1 ? 1 : 0].Moon;
    return {moon.Azimuth, moon.Elevation};
}
