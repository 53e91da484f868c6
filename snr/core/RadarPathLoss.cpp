#include "snr/core/RadarPathLoss.h"

#include "common/Constants.h"

#include <cmath>
#include <numbers>

double RadarPathLossDb(double frequencyMHz, double distanceKm)
{
    // In metres throughout; the logarithm of the ratio keeps each factor's
    // share readable and no power of r comes near a double's range.
    const double wavelength = SpeedOfLightKmS * 1e3 / (frequencyMHz * 1e6);
    const double r = distanceKm * 1e3;
    const double radius = MoonRadiusForPathLossKm * 1e3;
    const double fourPi = 4.0 * std::numbers::pi;
    return 10.0 * std::log10(fourPi * fourPi * fourPi) + 40.0 * std::log10(r)
           - 10.0 * std::log10(wavelength * wavelength * MoonReflectivity * std::numbers::pi * radius * radius);
}
