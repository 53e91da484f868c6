#include "azel/WindowClock.h"

#include <cmath>

namespace {

constexpr long long SecondsPerDay = 86400;
// Day number of 1 January 1970, the system clock's epoch.
constexpr long long UnixEpochDayNumber = 25569;

long long FloorDiv(long long a, long long b)
{
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) {
        --q;
    }
    return q;
}

} // namespace

long long EpochSecondsOf(const QDateTime& utc)
{
    return FloorDiv(utc.toMSecsSinceEpoch(), 1000) + UnixEpochDayNumber * SecondsPerDay;
}

ClockReading ReadingOf(long long epochSeconds)
{
    const long long day = FloorDiv(epochSeconds, SecondsPerDay);
    const long long second = epochSeconds - day * SecondsPerDay;
    return {static_cast<double>(day), static_cast<double>(second) / SecondsPerDay};
}

long long EpochSecondsOf(double dayNumber, double timeOfDay)
{
    return static_cast<long long>(std::floor(dayNumber)) * SecondsPerDay
        + std::llround(timeOfDay * SecondsPerDay);
}

ClockReading WindowClock::Read(const QDateTime& utcNow) const
{
    return ReadingOf(EpochSecondsOf(utcNow) + offsetSeconds_.value_or(0));
}

void WindowClock::SetTo(double dayNumber, double timeOfDay, const QDateTime& utcNow)
{
    offsetSeconds_ = EpochSecondsOf(dayNumber, timeOfDay) - EpochSecondsOf(utcNow);
}

void WindowClock::FollowUtc()
{
    offsetSeconds_.reset();
}

bool WindowClock::IsSetByHand() const
{
    return offsetSeconds_.has_value();
}
