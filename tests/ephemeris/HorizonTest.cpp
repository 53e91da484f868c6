/*
 * Checks how a body's declination and Greenwich hour angle become elevation and azimuth at a
 * station. The state-based tests fill an EphemerisState, run ComputeHorizon and read GeoElevation,
 * TopoElevation and Azimuth back from that state; the last two tests call the azimuth and
 * topocentric functions directly with sines and cosines. Longitudes count positive to the west,
 * and azimuths run from north through east. ComputeHorizon takes the hour angle and distance from
 * the state as it finds them, so the Moon test must run the position and hour angle steps first.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "ephemeris/Ephemeris.h"
#include "ephemeris/EphemerisSteps.h"

namespace {

constexpr double Dpr = 180.0 / 3.14159265358979323846;
// Half a unit of the fourth decimal, the last one quoted in the reference angles.
constexpr double Tol4 = 0.5e-4;

// Sets the horizon inputs by hand, so no position or hour angle step has to run. The local hour
// angle is gha minus longitude: gha 0 at longitude -10 (10 degrees east) gives 10, a body already
// past the meridian.
EphemerisState BodyAt(double latitude, double longitude, double declination, double gha, double distance)
{
    EphemerisState s;
    s.WorkLatitude = latitude;
    s.WorkLongitude = longitude;
    s.Declination = declination;
    s.GreenwichHourAngle = gha;
    s.Distance = distance;
    return s;
}

TEST(HorizonTest, ReferenceTable)
{
    struct Case {
        const char* name;
        double latitude, longitude, declination, gha;
        double geoElevation, topoElevation, azimuth; // topo NaN: not quoted
    };
    // EXPECT_NEAR fails when either side is NaN, so a NaN entry has to be skipped by the isnan
    // test below.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"west of the meridian", 50, 0, 0, 30, 33.8258, 33.0288, 217.0045},
        {"east of the meridian", 50, 0, 0, 330, 33.8258, 33.0288, 142.9955},
        {"station 10 degrees east sees the body to the west", 50, -10, 20, 0, 58.9646, 58.4674, 198.4512},
        {"the Sun of J2000.0 from 0, 0", 0, 0, -23.0334, 359.1748, 66.9526, nan, 178.0599},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The Sun's row gets 384400 km like the others. Its topocentric elevation would carry the
        // parallax of that distance, and the table leaves it unquoted.
        EphemerisState s = BodyAt(c.latitude, c.longitude, c.declination, c.gha, 384400);
        ComputeHorizon(s);
        EXPECT_NEAR(s.GeoElevation, c.geoElevation, Tol4);
        if (!std::isnan(c.topoElevation)) {
            EXPECT_NEAR(s.TopoElevation, c.topoElevation, Tol4);
        }
        EXPECT_NEAR(s.Azimuth, c.azimuth, Tol4);
    }
}

TEST(HorizonTest, MoonOfJ2000FromZeroZero)
{
    EphemerisState s;
    // The two parts add up to 0 days, the instant J2000.0. The station stays at the default 0, 0.
    s.DayCount = -0.5;
    s.TimeOfDay = 0.5;
    // The order matters: the hour angle needs the right ascension from ComputeMoon, and the
    // horizon step needs the hour angle as well as the Moon's declination and distance.
    ComputeMoon(s);
    ComputeHourAngle(s);
    ComputeHorizon(s);
    EXPECT_NEAR(s.GeoElevation, 31.3292, Tol4);
    EXPECT_NEAR(s.TopoElevation, 30.5471, Tol4);
    EXPECT_NEAR(s.Azimuth, 257.2555, Tol4);
}

// The topocentric elevation is the direction from the station (R above the
// centre along the zenith) to the Moon (r from the centre at geocentric
// elevation h), worked here with plane vectors.
TEST(HorizonTest, TopocentricElevationIsTheStationsView)
{
    struct Case {
        const char* name;
        double geoElevation;
        double distance;
    };
    const Case cases[] = {
        {"on the geocentric horizon, Moon near", 0, 356500},
        {"on the geocentric horizon, Moon far", 0, 406700},
        {"low", 5, 384400},
        {"below", -12, 384400},
        {"high", 75, 384400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Body on the meridian due south of a station at latitude 0: h = 90 - |delta|.
        EphemerisState s = BodyAt(0, 0, c.geoElevation - 90, 0, c.distance);
        ComputeHorizon(s);
        // Proves the setup before the parallax is judged. For h = -12 the declination passed is
        // -102, outside the usual range, but at latitude 0 on the meridian sin h is
        // cos(declination), which still gives -12.
        ASSERT_NEAR(s.GeoElevation, c.geoElevation, 1e-9);
        const double h = c.geoElevation / Dpr;
        const double horizontal = c.distance * std::cos(h);
        // The station is one Earth radius up the vertical, so only this component shrinks. At h =
        // 0 it is -EarthRadiusKm, and the expected angle becomes -atan(EarthRadiusKm / distance).
        const double vertical = c.distance * std::sin(h) - EarthRadiusKm;
        EXPECT_NEAR(s.TopoElevation, std::atan2(vertical, horizontal) * Dpr, 1e-9);
        if (c.geoElevation == 0) {
            // Minus the parallax, which lies between about 0.9 and 1.0 degrees.
            EXPECT_GT(s.TopoElevation, -1.03);
            EXPECT_LT(s.TopoElevation, -0.89);
        }
    }
}

// Where the formulas divide by zero or leave their domain the routine still
// gives defined, finite values.
TEST(HorizonTest, DegenerateGeometry)
{
    struct Case {
        const char* name;
        double latitude, longitude, declination, gha, distance;
        double geoElevation, topoElevation, azimuth; // NaN: only finiteness and range
        double tolerance;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // On the meridian the expected elevations follow by hand: at latitude 50, declination 60
    // stands 10 degrees beyond the zenith, hence 80 to the north, and half a turn later 50 + 60 -
    // 90 = 20. A distance of 0 puts the body at the Earth's centre, straight below the station,
    // hence -90.
    const Case cases[] = {
        {"north pole: elevation is the declination", 90, 0, 20, 123, 384400, 20, nan, nan, 1e-5},
        {"south pole: elevation is minus the declination", -90, 45, 20, 123, 384400, -20, nan, nan, 1e-5},
        // Rounding leaves the body a hair off the zenith, where any azimuth is
        // as good as another: only its range is checked.
        {"zenith", 20, 10, 20, 10, 384400, 90, 90, nan, 1e-5},
        {"nadir", 20, 10, -20, 190, 384400, -90, -90, nan, 1e-5},
        {"on the meridian due south", 50, 0, 0, 0, 384400, 40, nan, 180, 1e-5},
        {"on the meridian due north, above the pole", 50, 0, 60, 0, 384400, 80, nan, 0, 1e-5},
        {"on the meridian below the pole", 50, 0, 60, 180, 384400, 20, nan, 0, 1e-5},
        {"Moon's distance not yet computed", 50, 0, 0, 30, 0, 33.8258, -90, 217.0045, Tol4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EphemerisState s = BodyAt(c.latitude, c.longitude, c.declination, c.gha, c.distance);
        ComputeHorizon(s);
        EXPECT_TRUE(std::isfinite(s.GeoElevation));
        EXPECT_TRUE(std::isfinite(s.TopoElevation));
        EXPECT_TRUE(std::isfinite(s.Azimuth));
        EXPECT_GE(s.Azimuth, 0.0);
        // 360 itself is allowed, because a body a hair west of north may round to it.
        EXPECT_LE(s.Azimuth, 360.0);
        if (!std::isnan(c.geoElevation)) {
            EXPECT_NEAR(s.GeoElevation, c.geoElevation, c.tolerance);
        }
        if (!std::isnan(c.topoElevation)) {
            EXPECT_NEAR(s.TopoElevation, c.topoElevation, c.tolerance);
        }
        if (!std::isnan(c.azimuth)) {
            // 0 and 360 are the same direction.
            double difference = std::fabs(s.Azimuth - c.azimuth);
            // Takes the shorter way round: 359.999999 against 0 differs by 0.000001, not by almost
            // a full turn.
            difference = std::fmin(difference, 360 - difference);
            EXPECT_NEAR(difference, 0.0, c.tolerance);
        }
    }
}

// Here a positive sinHourAngle means east, the opposite sense to gha minus longitude. The cosine
// of the azimuth alone cannot tell east from west, so this sign picks the half of the circle.
TEST(HorizonTest, AzimuthStepEdges)
{
    struct Case {
        const char* name;
        double sinDeclination, sinLatitude, cosLatitude, sinElevation, cosElevation, sinHourAngle;
        double expected;
    };
    // A zero cosine of latitude or elevation would make the divisor zero, and the result is then
    // defined as 0. Rounding can push the quotient past 1, as in (0.5 + 1e-15) / 0.5, where acos
    // would give NaN, so it has to be limited first.
    const Case cases[] = {
        {"cos latitude exactly 0", 0.3, 1, 0, 0.3, 0.95, 0.5, 0},
        {"cos elevation exactly 0", 0.3, 0.3, 0.95, 1, 0, 0.5, 0},
        {"cosine a hair above 1, east", 0.5 + 1e-15, 0, 1, 0, 0.5, 0.2, 0},
        {"cosine a hair above 1, west", 0.5 + 1e-15, 0, 1, 0, 0.5, -0.2, 360},
        {"cosine a hair below -1, east", -0.5 - 1e-15, 0, 1, 0, 0.5, 0.2, 180},
        {"cosine a hair below -1, west", -0.5 - 1e-15, 0, 1, 0, 0.5, -0.2, 180},
        {"due east", 0, 0, 1, 0, 1, 1, 90},
        {"due west", 0, 0, 1, 0, 1, -1, 270},
        {"sin H exactly 0 stays on the east side", 0, 0, 1, 0, 1, 0, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(AzimuthFromElevation(c.sinDeclination, c.sinLatitude, c.cosLatitude, c.sinElevation,
                                         c.cosElevation, c.sinHourAngle, Dpr),
                    c.expected, 1e-9);
    }
}

TEST(HorizonTest, TopocentricStepAtZenithAndNadir)
{
    // The Earth's radius as a fraction of the distance, which is how the topocentric step takes
    // the parallax.
    const double k = EarthRadiusKm / 384400;
    EXPECT_NEAR(TopocentricElevation(1, 0, k, Dpr), 90, 1e-12);
    EXPECT_NEAR(TopocentricElevation(-1, 0, k, Dpr), -90, 1e-12);
    // On the geocentric horizon the whole parallax shows as a depression of atan(k); in the two
    // cases above the parallax vanishes.
    EXPECT_NEAR(TopocentricElevation(0, 1, k, Dpr), -std::atan(k) * Dpr, 1e-12);
}

} // namespace
