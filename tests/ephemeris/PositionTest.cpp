/*
 * Checks the positions of the Moon and the Sun, from the single numerical steps up to ComputeMoon
 * and ComputeSun. Those two read the instant from DayCount and TimeOfDay and write right ascension
 * and declination into the same EphemerisState fields, so the later call replaces the earlier
 * result. The Moon's right ascension comes from direction cosines and lies in [0, 360). The Sun's
 * comes from a first angle within 90 degrees of zero, which a rule based on the month then moves
 * by half a turn where needed, so it may be negative.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "ephemeris/Ephemeris.h"
#include "ephemeris/EphemerisSteps.h"

namespace {

constexpr double Dpr = 180.0 / 3.14159265358979323846;

// Reference numbers are quoted to 4 decimals (5 for the parallax, 2 for the
// distance): half a unit of the last digit is the tolerance.
constexpr double Tol4 = 0.5e-4;

// Only the sum of the two matters as an instant, in days from J2000.0. That epoch is at noon, so a
// DayCount for midnight ends in .5, and -0.5 with 0.5 is the epoch itself.
EphemerisState StateAt(double dayCount, double timeOfDay)
{
    EphemerisState s;
    s.DayCount = dayCount;
    s.TimeOfDay = timeOfDay;
    return s;
}

TEST(EphemerisStateTest, StartsAtZeroWithDegreesPerRadian)
{
    struct Member {
        const char* name;
        // A pointer to member lets one loop visit the fields by name. A field added to
        // EphemerisState is checked only once it is listed in the table.
        double EphemerisState::*field;
    };
    const Member members[] = {
        {"DayCount", &EphemerisState::DayCount},
        {"TimeOfDay", &EphemerisState::TimeOfDay},
        {"Latitude1", &EphemerisState::Latitude1},
        {"Longitude1", &EphemerisState::Longitude1},
        {"Latitude2", &EphemerisState::Latitude2},
        {"Longitude2", &EphemerisState::Longitude2},
        {"WorkLatitude", &EphemerisState::WorkLatitude},
        {"WorkLongitude", &EphemerisState::WorkLongitude},
        {"ClockDate", &EphemerisState::ClockDate},
        {"ClockTime", &EphemerisState::ClockTime},
        {"RightAscension", &EphemerisState::RightAscension},
        {"Declination", &EphemerisState::Declination},
        {"SemiDiameter", &EphemerisState::SemiDiameter},
        {"Distance", &EphemerisState::Distance},
        {"GreenwichHourAngle", &EphemerisState::GreenwichHourAngle},
        {"GeoElevation", &EphemerisState::GeoElevation},
        {"TopoElevation", &EphemerisState::TopoElevation},
        {"Azimuth", &EphemerisState::Azimuth},
        {"MoonGha", &EphemerisState::MoonGha},
        {"MoonDeclination", &EphemerisState::MoonDeclination},
        {"MoonSemiDiameter", &EphemerisState::MoonSemiDiameter},
        {"SunGha", &EphemerisState::SunGha},
        {"SunDeclination", &EphemerisState::SunDeclination},
        {"MoonElevation1", &EphemerisState::MoonElevation1},
        {"MoonAzimuth1", &EphemerisState::MoonAzimuth1},
        {"SunElevation1", &EphemerisState::SunElevation1},
        {"SunAzimuth1", &EphemerisState::SunAzimuth1},
        {"MoonElevation2", &EphemerisState::MoonElevation2},
        {"MoonAzimuth2", &EphemerisState::MoonAzimuth2},
        {"SunElevation2", &EphemerisState::SunElevation2},
        {"SunAzimuth2", &EphemerisState::SunAzimuth2},
        {"Spacing1", &EphemerisState::Spacing1},
        {"Spacing2", &EphemerisState::Spacing2},
        {"ObserverDistance1", &EphemerisState::ObserverDistance1},
        {"ObserverDistance2", &EphemerisState::ObserverDistance2},
    };
    // Default construction alone has to give the zeros; other tests rely on it for the fields they
    // leave unset, such as the station.
    const EphemerisState s;
    for (const Member& m : members) {
        SCOPED_TRACE(m.name);
        EXPECT_EQ(s.*m.field, 0.0);
    }
    // The conversion factor is the exception to the zeros: it must be usable before any routine
    // has run.
    EXPECT_NEAR(s.DegPerRad, 57.2957795131, 1e-10);
}

TEST(MoonTest, SeriesAtJ2000)
{
    // At time 0 whatever is multiplied by time drops out, so this case pins the constant parts of
    // the series. The 2010 instant in the next test brings the rates into play.
    const MoonSeries s = EvaluateMoonSeries(0.0, Dpr);
    EXPECT_NEAR(s.Longitude, 223.2887, Tol4);
    EXPECT_NEAR(s.Latitude, 5.2027, Tol4);
    EXPECT_NEAR(s.Parallax, 0.90806, 0.5e-5);
}

TEST(MoonTest, PositionAtReferenceInstants)
{
    struct Case {
        const char* name;
        double dayCount;
        double timeOfDay;
        double rightAscension;
        double declination;
    };
    // The two rows fall in different quadrants: 222 degrees has both cosines negative, while 169
    // degrees has only l negative, where a plain arctangent of m / l would be half a turn off.
    const Case cases[] = {
        {"J2000.0", -0.5, 0.5, 222.4282, -10.8617},
        {"5 January 2010 13:00, l < 0 < m", 3656.5, 13.0 / 24, 169.4251, -0.3093},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EphemerisState s = StateAt(c.dayCount, c.timeOfDay);
        ComputeMoon(s);
        EXPECT_NEAR(s.RightAscension, c.rightAscension, Tol4);
        EXPECT_NEAR(s.Declination, c.declination, Tol4);
    }
}

TEST(MoonTest, SizeAndDistanceAtJ2000)
{
    EphemerisState s = StateAt(-0.5, 0.5);
    ComputeMoon(s);
    // The semidiameter is in arc minutes, so 14.8467 is about 0.247 degrees; the distance is in
    // kilometres.
    EXPECT_NEAR(s.SemiDiameter, 14.8467, Tol4);
    EXPECT_NEAR(s.Distance, 402459.83, 0.005);
}

TEST(MoonTest, ResultDoesNotDependOnWhatWasThereBefore)
{
    EphemerisState fresh = StateAt(3656.5, 13.0 / 24);
    ComputeMoon(fresh);

    // Fills a state with results for another instant, including the Sun's right ascension and
    // declination, so that anything ComputeMoon wrongly reused would show in the comparison.
    EphemerisState used = StateAt(-1234.5, 0.75);
    ComputeMoon(used);
    ComputeSun(used);
    ComputeHourAngle(used);
    ComputeHorizon(used);
    // Only the instant is replaced; the remaining fields keep their stale values. ComputeMoon then
    // runs twice, which would reveal a result that builds up from call to call.
    used.DayCount = 3656.5;
    used.TimeOfDay = 13.0 / 24;
    ComputeMoon(used);
    ComputeMoon(used);

    EXPECT_NEAR(used.RightAscension, fresh.RightAscension, 1e-12);
    EXPECT_NEAR(used.Declination, fresh.Declination, 1e-12);
    EXPECT_NEAR(used.SemiDiameter, fresh.SemiDiameter, 1e-12);
    EXPECT_NEAR(used.Distance, fresh.Distance, 1e-6);
}

TEST(MoonTest, RightAscensionQuadrants)
{
    struct Case {
        const char* name;
        double l;
        double m;
        double expected;
    };
    // In the last row the angle is a tiny negative number, and adding 360 to it rounds to exactly
    // 360. That must become 0 to keep the result below a full turn. With l and m both 0 there is
    // no direction, and 0 is the defined answer.
    const Case cases[] = {
        {"first quadrant", 0.5, 0.5, 45},
        {"second quadrant (l < 0 < m)", -0.5, 0.5, 135},
        {"third quadrant", -0.5, -0.5, 225},
        {"fourth quadrant (l > 0 > m)", 0.5, -0.5, 315},
        {"on the equinox", 1, 0, 0},
        {"opposite the equinox", -1, 0, 180},
        {"l exactly 0, m > 0", 0, 0.7, 90},
        {"l exactly 0, m < 0", 0, -0.7, 270},
        {"l and m both 0", 0, 0, 0},
        {"a hair below a full turn folds to 0", 1, -1e-300, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double ra = RightAscensionFromCosines(c.l, c.m, Dpr);
        EXPECT_NEAR(ra, c.expected, 1e-9);
        EXPECT_GE(ra, 0.0);
        EXPECT_LT(ra, 360.0);
    }
}

TEST(SunTest, SeriesAtReferenceInstants)
{
    struct Case {
        const char* name;
        double days;
        double meanLongitude;
        double meanAnomaly;
        double eclipticLongitude;
        double tolerance;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The mean longitude is not forced into [0, 360): -79.6 stands for the same direction as
    // 280.4. It is quoted to one decimal, hence the tolerance of 0.05. NaN marks values without a
    // reference.
    const Case cases[] = {
        {"J2000.0", 0.0, 280.46, 357.528, 280.3757, Tol4},
        {"21 June 2024 18:30", 8937.5 + 18.5 / 24, nan, nan, 90.8625, Tol4},
        // Before J2000.0 the truncation leaves a negative mean longitude.
        {"1 January 1990 00:00", -3652.5, -79.6, nan, nan, 0.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SunSeries s = EvaluateSunSeries(c.days, Dpr);
        if (!std::isnan(c.meanLongitude)) {
            EXPECT_NEAR(s.MeanLongitude, c.meanLongitude, c.tolerance);
        }
        if (!std::isnan(c.meanAnomaly)) {
            EXPECT_NEAR(s.MeanAnomaly, c.meanAnomaly, c.tolerance);
        }
        if (!std::isnan(c.eclipticLongitude)) {
            EXPECT_NEAR(s.EclipticLongitude, c.eclipticLongitude, c.tolerance);
        }
    }
}

TEST(SunTest, PositionAtReferenceInstants)
{
    struct Case {
        const char* name;
        double dayCount;
        double timeOfDay;
        double rightAscension;
        double raTolerance;
        double declination; // NaN: not quoted
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A shift subtracts 180 from the first angle. On 21 June 2024 that angle is -89.0599, which
    // becomes -269.0599, the same direction as 90.9401. In October 10.8223 becomes -169.1777. The
    // January values stay as they are.
    const Case cases[] = {
        {"J2000.0, January: no shift", -0.5, 0.5, -78.7142, Tol4, -23.0334},
        {"21 June 2024 18:30, just past the solstice: shift", 8937.5, 18.5 / 24, -269.0599, Tol4, 23.4326},
        {"5 October 2010 03:00, October: shift", 3929.5, 0.125, -169.1777, Tol4, -4.6535},
        {"1 January 1990 00:00, negative n", -3652.5, 0.0, -78.79, 0.005, nan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EphemerisState s = StateAt(c.dayCount, c.timeOfDay);
        ComputeSun(s);
        EXPECT_NEAR(s.RightAscension, c.rightAscension, c.raTolerance);
        if (!std::isnan(c.declination)) {
            EXPECT_NEAR(s.Declination, c.declination, Tol4);
        }
    }
}

// After a Moon step and then a Sun step the state holds the Sun's direction beside the Moon's size
// and distance. A caller can therefore still read the Moon's size, but the topocentric elevation
// from ComputeHorizon would then use the Moon's distance for the Sun.
TEST(SunTest, LeavesTheMoonsSizeAndDistanceAlone)
{
    EphemerisState s = StateAt(-0.5, 0.5);
    ComputeMoon(s);
    const double semiDiameter = s.SemiDiameter;
    const double distance = s.Distance;
    s.DayCount = 3929.5;
    s.TimeOfDay = 0.125;
    ComputeSun(s);
    // Exact equality is right here, since the fields must be left untouched rather than computed
    // again.
    EXPECT_EQ(s.SemiDiameter, semiDiameter);
    EXPECT_EQ(s.Distance, distance);
}

// The month comes from the UT date of the instant, time of day included: a
// time of day of 1 or more (the table printer's) moves into the next date.
TEST(SunTest, MonthIsThatOfTheInstantsDate)
{
    struct Case {
        const char* name;
        double dayCount;
        double timeOfDay;
        bool shifted;
    };
    // Day numbers: 31 May 2024 is 45443 (DayCount 8916.5), 30 June 2024 45473
    // (8946.5), 30 November 2024 45626 (9099.5), 31 December 2024 45657 (9130.5).
    const Case cases[] = {
        {"30 June 23:59, lambda past 90", 8946.5, 1439.0 / 1440, true},
        {"30 June + 1.25 days of time, in July", 8946.5, 1.25, true},
        {"30 November 12:00", 9099.5, 0.5, true},
        {"30 November + 1.5 days of time, 1 December before the solstice", 9099.5, 1.5, true},
        {"31 December 2024, lambda past 270", 9130.5, 0.5, false},
        // A long table run: 31 May plus 40 days is 10 July, far past the solstice.
        {"31 May 2024 + 40 days of time", 8916.5, 40.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The date has to come from the sum: 8946.5 + 1.25 is 8947.75, which is 1 July 06:00. In
        // the 40 day row, taking May from DayCount alone would leave the angle unshifted and fail
        // the check.
        EphemerisState s = StateAt(c.dayCount, c.timeOfDay);
        ComputeSun(s);
        // A shifted right ascension lies in [-270, -90], an unshifted one in [-90, 90].
        EXPECT_EQ(s.RightAscension < -90.0, c.shifted) << s.RightAscension;
    }
}

// The arctangent repeats every half turn, so the month decides which half the Sun is in. The cases
// leave January and May alone, and take 180 from July and November whatever the sign.
TEST(SunTest, MonthRule)
{
    struct Case {
        const char* name;
        double alpha0;
        int month;
        double expected;
    };
    // June and December each contain a solstice, so the sign of alpha0 decides. In June a negative
    // value is past it and moves, -89 - 180 = -269. In December a value of 0 or more is still
    // before it and moves, 89 - 180 = -91.
    const Case cases[] = {
        {"January", -78.0, 1, -78.0},
        {"May", 60.0, 5, 60.0},
        {"June, before the solstice", 89.0, 6, 89.0},
        {"June, after the solstice", -89.0, 6, -269.0},
        {"July", 85.0, 7, -95.0},
        {"November", 40.0, 11, -140.0},
        {"December, before the solstice", 89.0, 12, -91.0},
        {"December, alpha0 exactly 0 counts as before", 0.0, 12, -180.0},
        {"December, after the solstice", -89.0, 12, -89.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(ApplySunMonthRule(c.alpha0, c.month), c.expected, 1e-12);
    }
}

// The first angle is the arctangent of cosObliquity * sinLongitude / cosLongitude. Where the
// divisor is 0 the sign of sinLongitude has to choose between 90 and -90.
TEST(SunTest, FirstRightAscensionWithoutTangent)
{
    struct Case {
        const char* name;
        double cosObliquity;
        double sinLongitude;
        double cosLongitude;
        double expected;
    };
    // The last row shows why the month rule is needed: longitude 135 without obliquity has right
    // ascension 135, but the quotient is -1 and the step returns -45. Taking 180 away gives -225,
    // which is 135 again.
    const Case cases[] = {
        {"cos lambda exactly 0, lambda 90", 0.9175, 1, 0, 90},
        {"cos lambda exactly 0, lambda 270", 0.9175, -1, 0, -90},
        {"ordinary, 45 degrees with no obliquity", 1, std::sqrt(0.5), std::sqrt(0.5), 45},
        {"ordinary, second quadrant gives a negative angle", 1, std::sqrt(0.5), -std::sqrt(0.5), -45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(FirstSunRightAscension(c.cosObliquity, c.sinLongitude, c.cosLongitude, Dpr), c.expected,
                    1e-9);
    }
}

} // namespace
