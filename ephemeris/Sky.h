#pragma once

#include <array>

#include "common/Constants.h"

// Where the Moon and the Sun stand for the two stations at one instant, by
// either ephemeris model, as plain values. This is the entry point for every
// feature that needs positions without a window: the command line, the
// rotator tracker and the planner. The live window and the printed table keep
// running the classic routines on their EphemerisState; the classic model
// here runs exactly those routines, so its figures equal theirs bit for bit.
//
// Conventions as in Ephemeris.h: degrees, latitude north positive, longitude
// WEST positive, azimuth from north through east, distances in km.

// A station: where it is on the Earth.
struct Station {
    double Latitude = 0;  ///< degrees, north positive
    double Longitude = 0; ///< degrees, WEST positive (10 deg east is -10)
    double Height = 0;    ///< metres above the WGS84 ellipsoid; the classic series ignores it
};

// A UTC instant in the program's day numbers.
struct UtcInstant {
    double DayNumber = 0; ///< whole day number of the UTC date (days from 30 Dec 1899)
    double TimeOfDay = 0; ///< UTC time of day, fraction of a day, [0, 1)
};

enum class EphemerisModel {
    Series,  ///< the classic low-precision series of the window and the printed table
    Precise, ///< ERFA: IAU 2000B precession-nutation, the Moon from ELP 2000-82, WGS84 observer (PreciseModel.h)
};

struct ModelOptions {
    EphemerisModel Model = EphemerisModel::Series;
    double Dut1Seconds = 0;  ///< UT1 - UTC, seconds, within +-0.9; the classic series ignores it
    bool Refraction = false; ///< add standard-atmosphere refraction to elevations (precise model only)
    // Whether the Moon's range rates are wanted. The classic series computes
    // them only then (and leaves them 0 otherwise); the precise model has them
    // from its velocities at no cost and always gives them.
    bool RangeRates = false;
};

struct MoonAtStation {
    double Azimuth = 0;      ///< degrees, [0, 360)
    double Elevation = 0;    ///< topocentric, degrees
    double DistanceKm = 0;   ///< station to the Moon's centre, km
    double RangeRateKmS = 0; ///< d(DistanceKm)/dt, km/s, positive while the Moon recedes
};

struct SunAtStation {
    double Azimuth = 0;   ///< degrees, [0, 360)
    double Elevation = 0; ///< degrees
};

struct StationSky {
    MoonAtStation Moon;
    SunAtStation Sun;
    double Spacing = 0;    ///< Moon-Sun spacing by the program's rule (plane of azimuth and elevation), degrees
    double Separation = 0; ///< true angular Moon-Sun separation seen from the station, degrees, [0, 180]
};

struct Sky {
    EphemerisModel Model = EphemerisModel::Series;
    double MoonGha = 0;              ///< the Moon's Greenwich hour angle, degrees westward, [0, 360)
    double MoonDeclination = 0;      ///< degrees
    double MoonSemiDiameter = 0;     ///< arc-minutes, seen from the Earth's centre
    double MoonDistanceKm = 0;       ///< the Earth's centre to the Moon's centre, km
    double SunGha = 0;               ///< the Sun's Greenwich hour angle, degrees westward
    double SunDeclination = 0;       ///< degrees
    std::array<StationSky, 2> Stations;
};

// The sky at instant for the two stations by the chosen model.
// The classic series: the window's cycle (ComputeStationsAndBodies and
// ComputeObserverDistance); the kept results are taken as the window shows
// them; range rates, when asked for, from SeriesRangeRates. The precise model (PreciseModel.h) takes the stations' heights, DUT1
// and refraction into account, gives range rates from the velocities, and
// raises std::invalid_argument, naming the allowed range, for an instant
// outside the years 1800 to 2200, a DUT1 outside +-0.9 s, a height outside
// -500 to 9000 m or a latitude outside +-90 degrees.
Sky ComputeSky(const ModelOptions& options, const UtcInstant& instant, const std::array<Station, 2>& stations);

// The Moon's geometric Azimuth and Elevation (no refraction) from any
// station, given the geocentric Moon of a sky (its Greenwich hour angle,
// declination and distance), by the horizon routine of the sky's model: the
// classic ComputeHorizon on its sphere, or the precise model's WGS84 horizon
// at the station's height. A grid of places thus costs one ephemeris.
struct MoonDirection {
    double Azimuth = 0;   ///< degrees, [0, 360)
    double Elevation = 0; ///< topocentric, degrees
};
MoonDirection MoonSeenFrom(const Sky& sky, const Station& station);

// The Moon's range rate at each station by the classic series, km/s: the
// time derivative of the observer distance of the window's cycle, from the
// series differentiated term by term (no second cycle).
std::array<double, 2> SeriesRangeRates(const UtcInstant& instant, const std::array<Station, 2>& stations);

// SeriesRangeRates for two stations that stay the same over many instants (a
// table's rows): what depends on the stations alone is computed once.
class SeriesRangeRateFinder {
public:
    explicit SeriesRangeRateFinder(const std::array<Station, 2>& stations);
    std::array<double, 2> At(const UtcInstant& instant) const;

private:
    struct Place {
        double SinLatitude, CosLatitude;   ///< of the station's latitude
        double SinLongitude, CosLongitude; ///< of its longitude, west positive
    };
    std::array<Place, 2> places_{};
};

struct EphemerisState;

// The kept results of the classic cycle on state (ComputeStationsAndBodies and
// ComputeObserverDistance have run) as a Sky, with each station's
// separation; range rates 0, since one cycle has none.
Sky SkyOfClassicCycle(const EphemerisState& state);

// The two stations of an ephemeris state (heights 0).
std::array<Station, 2> StationsOf(const EphemerisState& state);

// A station's own echo: the shift of its signal returned by the Moon,
// -2 f rdot / c, in Hz for a frequency in MHz and a range rate in km/s.
double DopplerEchoHz(double frequencyMHz, double rangeRateKmS);

// The shift of one station's signal heard at the other (either way round),
// -f (rdot1 + rdot2) / c, in Hz.
double DopplerBetweenHz(double frequencyMHz, double rangeRate1KmS, double rangeRate2KmS);

// Great-circle angle between two directions given as azimuth and elevation,
// degrees, [0, 180].
double AngularSeparation(double azimuth1, double elevation1, double azimuth2, double elevation2);
