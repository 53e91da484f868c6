#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/Errors.h"
#include "conditions/core/BeamSky.h"
#include "conditions/core/SkyMap.h"

namespace {

constexpr double Rad = std::numbers::pi / 180;

std::shared_ptr<const SkyMap> Map()
{
    return TheSkyMap();
}

// The cell's value read at a direction, as any reader of the tables would.
double T408At(const SkyMap& map, double ra, double dec)
{
    return map.T408(SkyMap::RowOf(dec), SkyMap::ColumnOf(ra));
}

TEST(SkyMapTest, IsFoundFromTheBuildTreeAndReadsBackAtKnownPlaces)
{
    ASSERT_TRUE(FindSkyMapDirectory().has_value());
    const SkyMap& map = *Map();
    EXPECT_DOUBLE_EQ(T408At(map, 350.85, 58.8), 2385.0); // Cassiopeia A
    EXPECT_DOUBLE_EQ(T408At(map, 266.4, -29.0), 1285.5); // the Galactic centre
    EXPECT_DOUBLE_EQ(map.SpectralIndex(SkyMap::RowOf(-29.0), SkyMap::ColumnOf(266.4)), 2.4);
    double coldest = 1e9;
    double hottest = 0;
    std::vector<double> indices;
    for (int row = 0; row < SkyMap::Rows; ++row) {
        for (int column = 0; column < SkyMap::Columns; ++column) {
            coldest = std::min(coldest, map.T408(row, column));
            hottest = std::max(hottest, map.T408(row, column));
            if (map.SpectralIndex(row, column) > 0) {
                indices.push_back(map.SpectralIndex(row, column));
            }
        }
    }
    EXPECT_DOUBLE_EQ(coldest, 12.2);
    EXPECT_DOUBLE_EQ(hottest, 2385.0);
    std::nth_element(indices.begin(), indices.begin() + static_cast<std::ptrdiff_t>(indices.size() / 2), indices.end());
    EXPECT_DOUBLE_EQ(indices[indices.size() / 2], 2.7);
    // Read once and kept.
    EXPECT_EQ(Map().get(), &map);
}

TEST(SkyMapTest, CellsOfDirectionsWrapAndClamp)
{
    EXPECT_EQ(SkyMap::ColumnOf(0.0), 0);
    EXPECT_EQ(SkyMap::ColumnOf(359.99), 359);
    EXPECT_EQ(SkyMap::ColumnOf(360.0), 0);
    EXPECT_EQ(SkyMap::ColumnOf(-0.5), 359);
    EXPECT_EQ(SkyMap::RowOf(-90.0), 0);
    EXPECT_EQ(SkyMap::RowOf(90.0), 179);
    EXPECT_EQ(SkyMap::RowOf(0.2), 90);
    EXPECT_EQ(SkyMap::RowOf(-0.2), 89);
}

// T(f) = (T408 - 2.725) (408/f)^beta + 2.725, beta 2.55 below 408 MHz, the
// cell's own above, 2.7 where it has none.
TEST(SkyMapTest, ScalesWithFrequencyByTheRightIndex)
{
    const SkyMap& map = *Map();
    const int gcRow = SkyMap::RowOf(-29.0), gcColumn = SkyMap::ColumnOf(266.4);
    // A polar-cap cell without an index.
    int capRow = -1;
    int capColumn = -1;
    for (int row = SkyMap::Rows - 1; row >= 0 && capRow < 0; --row) {
        for (int column = 0; column < SkyMap::Columns; ++column) {
            if (map.SpectralIndex(row, column) == 0) {
                capRow = row;
                capColumn = column;
                break;
            }
        }
    }
    ASSERT_GE(capRow, 0);
    struct Case {
        int row, column;
        double f, beta;
    } const cases[] = {
        {gcRow, gcColumn, 408, 2.4},      {gcRow, gcColumn, 144, 2.55},   {gcRow, gcColumn, 1296, 2.4},
        {gcRow, gcColumn, 10368, 2.4},    {capRow, capColumn, 1296, 2.7}, {capRow, capColumn, 50, 2.55},
        {capRow, capColumn, 407.9, 2.55},
    };
    for (const Case& c : cases) {
        const double t408 = map.T408(c.row, c.column);
        const double expected = (t408 - 2.725) * std::pow(408 / c.f, c.beta) + 2.725;
        EXPECT_NEAR(map.TemperatureAt(c.row, c.column, c.f), expected, 1e-12 * expected) << c.f << " MHz";
    }
    EXPECT_DOUBLE_EQ(map.TemperatureAt(gcRow, gcColumn, 408), map.T408(gcRow, gcColumn));
}

TEST(SkyMapTest, ADamagedTableIsRefusedNamingTheLine)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "quelmar-sky-map-test";
    std::filesystem::create_directories(dir);
    const std::filesystem::path source = *FindSkyMapDirectory();
    std::filesystem::copy_file(source / "spectral_index.csv", dir / "spectral_index.csv",
                               std::filesystem::copy_options::overwrite_existing);
    {
        std::ifstream in(source / "tb408.csv");
        std::ofstream out(dir / "tb408.csv");
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            out << (n == 3 ? line.substr(0, line.rfind(',')) : line) << "\n";
        }
    }
    try {
        LoadSkyMap(dir);
        FAIL() << "a short line was accepted";
    } catch (const InOutError& error) {
        EXPECT_NE(std::string(error.what()).find("line 3"), std::string::npos) << error.what();
    }
    std::filesystem::remove(dir / "tb408.csv");
    EXPECT_THROW(LoadSkyMap(dir), InOutError);
    std::filesystem::remove_all(dir);
}

