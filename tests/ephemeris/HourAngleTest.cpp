#include <cmath>

#include <gtest/gtest.h>

#include "ephemeris/Ephemeris.h"
#include "ephemeris/EphemerisSteps.h"

namespace {

constexpr double Tol4 = 0.5e-4;

enum class Body { None, Moon, Sun };

TEST(HourAngleTest, SiderealPolynomialAtJ2000)
{
    EXPECT_NEAR(MeanSiderealSeconds(0.0), 24110.54841, 1e-9);
}

// The right ascension is either given or, for the Moon and the Sun, left in
// the state unrounded by the position routine of the same instant.
TEST(HourAngleTest, ReferenceInstants)
{
    struct Case {
        const char* name;
        double dayCount;
        double timeOfDay;
        Body body;
        double rightAscension;
        double expected;
    };
    const Case cases[] = {
        {"J2000.0, right ascension 0: the mean sidereal time", -0.5, 0.5, Body::None, 0, 280.4606},
        {"1 January 2000 00:00, right ascension 0", -0.5, 0.0, Body::None, 0, 99.9678},
        {"J2000.0, the Sun (negative right ascension)", -0.5, 0.5, Body::Sun, 0, 359.1748},
        {"J2000.0, the Moon", -0.5, 0.5, Body::Moon, 0, 58.0325},
        {"day number 0: negative sidereal turns brought back", -36526.5, 0.0, Body::None, 0, 98.2125},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EphemerisState s;
        s.DayCount = c.dayCount;
        s.TimeOfDay = c.timeOfDay;
        s.RightAscension = c.rightAscension;
        if (c.body == Body::Moon) {
            ComputeMoon(s);
        } else if (c.body == Body::Sun) {
            ComputeSun(s);
        }
        ComputeHourAngle(s);
        EXPECT_NEAR(s.GreenwichHourAngle, c.expected, Tol4);
    }
}

// The hour angle is the sidereal time less the right ascension, one turn
// apart or not; whatever the right ascension, the result lies in [0, 360).
TEST(HourAngleTest, AnyRightAscensionLandsInOneTurn)
{
    struct Case {
        const char* name;
        double rightAscension;
        double tolerance;
    };
    const Case cases[] = {
        {"zero", 0, 1e-9},
        {"the Sun's most negative", -269.9, 1e-9},
        {"just under a turn", 359.999, 1e-9},
        {"several turns", 3 * 360 + 10.5, 1e-9},
        {"several turns negative", -5 * 360 - 10.5, 1e-9},
        {"absurdly large: no endless stepping", 1e12, 1e-3},
    };
    EphemerisState base;
    base.DayCount = 8937.5;
    base.TimeOfDay = 0.3;
    ComputeHourAngle(base);
    const double siderealDegrees = base.GreenwichHourAngle;

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EphemerisState s = base;
        s.RightAscension = c.rightAscension;
        ComputeHourAngle(s);
        EXPECT_GE(s.GreenwichHourAngle, 0.0);
        EXPECT_LT(s.GreenwichHourAngle, 360.0);
        double expected = std::fmod(siderealDegrees - c.rightAscension, 360.0);
        if (expected < 0) {
            expected += 360;
        }
        // Compare on the circle so that 359.9999... and 0 are neighbours.
        double difference = std::fabs(s.GreenwichHourAngle - expected);
        difference = std::fmin(difference, 360 - difference);
        EXPECT_NEAR(difference, 0.0, c.tolerance);
    }
}

// The table printer passes a time of day of 1 or more for the days after its
// start date: the same instant written either way gives the same hour angle.
TEST(HourAngleTest, TimeOfDayBeyondOneDay)
{
    EphemerisState carried;
    carried.DayCount = 3929.5;
    carried.TimeOfDay = 2.125;
    carried.RightAscension = 123.4;
    ComputeHourAngle(carried);

    EphemerisState plain = carried;
    plain.DayCount = 3931.5;
    plain.TimeOfDay = 0.125;
    ComputeHourAngle(plain);

    EXPECT_NEAR(carried.GreenwichHourAngle, plain.GreenwichHourAngle, 1e-8);
}

} // namespace
