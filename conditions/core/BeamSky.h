#pragma once

#include "conditions/core/SkyMap.h"

#include <memory>
#include <vector>

// The sky map seen through a station's beam at one frequency: the
// temperature of each cell at f averaged over a Gaussian beam of half-power
// width theta centred on the cell's centre, over the cells whose centres lie
// within 2 theta (the centre's own cell always), each weighted by the beam,
//   w = exp(-4 ln2 rho^2 / theta^2),
// and by its solid angle (the cosine of its central declination).
//
// Preparing one (f, theta) averages at once the cells the Moon can reach,
// those whose centres lie within +-7 degrees of ecliptic latitude: the
// weights of each pair of declination rows depend only on the difference of
// right ascension, so they are computed once per pair and slid along the row
// (a circular convolution in right ascension). Any other cell is averaged
// when asked. Immutable once made, so one may be shared between threads.
class BeamSky {
public:
    // theta in (0, 90] degrees, f in MHz (std::invalid_argument otherwise).
    BeamSky(std::shared_ptr<const SkyMap> map, double frequencyMHz, double beamwidthDeg);

    double FrequencyMHz() const { return frequencyMHz_; }
    double BeamwidthDeg() const { return beamwidthDeg_; }

    // The beam average centred on a cell's centre, K (prepared, or computed).
    double AtCellCentre(int row, int column) const;

    // The beam average centred on any J2000 direction, K, summed cell by cell
    // (the cell holding the direction always included). The reference the
    // prepared cells are checked against; too slow for every instant.
    double DirectAverage(double rightAscension, double declination) const;

    // T_sky at a J2000 direction, K: the bilinear interpolation, in right
    // ascension (wrapping at 360 degrees) and declination, of the averages at
    // the four cell centres around it.
    double At(double rightAscension, double declination) const;

    // The coldest beam average over the cell centres within +-6.5 degrees of
    // ecliptic latitude (the Moon never leaves that band), K.
    double MinimumK() const { return minimumK_; }

    // The coldest antenna temperature the Moon can give at this f and theta,
    // K: the Moon at its perigee size filling the beam, the rest the coldest
    // sky: (1 - fill0) T_min + fill0 T_moon.
    double ColdK() const { return coldK_; }

private:
    std::shared_ptr<const SkyMap> map_;
    double frequencyMHz_;
    double beamwidthDeg_;
    std::vector<double> cellK_;    ///< each cell's temperature at f, K, row after row
    std::vector<double> averageK_; ///< prepared averages, NaN where not prepared
    double minimumK_ = 0;
    double coldK_ = 0;
};

// The Moon's own brightness temperature, K.
inline constexpr double MoonTemperatureK = 210;
// The Moon's mean radius and the perigee distance the degradation is counted from, km.
inline constexpr double MoonRadiusKm = 1737.4;
inline constexpr double PerigeeKm = 356400;
// The obliquity of the ecliptic at J2000, degrees.
inline constexpr double ObliquityJ2000Deg = 23.4392911;

// The part of a Gaussian beam of half-power width theta that a disc of
// semi-diameter s fills: 1 - exp(-4 ln2 s^2 / theta^2) (degrees both).
double MoonFill(double semiDiameterDeg, double beamwidthDeg);

// The Moon's semi-diameter at a distance, degrees: asin(R / r).
double SemiDiameterDeg(double distanceKm);

// The ecliptic latitude of a J2000 direction, degrees (obliquity at J2000).
double EclipticLatitudeJ2000(double rightAscension, double declination);
