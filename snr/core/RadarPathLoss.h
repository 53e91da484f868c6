#pragma once

// The Earth-Moon-Earth path loss of any frequency by the radar equation, for
// frequencies the band table does not list:
//
//   L = 10 log10((4 pi)^3 r^4 / (lambda^2 eta pi R^2))
//
// the Moon taken as a sphere of radius R whose radar cross-section is eta pi R^2,
// isotropic antennas at both ends, r the distance to the Moon's centre. The
// band table's figures lie 0.6 to 1.1 dB above this at their bands and stay as
// they are: the S/N window has always shown them.

// The Moon's mean radar reflectivity at VHF to microwaves (eta).
inline constexpr double MoonReflectivity = 0.065;

// The Moon's mean radius, km (R).
inline constexpr double MoonRadiusForPathLossKm = 1737.4;

// The Moon's distance at a typical perigee, km: the distance the path loss
// is quoted at unless another is given.
inline constexpr double PathLossPerigeeKm = 356400.0;

// The path loss at frequencyMHz with the Moon at distanceKm from the Earth's
// centre, dB. Both are taken as positive and finite.
double RadarPathLossDb(double frequencyMHz, double distanceKm = PathLossPerigeeKm);
