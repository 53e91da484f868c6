#pragma once

#include <cmath>

// Pixel sizes computed from the screen or frame: nearest integer, a half to
// the even neighbour (46.5 gives 46, 47.5 gives 48).
inline int RoundHalfEven(double value)
{
    return static_cast<int>(std::nearbyint(value));
}
