#pragma once

#include <numbers>

#include "common/Constants.h"

// Low-precision positions of the Moon and the Sun, and where two stations see
// them. The routines read their inputs from one EphemerisState and leave their
// results in it; a caller fills the time argument and the working station,
// runs the routines in order and copies what it wants into the kept results.
//
// Conventions, binding for every quantity below:
//   angles, right ascension, declination and hour angle are in degrees;
//   latitude north positive, longitude WEST positive (10 deg east is -10);
//   azimuth from north through east; elevation negative below the horizon;
//   semi-diameter in arc-minutes; distances in km; time is UT throughout.
// A routine takes the sine of x degrees as sin(x / DegPerRad) and turns an
// arc function's result back into degrees by multiplying by DegPerRad.

// The Earth's radius wherever it enters (km).
inline constexpr double EarthRadiusKm = 6378.14;

// Day number (days from 30 Dec 1899, 0 h) of J2000.0, 1 Jan 2000 at 12 h UT.
inline constexpr double J2000DayNumber = 36526.5;

// Days of a Julian century, the unit of the series' time argument T.
inline constexpr double DaysPerJulianCentury = 36525;

struct EphemerisState {
    // --- Inputs -------------------------------------------------------------

    double DayCount = 0;      ///< days from J2000.0 (1 Jan 2000, 12 h UT) to 0 h UT of the date: day number - 36526.5
    double TimeOfDay = 0;     ///< UT of the instant as a fraction of a day (06:00 is 0.25); 1 or more is accepted
    double Latitude1 = 0;     ///< station 1 latitude, degrees, north positive
    double Longitude1 = 0;    ///< station 1 longitude, degrees, west positive
    double Latitude2 = 0;     ///< station 2 latitude, degrees, north positive
    double Longitude2 = 0;    ///< station 2 longitude, degrees, west positive
    double WorkLatitude = 0;  ///< latitude of the station being computed, degrees
    double WorkLongitude = 0; ///< longitude of the station being computed, degrees, west positive
    double DegPerRad = DegreesPerRadian; ///< degrees per radian
    double ClockDate = 0;     ///< UTC date of the last clock reading, day number
    double ClockTime = 0;     ///< UTC time of day of the last clock reading, fraction of a day

    // --- Routine results, overwritten by every run that sets them ----------

    double RightAscension = 0;     ///< of the body whose position routine ran last, degrees
    double Declination = 0;        ///< of that body, degrees
    double SemiDiameter = 0;       ///< the Moon's semi-diameter, arc-minutes
    double Distance = 0;           ///< the Moon's distance from the Earth's centre, km (set by ComputeMoon only)
    double GreenwichHourAngle = 0; ///< of the body in RightAscension, degrees westward, [0, 360)
    double GeoElevation = 0;       ///< elevation at the working station seen from the Earth's centre, degrees
    double TopoElevation = 0;      ///< elevation at the working station with the parallax of Distance, degrees
    double Azimuth = 0;            ///< azimuth at the working station, degrees, [0, 360]

    // --- Kept results, written by the callers and by the spacing routines --

    double MoonGha = 0;            ///< the Moon's Greenwich hour angle, degrees
    double MoonDeclination = 0;    ///< the Moon's declination, degrees
    double MoonSemiDiameter = 0;   ///< the Moon's semi-diameter, arc-minutes
    double SunGha = 0;             ///< the Sun's Greenwich hour angle, degrees
    double SunDeclination = 0;     ///< the Sun's declination, degrees
    double MoonElevation1 = 0;     ///< the Moon at station 1, topocentric elevation, degrees
    double MoonAzimuth1 = 0;       ///< the Moon at station 1, azimuth, degrees
    double SunElevation1 = 0;      ///< the Sun at station 1, geocentric elevation, degrees
    double SunAzimuth1 = 0;        ///< the Sun at station 1, azimuth, degrees
    double MoonElevation2 = 0;     ///< the Moon at station 2, topocentric elevation, degrees
    double MoonAzimuth2 = 0;       ///< the Moon at station 2, azimuth, degrees
    double SunElevation2 = 0;      ///< the Sun at station 2, geocentric elevation, degrees
    double SunAzimuth2 = 0;        ///< the Sun at station 2, azimuth, degrees
    double Spacing1 = 0;           ///< Moon-Sun spacing at station 1, degrees
    double Spacing2 = 0;           ///< Moon-Sun spacing at station 2, degrees
    double ObserverDistance1 = 0;  ///< station 1 to the Moon's centre, km
    double ObserverDistance2 = 0;  ///< station 2 to the Moon's centre, km
};

