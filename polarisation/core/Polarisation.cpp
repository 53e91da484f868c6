/*
 * Computes the sky once for an instant and derives polarisation figures for any place from it. The
 * own station's elevation and parallactic angle are fixed at construction, so a place costs only
 * its own Moon direction and angle. The grid walks cell centres through one such object.
 */
#include "polarisation/core/Polarisation.h"

#include "conditions/core/PathConditions.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace polarisation {

namespace {

// The spatial loss where cos offset is 0 (a crossed link), dB.
constexpr double MaxSpatialLossDb = 60;

ModelOptions Geometric(ModelOptions options)
{
    options.Refraction = false;
    options.RangeRates = false;
    return options;
}

} // namespace

double ReduceAngle(double degrees)
{
    // fmod keeps the sign and gives a value within (-180, 180), so one step of 180 is enough: 270
    // leaves 90 and stays, 100 becomes -80, -90 becomes 90.
    double a = std::fmod(degrees, 180.0);
    if (a <= -90) {
        a += 180;
    } else if (a > 90) {
        a -= 180;
    }
    return a;
}

double BestTransmitAngle(double offsetDeg, double receiveDeg, double partnerDeg)
{
    return ReduceAngle(2 * offsetDeg + 2 * partnerDeg - receiveDeg);
}

double SpatialLossDb(double offsetDeg)
{
    const double c = std::abs(std::cos(offsetDeg * std::numbers::pi / 180));
    // A cosine of 0 gives an infinite loss, which min turns into the cap; 45 degrees gives about 3
    // dB.
    return std::min(-20 * std::log10(c), MaxSpatialLossDb);
}

bool ShowsSpatialLoss(double frequencyMHz)
{
    return frequencyMHz >= 10000;
}

// The sky takes two stations, so the own one fills both places and only the first is read.
PolarisationAt::PolarisationAt(const ModelOptions& options, const UtcInstant& instant, const Station& own)
    : sky_(ComputeSky(Geometric(options), instant, {own, own}))
{
    const MoonAtStation& moon = sky_.Stations[0].Moon;
    ownElevation_ = moon.Elevation;
    ownParallactic_ = conditions::ParallacticAngle(own.Latitude, moon.Azimuth, moon.Elevation);
}

PointPolarisation PolarisationAt::At(const Station& place) const
{
    const MoonDirection moon = MoonSeenFrom(sky_, place);
    PointPolarisation p;
    p.MoonElevation = moon.Elevation;
    p.MoonUp = moon.Elevation > 0 && ownElevation_ > 0;
    p.OffsetDeg = conditions::PolarisationOffset(
        ownParallactic_, conditions::ParallacticAngle(place.Latitude, moon.Azimuth, moon.Elevation));
    p.MnrDb = conditions::MnrDb(p.OffsetDeg);
    return p;
}

bool IsGridStep(double stepDeg)
{
    // The tolerance absorbs rounding in steps such as 0.1; a step of 7 gives 25.71 rows and is
    // refused.
    const double rows = 180 / stepDeg;
    return stepDeg >= 0.1 && stepDeg <= 90 && std::abs(rows - std::round(rows)) <= 1e-9;
}

std::vector<GridCell> EarthGrid(const ModelOptions& options, const UtcInstant& instant, const Station& own,
                                double stepDeg)
{
    if (!IsGridStep(stepDeg)) {
        throw std::invalid_argument("the grid step must divide 180 and lie within 0.1 to 90 degrees");
    }
    const long latCount = std::lround(180 / stepDeg);
    const long lonCount = 2 * latCount;
    const PolarisationAt at(options, instant, own);
    std::vector<GridCell> grid;
    grid.reserve(static_cast<std::size_t>(latCount * lonCount));
    for (long i = 0; i < latCount; ++i) {
        // Each centre comes from its index, so rounding does not build up; a step of 90 gives
        // latitudes 45 and -45.
        const double latitude = 90 - stepDeg / 2 - static_cast<double>(i) * stepDeg;
        for (long j = 0; j < lonCount; ++j) {
            const double longitude = -180 + stepDeg / 2 + static_cast<double>(j) * stepDeg;
            grid.push_back({latitude, longitude, at.At(Station{latitude, longitude, 0})});
        }
    }
    return grid;
}

} // namespace polarisation
