#pragma once

#include <QDateTime>
#include <optional>

// The clock of the AZ/EL window. It follows the UTC system clock, or, once
// the user has set a date and time by hand, runs on from that instant at the
// same pace (the set instant plus the whole seconds that have passed on the
// system clock since). Instants are whole seconds counted from the day-number
// epoch, 30 December 1899, 0 h UTC.

// One reading: the date as a day number and the time of day in whole seconds.
struct ClockReading {
    double Date; ///< day number of the UTC date (a whole number)
    double Time; ///< UTC time of day, (h * 3600 + m * 60 + s) / 86400, in [0, 1)
};

// Whole seconds since the day-number epoch of a UTC instant; the
// milliseconds are dropped (toward the earlier second, also before 1970).
long long EpochSecondsOf(const QDateTime& utc);

// The reading of an instant in whole seconds since the epoch.
ClockReading ReadingOf(long long epochSeconds);

// The instant of a day number and a time of day given as a fraction of a day
// (rounded to the nearest second).
long long EpochSecondsOf(double dayNumber, double timeOfDay);

class WindowClock {
public:
    // The window's reading when the system clock reads utcNow.
    ClockReading Read(const QDateTime& utcNow) const;

    // From now on the clock runs on from dayNumber + timeOfDay, the instant
    // it shows when the system clock reads utcNow.
    void SetTo(double dayNumber, double timeOfDay, const QDateTime& utcNow);

    // Back to the UTC system clock.
    void FollowUtc();

    bool IsSetByHand() const;

private:
    std::optional<long long> offsetSeconds_; ///< set instant - system instant
};
