#pragma once

#include "ephemeris/Sky.h"

#include <array>

// The Moon's range rate at each station by the classic series, km/s: the
// central difference of the observer distance over one second either side,
// exactly as ComputeSky gives it for the series, but computing only what the
// observer distance needs (the Moon, its hour angle and the two horizons),
// so that a long table pays for it once per row and not twice a full cycle.
std::array<double, 2> SeriesRangeRates(const UtcInstant& instant, const std::array<Station, 2>& stations);
