#pragma once

#include <array>

#include "ephemeris/Sky.h"

// The pieces of the precise model behind ComputeSky, public so that the time
// scales, the refraction and the geometry can be checked one by one, and so
// that a comparison with another ephemeris can hand in its own TT - UT1.
//
// The precise model in brief (all routines from ERFA, the C edition of the
// IAU's SOFA library):
//   - UTC from the caller; TT = UTC + (TAI - UTC) + 32.184 s with TAI - UTC
//     from ERFA's leap-second table (eraDat); before 1960, where UTC did not
//     exist, the instant counts as UT and TT - UT is the Espenak-Meeus
//     polynomial of Delta T; after the table's last entry TT - UTC stays at
//     its last value, since future leap seconds are unknown;
//     UT1 = UTC + DUT1;
//   - the Moon's geocentric position and velocity: eraMoon98 (ELP 2000-82
//     truncated, about 10 arcsec);
//   - the Sun: the Earth-Moon barycentre from eraPlan94 (a few arcsec), moved
//     to the Earth's centre by the Moon's position and the mass ratio, with
//     annual aberration from the same velocity (eraAb);
//   - precession-nutation IAU 2000B (eraNut00b, eraPn00), Greenwich apparent
//     sidereal time from eraGmst00 and the equation of the equinoxes
//     dpsi cos(eps) (the complementary terms, below 3 mas, are left out);
//     polar motion ignored;
//   - the station on the WGS84 ellipsoid (eraGd2gc) at its height; azimuth
//     and elevation against the ellipsoid's normal; range rates in the
//     rotating Earth frame, so they include the station's own motion.

// The instant in the two time scales the model needs, as two-part Julian
// dates: JdWhole + Ut1Fraction is UT1, JdWhole + TtFraction is TT.
struct PreciseTime {
    double JdWhole = 0;     ///< Julian date of 0 h UTC of the date (ends in .5)
    double Ut1Fraction = 0; ///< UT1 from JdWhole, days
    double TtFraction = 0;  ///< TT from JdWhole, days
};

// Julian date of day number 0 (30 Dec 1899, 0 h).
inline constexpr double JulianDateOfDayZero = 2415018.5;

// TT - UTC in seconds at a UTC instant, by the rules above. The instant must
// lie in the years 1800 to 2200 (std::invalid_argument otherwise).
double TtMinusUtcSeconds(const UtcInstant& instant);

// The instant in UT1 and TT. Raises std::invalid_argument for an instant
// outside the years 1800 to 2200 or a DUT1 outside +-0.9 s.
PreciseTime PreciseTimeOf(const ModelOptions& options, const UtcInstant& instant);

// Raises std::invalid_argument, naming the quantity and its allowed range,
// for a DUT1 outside +-0.9 s, a station height outside -500 to 9000 m or a
// latitude outside +-90 degrees (and for any value that is not a number).
void CheckPreciseInputs(const ModelOptions& options, const std::array<Station, 2>& stations);

// The sky by the precise model at an instant given in both time scales.
// Checks the stations and options as CheckPreciseInputs does.
Sky ComputePreciseSkyAt(const ModelOptions& options, const PreciseTime& time, const std::array<Station, 2>& stations);

// The precise model at a UTC instant: PreciseTimeOf, then ComputePreciseSkyAt.
// ComputeSky calls it for EphemerisModel::Precise.
Sky ComputePreciseSky(const ModelOptions& options, const UtcInstant& instant, const std::array<Station, 2>& stations);

// MoonSeenFrom for a sky of the precise model.
MoonDirection PreciseMoonSeenFrom(const Sky& sky, const Station& station);

// Atmospheric refraction in degrees to add to an airless (true) elevation in
// degrees, for a station at heightMetres in the standard atmosphere.
// Saemundsson's formula (Sky & Telescope, 1986),
//   R = 1.02 / tan(h + 10.3 / (h + 5.11)) arc-minutes,
// for 1010 hPa and 10 deg C, scaled by (P / 1010) (283 / (273 + T)) with the
// ICAO standard atmosphere's P = 1013.25 (1 - 2.25577e-5 H)^5.25588 hPa and
// T = 15 - 0.0065 H deg C. It agrees with the inverse of Bennett's formula to
// about 0.1 arc-minute from the horizon to the zenith; near the horizon the
// real refraction varies with the weather by several arc-minutes. Zero below
// -1 degree, where a body is not seen through the air at all, and never
// negative near the zenith.
double RefractionDegrees(double trueElevation, double heightMetres);
