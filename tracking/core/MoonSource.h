#pragma once

#include "ephemeris/Sky.h"
#include "tracking/core/RotctldProtocol.h"

#include <array>
#include <chrono>

// The Moon for a tracker: where the chosen model puts it for one of the two
// stations at a wall-clock instant.

// A wall-clock reading in the program's day numbers (UTC; leap seconds are
// not counted, as the system clock does not count them).
UtcInstant InstantOf(std::chrono::system_clock::time_point time);

// The Moon's azimuth and elevation for stations[which] (0 or 1). Raises
// std::invalid_argument where the model does (the precise model outside its
// years).
AzEl MoonFor(const ModelOptions& model, const std::array<Station, 2>& stations, int which,
             std::chrono::system_clock::time_point time);
