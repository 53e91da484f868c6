#pragma once

#include "ephemeris/Sky.h"

#include <vector>

// The spatial polarisation offset and its non-reciprocity (MNR) between the
// own station and any place on Earth, as the path conditions define them,
// and the angle to transmit on so that a partner gets the match heard.
//
// Angles are those of the E-field against a station's own "vertical" (the
// plane through its zenith and the Moon), positive clockwise looking from
// behind the antenna towards the Moon, reduced to (-90, 90]. Both stations
// are taken to use the same linear sense; a partner with the other sense has
// the feed angle 90.
namespace polarisation {

// An angle in degrees reduced to (-90, 90]: a linear polarisation has no
// front and back.
double ReduceAngle(double degrees);

// The angle to transmit on, a_t = reduce(2 offset + 2 a_p - a_r), for the
// receive angle a_r found best, the partner's feed angle a_p and the offset.
// Faraday rotation turns both legs the same way, the spatial offset turns
// them opposite ways; the README's "Polarisation" section derives it.
double BestTransmitAngle(double offsetDeg, double receiveDeg, double partnerDeg = 0);

// The loss of a linear link by the spatial offset alone, -20 log10 |cos
// offset|, dB; capped at 60 dB where the offset is 90.
double SpatialLossDb(double offsetDeg);
// The spatial loss is shown beside MNR from 10 GHz on, where Faraday
// rotation is small.
bool ShowsSpatialLoss(double frequencyMHz);

// The offset and MNR between the own station and one place.
struct PointPolarisation {
    double MoonElevation = 0; ///< geometric elevation of the Moon's centre at the place, degrees
    bool MoonUp = false;      ///< above the horizon at the place and at the own station
    double OffsetDeg = 0;     ///< (-90, 90]; positive: the own station turns clockwise to match the place
    double MnrDb = 0;         ///< as conditions::MnrDb
};

// The Moon at one instant, computed once, seen from the own station and from
// any number of places.
class PolarisationAt {
public:
    // By the chosen model without refraction (the offset is geometric).
    // std::invalid_argument where the model refuses the instant or station.
    PolarisationAt(const ModelOptions& options, const UtcInstant& instant, const Station& own);

    PointPolarisation At(const Station& place) const;

    double OwnMoonElevation() const { return ownElevation_; }
    double OwnParallacticDeg() const { return ownParallactic_; }

private:
    Sky sky_;
    double ownElevation_ = 0;
    double ownParallactic_ = 0;
};

// One cell of the whole-Earth grid: its centre and the figures there.
struct GridCell {
    double Latitude = 0;      ///< degrees, north positive
    double LongitudeWest = 0; ///< degrees, west positive
    PointPolarisation Value;
};

// Whether stepDeg divides 180 and lies within 0.1 to 90 degrees.
bool IsGridStep(double stepDeg);

// The grid's cells, latitude-major: latitude from 90 - step/2 down to
// -90 + step/2, within each the longitude (west) from -180 + step/2 upward
// below 180. The step must divide 180 and lie within 0.1 to 90 degrees
// (std::invalid_argument otherwise).
std::vector<GridCell> EarthGrid(const ModelOptions& options, const UtcInstant& instant, const Station& own,
                                double stepDeg);

} // namespace polarisation
