#pragma once

#include "conditions/core/BeamSky.h"
#include "ephemeris/Sky.h"

#include <array>
#include <memory>
#include <vector>

// The conditions of an EME path at one instant, for both stations: how hot
// the sky behind the Moon is through each beam, how much worse than the best
// the path is (degradation), the echo's delay, Doppler drift and spread, and
// how far the stations' linear polarisations disagree. The README's "Path
// conditions" section gives the definitions in words.

// What a station brings beside its place.
struct StationSetup {
    double BeamwidthDeg = 10; ///< half-power beamwidth, degrees, (0, 90]
    double ReceiverK = 50;    ///< system noise temperature without the sky, K, >= 0
};

struct ConditionsSetup {
    double FrequencyMHz = 144; ///< MHz, 1 to 300000
    std::array<StationSetup, 2> Stations;
};

struct StationConditions {
    MoonAtStation Moon;            ///< geometric Azimuth and Elevation (refraction added when asked), range, range rate
    double GeometricElevation = 0; ///< the Moon's elevation without refraction, degrees
    double RightAscensionJ2000 = 0;  ///< the Moon's topocentric direction, degrees, [0, 360)
    double DeclinationJ2000 = 0;     ///< degrees
    double EchoDelayS = 0;           ///< 2 r / c, s
    double DopplerEchoHz = 0;        ///< own echo, Hz
    double DopplerEchoRateHzMin = 0; ///< its rate, Hz per minute
    double ParallacticDeg = 0;       ///< positive with the Moon east of the meridian, degrees
    double BeamwidthDeg = 0;         ///< as set up, degrees
    double ReceiverK = 0;            ///< as set up, K
    double SkyK = 0;                 ///< sky behind the Moon through the beam, K
    double MoonFill = 0;             ///< part of the beam the Moon fills, 0..1
    double AntennaK = 0;             ///< (1 - fill) T_sky + fill T_moon, K
    double ColdK = 0;                ///< the coldest antenna temperature at this f and beam, K
    double DgrdDb = 0;               ///< degradation against perigee on the coldest sky, dB (negative when worse)
    double SpreadEchoHz = 0;         ///< own echo's spread, limb to limb, Hz
    double LibrationRateDegMin = 0;  ///< the apparent libration's rate, degrees per minute
};

struct PathConditions {
    Sky SkyNow; ///< ComputeSky at the instant (without refraction)
    std::array<StationConditions, 2> Stations;
    double DopplerBetweenHz = 0;        ///< Hz
    double DopplerBetweenRateHzMin = 0; ///< Hz per minute
    double SpreadBetweenHz = 0;         ///< Hz
    double PolOffsetDeg = 0; ///< (-90, 90]; positive: station 1 turns clockwise (seen from behind) to match 2
    double MnrDb = 0;        ///< non-reciprocity of the offset, dB, capped at 25
    double MoonSunDeg = 0;   ///< geocentric Moon-Sun angle, degrees
};

// What a chart plots at an instant: the figures that need no neighbouring
// instants, so cheaper than PathConditions by two skies.
struct InstantConditions {
    std::array<double, 2> DgrdDb{}; ///< per station, dB, as PathConditions gives them
    double PolOffsetDeg = 0;        ///< (-90, 90]
    double MnrDb = 0;               ///< dB
};

// A setup with both beams prepared. Immutable: one may be shared between
// threads.
struct PreparedSetup {
    ConditionsSetup Setup;
    std::array<std::shared_ptr<const BeamSky>, 2> Beams;
};

// The figures that depend on geometry alone, public so they can be checked
// one by one.
namespace conditions {

// Parallactic angle, degrees: atan2(cos phi sin Az, sin phi cos El - cos phi cos Az sin El).
double ParallacticAngle(double latitude, double azimuth, double elevation);
// (p2 - p1) reduced to (-90, 90], degrees.
double PolarisationOffset(double parallactic1, double parallactic2);
// -20 log10(max(|cos 2 offset|, 10^(-25/20))), dB.
double MnrDb(double offsetDeg);
// -10 log10((T_ant + T_r) / (T_cold + T_r)) - 40 log10(r / 356400 km), dB.
double DegradationDb(double antennaK, double coldK, double receiverK, double distanceKm);
// Spread of an echo, Hz, for a frequency and the libration rates (degrees per minute) summed over
// the two paths: bounceFactor 4 for a station's own echo, 2 between the stations.
double SpreadHz(double frequencyMHz, double bounceFactor, double longitudeRate, double latitudeRate);

// The Moon's optical libration, degrees, from its ecliptic longitude and
// latitude of date (mean equinox) and TT in Julian centuries since J2000.
struct Libration {
    double Longitude = 0; ///< l, degrees
    double Latitude = 0;  ///< b, degrees
};
Libration OpticalLibration(double eclipticLongitude, double eclipticLatitude, double centuriesTt);

} // namespace conditions

// Computes path conditions, keeping the beam-averaged sky of each
// (frequency, beamwidth) it has met so that a second instant scans no map.
// Not for use from several threads at once.
class ConditionsCalculator {
public:
    explicit ConditionsCalculator(std::shared_ptr<const SkyMap> map);

    // The beam-averaged sky for (f, theta), prepared on first use and kept.
    std::shared_ptr<const BeamSky> Beam(double frequencyMHz, double beamwidthDeg);

    // The setup checked and its beams prepared; std::invalid_argument for a
    // setup out of range.
    PreparedSetup Prepare(const ConditionsSetup& setup);

    // Both stations' conditions at instant by the chosen model (its
    // refraction option only adds refraction to the Moon's Elevation shown;
    // everything else is geometric). std::invalid_argument for a setup out
    // of range or an instant or station the model refuses.
    PathConditions Compute(const ModelOptions& options, const UtcInstant& instant,
                           const std::array<Station, 2>& stations, const ConditionsSetup& setup);

private:
    std::shared_ptr<const SkyMap> map_;
    std::vector<std::shared_ptr<const BeamSky>> beams_; ///< the most recently used last
};

// The degradations, polarisation offset and MNR at instant, to the last bit
// as ConditionsCalculator::Compute gives them, from one sky. Safe to call
// from several threads at once. Lets the model's refusals through.
InstantConditions ComputeInstantConditions(const ModelOptions& options, const UtcInstant& instant,
                                           const std::array<Station, 2>& stations, const PreparedSetup& prepared);
// The same from the sky at instant that the caller has already, which must
// be geometric: computed without refraction (range rates do not matter).
InstantConditions ComputeInstantConditions(const ModelOptions& options, const UtcInstant& instant,
                                           const std::array<Station, 2>& stations, const Sky& geometricSky,
                                           const PreparedSetup& prepared);

// The instant moved by seconds, its time of day kept in [0, 1).
UtcInstant ShiftedInstant(const UtcInstant& instant, double seconds);

// The degradation as operators rate it, on the value as shown, rounded to
// 0.1 dB: above -1.5 excellent; -2.5 to -1.5 good; -4.0 up to (not
// including) -2.5 fair; -5.5 up to (not including) -4.0 poor; below -5.5
// very poor.
enum class DegradationRating { Excellent, Good, Fair, Poor, VeryPoor };

// The degradation in tenths of a dB as shown, rounded half away from zero.
long DegradationTenths(double dgrdDb);
DegradationRating RateDegradation(long dgrdTenths);
// "excellent", "good", "fair", "poor", "very poor"
const char* RatingWord(DegradationRating rating);
