#include "ephemeris/Ephemeris.h"
#include "ephemeris/EphemerisSteps.h"

#include <cmath>

double MeanSiderealSeconds(double centuries)
{
    const double t = centuries;
    return 24110.54841 + 8640184.812866 * t + 0.093104 * t * t - 0.0000062 * t * t * t;
}

void ComputeHourAngle(EphemerisState& state)
{
    /* Julian centuries from J2000.0 of the instant (not of 0 h UT). */
    const double t = (state.DayCount + state.TimeOfDay) / DaysPerJulianCentury;

    /* Sidereal time in turns; the 360 hours are fifteen whole turns that the
       truncation drops again. Negative before September 1984. */
    double x = (MeanSiderealSeconds(t) / 3600 + 360) / 24;
    x -= std::trunc(x);

    /* One turn per day of UT; the extra sidereal rate is in the T term. */
    x += state.TimeOfDay;

    double g = x - state.RightAscension / 360;
    // A right ascension no position routine gives could take forever to step
    // back one turn at a time; drop the whole turns at once there.
    if (g < -1e6) {
        g -= std::floor(g);
    }
    while (g < 0) {
        g += 1;
    }
    state.GreenwichHourAngle = 360 * (g - std::trunc(g));
}
