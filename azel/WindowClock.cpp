/*
 * Keeps the clock as an optional whole-second offset from the system's UTC time: setting stores
 * the difference, reading adds it, and following UTC clears it.
 */
#include "azel/WindowClock.h"

#include "common/UtcSeconds.h"
#include "platform/UtcDateTime.h"

long long EpochSecondsOf(const QDateTime& utc)
{
    return UtcSecondOfDateTime(utc);
}

ClockReading ReadingOf(long long epochSeconds)
{
    const DayAndFraction reading = DayAndFractionOf(epochSeconds);
    return {reading.DayNumber, reading.Fraction};
}

long long EpochSecondsOf(double dayNumber, double timeOfDay)
{
    return UtcSecondOf(dayNumber, timeOfDay);
}

ClockReading WindowClock::Read(const QDateTime& utcNow) const
{
    return ReadingOf(EpochSecondsOf(utcNow) + offsetSeconds_.value_or(0));
}

void WindowClock::SetTo(double dayNumber, double timeOfDay, const QDateTime& utcNow)
{
    // Set to second 1000 while the system is at 400, the offset is 600; a reading at 405 gives
    // 1005.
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