// The beam average written out the plain way: every cell of the map, the
// angle from unit vectors.
double BruteForceAverage(const SkyMap& map, double f, double theta, double ra, double dec)
{
    auto unit = [](double a, double d) {
        return std::array<double, 3>{std::cos(d * Rad) * std::cos(a * Rad), std::cos(d * Rad) * std::sin(a * Rad),
                                     std::sin(d * Rad)};
    };
    const auto centre = unit(ra, dec);
    double sum = 0;
    double weights = 0;
    for (int row = 0; row < SkyMap::Rows; ++row) {
        for (int column = 0; column < SkyMap::Columns; ++column) {
            const double cellDec = -89.5 + row;
            const auto cell = unit(column + 0.5, cellDec);
            const double dot = centre[0] * cell[0] + centre[1] * cell[1] + centre[2] * cell[2];
            const std::array<double, 3> cross{centre[1] * cell[2] - centre[2] * cell[1],
                                              centre[2] * cell[0] - centre[0] * cell[2],
                                              centre[0] * cell[1] - centre[1] * cell[0]};
            const double rho = std::atan2(std::hypot(cross[0], cross[1], cross[2]), dot) / Rad;
            const bool own = row == SkyMap::RowOf(dec) && column == SkyMap::ColumnOf(ra);
            if (rho > 2 * theta + 1e-9 && !own) {
                continue;
            }
            const double w = std::exp(-4 * std::numbers::ln2 * rho * rho / (theta * theta)) * std::cos(cellDec * Rad);
            sum += w * map.TemperatureAt(row, column, f);
            weights += w;
        }
    }
    return sum / weights;
}

// The prepared cell centres (the sliding weights along the rows) equal the
// sum written out cell by cell; so does the direct average anywhere.
TEST(BeamSkyTest, PreparedCellsEqualTheBruteForceSum)
{
    const auto map = Map();
    struct Case {
        double f, theta;
        int row, column; // a cell centre in the ecliptic band
    } const cases[] = {
        {144, 10, 90, 0},       // on the equator at the equinox
        {144, 30, 113, 90},     // the solstice, 30 deg beam reaching both sides of RA 0 .. 360
        {1296, 3.7, 61, 266},   // Galactic centre, narrow beam
        {432, 17.3, 90, 359},   // wrapping at RA 360
        {10368, 0.3, 111, 100}, // a beam narrower than a cell: the cell alone
        {50, 90, 80, 200},      // the widest beam, across the pole
    };
    for (const Case& c : cases) {
        const BeamSky beam(map, c.f, c.theta);
        const double ra = SkyMap::CentreRightAscension(c.column);
        const double dec = SkyMap::CentreDeclination(c.row);
        ASSERT_LE(std::abs(EclipticLatitudeJ2000(ra, dec)), 7.0) << "the case must be a prepared cell";
        const double expected = BruteForceAverage(*map, c.f, c.theta, ra, dec);
        EXPECT_NEAR(beam.AtCellCentre(c.row, c.column), expected, 1e-9 * expected) << c.theta << " deg";
        EXPECT_NEAR(beam.At(ra, dec), expected, 1e-9 * expected);
        // Anywhere, not only at a centre.
        const double offRa = ra + 0.37, offDec = dec - 0.21;
        const double offExpected = BruteForceAverage(*map, c.f, c.theta, offRa, offDec);
        EXPECT_NEAR(beam.DirectAverage(offRa, offDec), offExpected, 1e-9 * offExpected);
    }
    // The narrowest beam is the cell itself.
    const BeamSky pencil(map, 408, 0.3);
    EXPECT_DOUBLE_EQ(pencil.AtCellCentre(111, 100), map->T408(111, 100));
}

