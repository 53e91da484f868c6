#pragma once

// The single steps of the ephemeris routines, as pure functions of their
// inputs. The routines of Ephemeris.h are built from them; they are public so
// that the intermediate quantities and the degenerate cases (an exact zero
// divisor, a station at a pole) can be checked directly. Angles in degrees,
// distances in km, as in Ephemeris.h.

// The Moon's ecliptic coordinates and horizontal parallax (all degrees).
// Longitude is not reduced to one turn.
struct MoonSeries {
    double Longitude; ///< lambda, degrees
    double Latitude;  ///< beta, degrees
    double Parallax;  ///< pi, degrees
};

// The lunar series at T Julian centuries from J2000.0.
MoonSeries EvaluateMoonSeries(double centuries, double degPerRad);

// Right ascension in [0, 360) degrees of the direction with equatorial cosines
// l (towards the equinox) and m (90 degrees east of it). l = 0 gives 90 for
// m > 0 and 270 for m < 0 (0 when m is 0 too).
double RightAscensionFromCosines(double l, double m, double degPerRad);

// The Sun's mean longitude L and mean anomaly g (degrees, reduced by the
// integer part toward zero, so negative for instants long before J2000.0),
// ecliptic longitude lambda and obliquity epsilon (degrees), n days from J2000.0.
struct SunSeries {
    double MeanLongitude;
    double MeanAnomaly;
    double EclipticLongitude;
    double Obliquity;
};

SunSeries EvaluateSunSeries(double days, double degPerRad);

// alpha0 = arctan(cos(epsilon) tan(lambda)) in degrees, in [-90, +90], from
// cos(epsilon), sin(lambda) and cos(lambda). cos(lambda) = 0 gives +90 or -90
// by the sign of cos(epsilon) sin(lambda).
double FirstSunRightAscension(double cosObliquity, double sinLongitude, double cosLongitude,
                              double degPerRad);

// The Sun's right ascension in the quadrant of its longitude from alpha0 and
// the calendar month (1 to 12) of the instant's UT date: shifted by -180
// degrees from July to November, in June when alpha0 < 0, in December when
// alpha0 >= 0. Result between -270 and +90 degrees.
double ApplySunMonthRule(double firstRightAscension, int month);

// The 1982 IAU polynomial of Greenwich mean sidereal time (its 0 h UT form),
// seconds, evaluated at T Julian centuries from J2000.0 of the instant itself.
double MeanSiderealSeconds(double centuries);

// Elevation seen from a station on the sphere of radius EarthRadiusKm, in
// degrees, from the geocentric sin h and cos h and the parallax sine k =
// EarthRadiusKm / distance. cos h = 0 gives +90 or -90.
double TopocentricElevation(double sinElevation, double cosElevation, double parallaxSine,
                            double degPerRad);

// Azimuth in degrees from north through east, [0, 360], of a body at
// declination delta and geocentric elevation h seen from latitude phi, with
// sin H of H = longitude - Greenwich hour angle deciding the west side
// (sin H < 0). The cosine of the azimuth is held to [-1, 1]; where the
// azimuth is undefined (station at a pole, body at the zenith or nadir:
// cos phi cos h within 1e-12 of 0) the result is 0.
double AzimuthFromElevation(double sinDeclination, double sinLatitude, double cosLatitude,
                            double sinElevation, double cosElevation, double sinHourAngle,
                            double degPerRad);

// Spacing in degrees of two bodies at (elevation, azimuth) in the plane of
// elevation and azimuth: the azimuth difference is folded only when it
// exceeds +180, the total folded as an angle into [0, 180].
double MoonSunSpacing(double moonElevation, double moonAzimuth, double sunElevation,
                      double sunAzimuth);

// Straight-line distance in km from a station on the sphere of radius
// EarthRadiusKm to a body at geocentric distance r km seen at topocentric
// elevation h' degrees: the triangle with the angle 90 + h' at the station.
// Never negative; r below the Earth's radius gives the nearest real value.
double StationToBodyDistance(double topoElevation, double distance, double degPerRad);
