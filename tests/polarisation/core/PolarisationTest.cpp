/*
 * Checks the polarisation between two stations that use the Moon: spatial offset, MNR, the grid
 * over the Earth, the best transmit angle and the spatial loss. Single points are compared with
 * the path calculation and grid cells with single points, so the separate ways to a result must
 * agree. Both ephemeris models are used where the results are compared across calculations. Angles
 * describe lines, not directions, so they are equal modulo 180 degrees. Longitudes count positive
 * to the west.
 */
#include "polarisation/core/Polarisation.h"

#include "conditions/core/PathConditions.h"
#include "conditions/core/SkyMap.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <stdexcept>

namespace {

using namespace polarisation;

// Whether two polarisation angles are the same line (equal modulo 180).
double LineDifference(double a, double b)
{
    // ReduceAngle folds into the range above -90 up to 90, so the result lies between 0 and 90.
    // For 89 and -89 the plain difference is 178, which folds to -2 and gives 2.
    return std::abs(ReduceAngle(a - b));
}

// The other options keep their defaults, so two calculations differ in nothing but what the test
// varies.
ModelOptions OptionsOf(EphemerisModel model)
{
    ModelOptions options;
    options.Model = model;
    return options;
}

struct PairCase {
    Station Own;
    Station Other;
    UtcInstant Instant;
};

// The pairs mix both hemispheres and both signs of longitude, so a wrong sign in latitude or
// longitude shows in at least one of them.
const PairCase Pairs[] = {
    {{52.8, -6.4, 0}, {40.7, 74.6, 0}, {46000, 0.10}},    // Europe - North America
    {{52.8, -6.4, 0}, {-33.9, -151.2, 0}, {46000, 0.35}}, // Europe - Australia
    {{35.7, -139.7, 0}, {-23.5, 46.6, 0}, {46123, 0.80}}, // Japan - Brazil
    {{60.2, -24.9, 0}, {19.4, 99.1, 0}, {46200, 0.55}},   // Finland - Mexico
    {{-34.6, 58.4, 0}, {64.1, 21.9, 0}, {46310, 0.20}},   // Argentina - Iceland
};

TEST(PolarisationPoint, OffsetAndMnrEqualThePathConditions)
{
    ConditionsCalculator calculator(TheSkyMap());
    for (const EphemerisModel model : {EphemerisModel::Series, EphemerisModel::Precise}) {
        for (const PairCase& c : Pairs) {
            const PathConditions path = calculator.Compute(OptionsOf(model), c.Instant, {c.Own, c.Other}, {});
            // The object is fixed to the own station and the instant; At() then takes the other
            // station.
            const PointPolarisation p = PolarisationAt(OptionsOf(model), c.Instant, c.Own).At(c.Other);
            EXPECT_NEAR(p.OffsetDeg, path.PolOffsetDeg, 1e-9) << c.Own.Latitude << " " << c.Other.Latitude;
            EXPECT_NEAR(p.MnrDb, path.MnrDb, 1e-9);
            EXPECT_NEAR(p.MoonElevation, path.Stations[1].GeometricElevation, 1e-9);
            // Up means above the horizon at both ends. Stations[0] is the own station and
            // Stations[1] the other, whose elevation the point reports.
            EXPECT_EQ(p.MoonUp, path.Stations[0].GeometricElevation > 0 && path.Stations[1].GeometricElevation > 0);
        }
    }
}

TEST(PolarisationPoint, SwappingTheStationsTurnsTheSignOfTheOffset)
{
    for (const PairCase& c : Pairs) {
        const double there = PolarisationAt({}, c.Instant, c.Own).At(c.Other).OffsetDeg;
        const double back = PolarisationAt({}, c.Instant, c.Other).At(c.Own).OffsetDeg;
        // A plain comparison would fail at the end of the range: if both offsets were 90, there
        // and -back would differ by 180 although they are the same line.
        EXPECT_NEAR(LineDifference(there, -back), 0, 1e-9);
    }
}

TEST(PolarisationPoint, AStationWithItselfHasNoOffsetAndNoMnr)
{
    for (const EphemerisModel model : {EphemerisModel::Series, EphemerisModel::Precise}) {
        for (const PairCase& c : Pairs) {
            const PointPolarisation p = PolarisationAt(OptionsOf(model), c.Instant, c.Own).At(c.Own);
            EXPECT_NEAR(p.OffsetDeg, 0, 1e-9);
            EXPECT_NEAR(p.MnrDb, 0, 1e-9);
        }
    }
}

TEST(PolarisationPoint, AntipodesNeverSeeTheMoonTogether)
{
    for (const PairCase& c : Pairs) {
        // The longitude moves by 180 toward zero and so stays in range: -6.4 becomes 173.6 and
        // 58.4 becomes -121.6.
        const Station antipode{-c.Own.Latitude, c.Own.Longitude > 0 ? c.Own.Longitude - 180 : c.Own.Longitude + 180, 0};
        const PolarisationAt at({}, c.Instant, c.Own);
        const PointPolarisation p = at.At(antipode);
        // The Moon is up at one end only (the Moon's parallax is under a degree).
        EXPECT_NEAR(p.MoonElevation, -at.OwnMoonElevation(), 2.0);
        EXPECT_FALSE(p.MoonUp);
    }
}

TEST(PolarisationGrid, CellsAreCentresLatitudeMajor)
{
    const std::vector<GridCell> grid = EarthGrid({}, {46000, 0.1}, {52.8, -6.4, 0}, 30);
    // A step of 30 gives 180 / 30 = 6 rows of latitude and 360 / 30 = 12 columns of longitude.
    ASSERT_EQ(grid.size(), 6u * 12u);
    // Cells are named by their centres, half a step inside the edge: 90 - 15 = 75 and -180 + 15 =
    // -165. Longitude moves on first, so cell 1 is at -135 and cell 12 begins the next row at
    // latitude 45.
    EXPECT_DOUBLE_EQ(grid.front().Latitude, 75);
    EXPECT_DOUBLE_EQ(grid.front().LongitudeWest, -165);
    EXPECT_DOUBLE_EQ(grid[1].Latitude, 75);
    EXPECT_DOUBLE_EQ(grid[1].LongitudeWest, -135);
    EXPECT_DOUBLE_EQ(grid[12].Latitude, 45);
    EXPECT_DOUBLE_EQ(grid[12].LongitudeWest, -165);
    EXPECT_DOUBLE_EQ(grid.back().Latitude, -75);
    EXPECT_DOUBLE_EQ(grid.back().LongitudeWest, 165);
}

TEST(PolarisationGrid, RefusesAStepThatDoesNotTileTheEarth)
{
    // Neither 7 nor 100 divides 180 evenly. 0.05 would, and is refused all the same, so there is a
    // lower limit too. NaN fails every comparison, so a check such as step <= 0 alone would let it
    // through.
    for (const double step : {0.0, -2.0, 0.05, 7.0, 100.0, std::nan("")}) {
        EXPECT_THROW(EarthGrid({}, {46000, 0.1}, {52.8, -6.4, 0}, step), std::invalid_argument) << step;
    }
}

TEST(PolarisationGrid, MarksWhereTheMoonIsDownAndMatchesSinglePoints)
{
    const Station own{52.8, -6.4, 0};
    for (const EphemerisModel model : {EphemerisModel::Series, EphemerisModel::Precise}) {
        const UtcInstant instant{46000, 0.1};
        const PolarisationAt at(OptionsOf(model), instant, own);
        // With the Moon up at the own station, MoonUp depends on the cell's elevation alone, which
        // the loop below relies on.
        ASSERT_GT(at.OwnMoonElevation(), 0);
        const std::vector<GridCell> grid = EarthGrid(OptionsOf(model), instant, own, 2);
        ASSERT_EQ(grid.size(), 90u * 180u);
        std::size_t up = 0;
        for (const GridCell& cell : grid) {
            const Station place{cell.Latitude, cell.LongitudeWest, 0};
            EXPECT_EQ(cell.Value.MoonUp, cell.Value.MoonElevation > 0);
            // Each cell against the sky computed for that place alone.
            const Sky alone = ComputeSky(OptionsOf(model), instant, {own, place});
            EXPECT_NEAR(cell.Value.MoonElevation, alone.Stations[1].Moon.Elevation, 1e-9);
            up += cell.Value.MoonUp ? 1 : 0;
        }
        // About half the Earth sees the Moon.
        EXPECT_GT(up, grid.size() * 45 / 100);
        // The horizon splits the cells, not the area: of 90 x 180 = 16200 cells between 7290 and
        // 8910 must have the Moon up.
        EXPECT_LT(up, grid.size() * 55 / 100);
        // Row 20 has the centre 89 - 20 * 2 = 49 and column 86 the centre -179 + 86 * 2 = -7.
        const GridCell& cell = grid[20 * 180 + 86]; // 49 N, 7 W of Greenwich
        const PointPolarisation single = at.At({cell.Latitude, cell.LongitudeWest, 0});
        EXPECT_EQ(cell.Value.MoonUp, single.MoonUp);
        EXPECT_DOUBLE_EQ(cell.Value.OffsetDeg, single.OffsetDeg);
        EXPECT_DOUBLE_EQ(cell.Value.MnrDb, single.MnrDb);
    }
}

TEST(PolarisationGrid, NothingIsUpWhereTheMoonIsDownAtHome)
{
    const Station own{52.8, -6.4, 0};
    const UtcInstant instant{46000, 0.6};
    // The test means something only if the Moon is down at the own station. Other places see it at
    // that instant, yet their cells must not count as up, since both ends are needed.
    ASSERT_LT(PolarisationAt({}, instant, own).OwnMoonElevation(), 0);
    for (const GridCell& cell : EarthGrid({}, instant, own, 10)) {
        EXPECT_FALSE(cell.Value.MoonUp);
    }
}

TEST(BestTransmitAngle, Table)
{
    struct Case {
        double Offset, Receive, Partner, Transmit;
    };
    // The values follow 2 * offset - receive + 2 * partner, folded into the range above -90 up to
    // 90. For 60, -80 and 0 that is 120 + 80 = 200, which folds to 20; for 89, 1 and 0 it is 177,
    // which folds to -3.
    const Case cases[] = {
        {0, 0, 0, 0},      {0, 30, 0, -30}, {20, 40, 0, 0},   {45, 0, 0, 90},    {45, 90, 0, 0},
        {-30, 10, 0, -70}, {10, 0, 90, 20}, {60, -80, 0, 20}, {-80, 70, 0, -50}, {89, 1, 0, -3},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(BestTransmitAngle(c.Offset, c.Receive, c.Partner), c.Transmit, 1e-12)
            << c.Offset << " " << c.Receive << " " << c.Partner;
    }
}

// Both legs simulated: from the partner to us the wave turns by the spatial
// offset and by Faraday rotation; back to the partner Faraday turns it the
// same way while the spatial offset turns it the other way. The angle we
// hear best (the receive angle) and the transmit angle must give the partner
// the same match as ours.
TEST(BestTransmitAngle, RoundTripGivesThePartnerTheSameMatch)
{
    // The rotation is not bounded by half a turn, so values such as 300 and -61 are included; they
    // must fold away.
    for (const double faraday : {0.0, 17.0, 45.0, 90.0, 133.0, -61.0, 300.0}) {
        for (const double offset : {0.0, 12.5, 45.0, -38.0, 77.0, 90.0}) {
            for (const double partner : {0.0, 90.0, 25.0}) {
                // For a rotation of 17, an offset of 12.5 and a partner at 0 we receive at 29.5.
                // The transmit angle is then 25 - 29.5 = -4.5, and it arrives at -4.5 - 12.5 + 17
                // = 0, the partner's own angle.
                const double receive = ReduceAngle(partner + offset + faraday);
                const double transmit = BestTransmitAngle(offset, receive, partner);
                const double arriving = transmit - offset + faraday;
                EXPECT_NEAR(LineDifference(arriving, partner), 0, 1e-9) << faraday << " " << offset << " " << partner;
            }
        }
    }
}

TEST(SpatialLoss, MinusTwentyLogCosOffsetFromTenGigahertz)
{
    EXPECT_NEAR(SpatialLossDb(0), 0, 1e-12);
    // cos 60 is 0.5, so the loss is 20 * log10(2), about 6.02 dB. At 45 degrees it is half that,
    // whatever the sign of the offset.
    EXPECT_NEAR(SpatialLossDb(60), 20 * std::log10(2.0), 1e-9);
    EXPECT_NEAR(SpatialLossDb(-45), 10 * std::log10(2.0), 1e-9);
    // At 90 degrees the cosine is zero and the formula has no finite value; the loss is limited to
    // 60 dB.
    EXPECT_DOUBLE_EQ(SpatialLossDb(90), 60);
    // The frequency is in MHz; the display of the loss starts somewhere above 5760 and at the
    // latest at 10368.
    EXPECT_FALSE(ShowsSpatialLoss(5760));
    EXPECT_TRUE(ShowsSpatialLoss(10368));
    EXPECT_TRUE(ShowsSpatialLoss(24048));
}

TEST(ReduceAngle, IntoMinusNinetyToNinety)
{
    // The lower end is open: -90 and 270 both fold to 90, so a line has one value. -405 needs more
    // than one half turn to come to -45.
    const std::array<std::array<double, 2>, 7> cases{
        {{90, 90}, {-90, 90}, {270, 90}, {91, -89}, {-91, 89}, {180, 0}, {-405, -45}}};
    for (const auto& [in, out] : cases) {
        EXPECT_DOUBLE_EQ(ReduceAngle(in), out) << in;
    }
}

} // namespace