TEST(BeamSkyTest, InterpolatesBetweenTheFourCellCentres)
{
    const auto map = Map();
    const BeamSky beam(map, 144, 5);
    const double a = beam.AtCellCentre(95, 359), b = beam.AtCellCentre(95, 0);
    const double c = beam.AtCellCentre(96, 359), d = beam.AtCellCentre(96, 0);
    // Halfway between four centres across RA 0 / 360.
    EXPECT_NEAR(beam.At(0.0, 6.0), (a + b + c + d) / 4, 1e-9 * a);
    EXPECT_NEAR(beam.At(360.0, 6.0), (a + b + c + d) / 4, 1e-9 * a);
    // A quarter of the way in right ascension on a row of centres.
    EXPECT_NEAR(beam.At(359.75, 5.5), 0.75 * a + 0.25 * b, 1e-9 * a);
    // Outside the prepared band a cell is averaged when asked.
    EXPECT_NEAR(beam.AtCellCentre(170, 10), beam.DirectAverage(10.5, 80.5), 1e-12);
}

// T_min is the coldest average in the +-6.5 deg band; T_cold puts the Moon at
// perigee size in front of it.
TEST(BeamSkyTest, ColdestSkyIsTheMinimumOverTheMoonsBand)
{
    const auto map = Map();
    const double theta = 3;
    const BeamSky beam(map, 432, theta);
    double coldest = 1e9;
    double coldestAnywhere = 1e9;
    for (int row = 55; row < 125; ++row) {
        for (int column = 0; column < SkyMap::Columns; ++column) {
            const double ra = SkyMap::CentreRightAscension(column), dec = SkyMap::CentreDeclination(row);
            const double beta = std::abs(EclipticLatitudeJ2000(ra, dec));
            if (beta <= 6.5) {
                coldest = std::min(coldest, beam.DirectAverage(ra, dec));
            }
            if (beta <= 12) {
                coldestAnywhere = std::min(coldestAnywhere, beam.AtCellCentre(row, column));
            }
        }
    }
    EXPECT_NEAR(beam.MinimumK(), coldest, 1e-9 * coldest);
    EXPECT_LT(coldestAnywhere, coldest) << "the band must matter for this case";
    const double s0 = std::asin(1737.4 / 356400) / Rad;
    EXPECT_NEAR(s0, 0.279310, 1e-6);
    const double fill0 = 1 - std::exp(-4 * std::numbers::ln2 * s0 * s0 / (theta * theta));
    EXPECT_NEAR(beam.ColdK(), (1 - fill0) * coldest + fill0 * 210, 1e-9 * coldest);
}

TEST(BeamSkyTest, MoonFillAtItsLimits)
{
    const double s = 0.25;
    EXPECT_NEAR(MoonFill(s, 1e-4), 1.0, 1e-15);       // a pencil beam sees only the Moon
    EXPECT_NEAR(MoonFill(s, s), 1 - 1.0 / 16, 1e-15); // 1 - exp(-4 ln2) = 15/16
    EXPECT_NEAR(MoonFill(s, 90) / (4 * std::numbers::ln2 * s * s / (90 * 90)), 1.0, 2e-5); // small: 4 ln2 s^2/theta^2
    EXPECT_GT(MoonFill(s, 90), 0.0);
    EXPECT_NEAR(SemiDiameterDeg(356400), 0.279310, 1e-6);
}

TEST(BeamSkyTest, RefusesBeamsAndFrequenciesOutOfRange)
{
    const auto map = Map();
    for (const double theta : {0.0, -1.0, 90.01, std::nan("")}) {
        EXPECT_THROW(BeamSky(map, 144, theta), std::invalid_argument) << theta;
    }
    for (const double f : {0.99, 300001.0}) {
        EXPECT_THROW(BeamSky(map, f, 10), std::invalid_argument) << f;
    }
}

} // namespace
