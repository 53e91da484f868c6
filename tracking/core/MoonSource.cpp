/*
 * Converts a wall-clock time to a day number and fraction, computes the sky for both stations and
 * returns one station's Moon; any `which` but 1 selects station 0.
 */
#include "tracking/core/MoonSource.h"

#include "common/UtcSeconds.h"

UtcInstant InstantOf(std::chrono::system_clock::time_point time)
{
    const DayAndFraction day = DayAndFractionOf(time);
    return {day.DayNumber, day.Fraction};
}

AzEl MoonFor(const ModelOptions& model, const std::array<Station, 2>& stations, int which,
             std::chrono::system_clock::time_point time)
{
    const MoonAtStation moon = ComputeSky(model, InstantOf(time), stations).Stations[which == 1 ? 1 : 0].Moon;
    return {moon.Azimuth, moon.Elevation};
}
