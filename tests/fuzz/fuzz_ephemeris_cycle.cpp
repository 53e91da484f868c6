// Runs one complete update cycle of the ephemeris (the instant, both
// stations, the Moon and the Sun, the spacing and the observer distances) for
// arbitrary instants of the years 1 to 9999 and arbitrary station places.
// Every result must be finite and within its range.
#include "ephemeris/Ephemeris.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

bool InRange(double value, double low, double high)
{
    return std::isfinite(value) && value >= low && value <= high;
}

// The next 32 bits of the input as a fraction in [0, 1]; 0 once it is used up.
double Fraction(const std::uint8_t*& data, std::size_t& size)
{
    std::uint32_t bits = 0;
    const std::size_t n = size < sizeof bits ? size : sizeof bits;
    std::memcpy(&bits, data, n);
    data += n;
    size -= n;
    return bits / 4294967295.0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Day numbers of 1 January 0001 and 31 December 9999.
    constexpr double FirstDay = -693593;
    constexpr double LastDay = 2958465;

    EphemerisState state;
    const double day = std::floor(FirstDay + Fraction(data, size) * (LastDay - FirstDay));
    const double timeOfDay = Fraction(data, size) * (86399.0 / 86400);
    state.Latitude1 = -90 + 180 * Fraction(data, size);
    state.Longitude1 = -180 + 360 * Fraction(data, size);
    state.Latitude2 = -90 + 180 * Fraction(data, size);
    state.Longitude2 = -180 + 360 * Fraction(data, size);

    SetInstant(state, day, timeOfDay);
    Check(std::fabs(InstantDayNumber(state) - (day + timeOfDay)) < 1e-6);
    ComputeStationsAndBodies(state);
    ComputeObserverDistance(state);

    Check(InRange(state.MoonElevation1, -90, 90) && InRange(state.MoonElevation2, -90, 90));
    Check(InRange(state.MoonAzimuth1, 0, 360) && InRange(state.MoonAzimuth2, 0, 360));
    Check(InRange(state.SunElevation1, -90, 90) && InRange(state.SunElevation2, -90, 90));
    Check(InRange(state.SunAzimuth1, 0, 360) && InRange(state.SunAzimuth2, 0, 360));
    Check(InRange(state.Spacing1, 0, 180) && InRange(state.Spacing2, 0, 180));
    Check(InRange(state.MoonDeclination, -90, 90) && InRange(state.SunDeclination, -90, 90));
    Check(InRange(state.MoonGha, 0, 360) && InRange(state.SunGha, 0, 360));
    Check(InRange(state.Distance, 300000, 450000));
    Check(InRange(state.MoonSemiDiameter, 12, 20));
    // A station sees the Moon from no farther than the Earth's centre plus
    // its radius, and no nearer than the centre minus it.
    Check(InRange(state.ObserverDistance1, state.Distance - EarthRadiusKm - 1, state.Distance + EarthRadiusKm + 1));
    Check(InRange(state.ObserverDistance2, state.Distance - EarthRadiusKm - 1, state.Distance + EarthRadiusKm + 1));
    return 0;
}