// Sets the time argument for the instant at timeOfDay (fraction of a day) on
// the date dayNumber (a whole day number): DayCount = dayNumber - J2000.0.
void SetInstant(EphemerisState& state, double dayNumber, double timeOfDay);

// The day number of the instant the state's time argument stands for.
double InstantDayNumber(const EphemerisState& state);

// The Moon's geocentric position from the low-precision lunar series.
// Reads DayCount, TimeOfDay, DegPerRad.
// Writes RightAscension (degrees, [0, 360)), Declination (degrees),
//        SemiDiameter (arc-minutes), Distance (km).
void ComputeMoon(EphemerisState& state);

// The Sun's geocentric position from the low-precision solar formulae; the
// quadrant follows the calendar month of the instant's UT date.
// Reads DayCount, TimeOfDay, DegPerRad.
// Writes RightAscension (degrees, between -270 and +90), Declination (degrees).
// Leaves SemiDiameter and Distance as the last ComputeMoon left them.
void ComputeSun(EphemerisState& state);

// Greenwich hour angle of the body whose right ascension is in the state,
// from the mean sidereal time of the instant.
// Reads DayCount, TimeOfDay, RightAscension (degrees, any value).
// Writes GreenwichHourAngle (degrees westward, [0, 360)).
void ComputeHourAngle(EphemerisState& state);

// Elevation and azimuth of the body at the working station.
// Reads WorkLatitude, WorkLongitude, Declination, GreenwichHourAngle (degrees),
//       Distance (km, the Moon's), DegPerRad.
// Writes GeoElevation, TopoElevation (degrees; the topocentric one is
//        meaningful for the Moon only), Azimuth (degrees, [0, 360]).
// Notes: at a pole or with the body at the zenith or nadir the azimuth is
// undefined and is given as 0.
void ComputeHorizon(EphemerisState& state);

// Moon-Sun spacing per station, formed in the plane of elevation and azimuth
// (not the great-circle angle).
// Reads MoonElevation1/2, MoonAzimuth1/2, SunElevation1/2, SunAzimuth1/2.
// Writes Spacing1, Spacing2 (degrees, [0, 180]).
void ComputeSpacing(EphemerisState& state);

// Straight-line distance from each station to the Moon's centre, from the
// triangle station - Earth's centre - Moon with the angle 90 + h' at the
// station (h' the Moon's topocentric elevation).
// Reads MoonElevation1, MoonElevation2 (degrees), Distance (km), DegPerRad.
// Writes ObserverDistance1, ObserverDistance2 (km, never negative).
void ComputeObserverDistance(EphemerisState& state);

// One complete computation for the instant in DayCount/TimeOfDay and the two
// stations, as the live window and the table printer both need it:
// for station 1 then station 2 (copied into WorkLatitude/WorkLongitude), the
// Moon (ComputeMoon, ComputeHourAngle, ComputeHorizon; keeps MoonGha,
// MoonDeclination, MoonSemiDiameter, MoonElevationN = TopoElevation,
// MoonAzimuthN) and then the Sun (ComputeSun, ComputeHourAngle,
// ComputeHorizon; keeps SunGha, SunDeclination, SunElevationN =
// GeoElevation, SunAzimuthN); then ComputeSpacing.
// ComputeObserverDistance is left to the caller that shows it.
// Afterwards the routine results hold the Sun at station 2, except
// SemiDiameter and Distance, which hold the Moon's.
void ComputeStationsAndBodies(EphemerisState& state);
