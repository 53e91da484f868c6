#pragma once

#include <QDateTime>

// The wall clock, read only through this interface so that tests can step
// time instead of waiting.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime UtcNow() const = 0;   ///< Qt::UTC
    virtual QDateTime LocalNow() const = 0; ///< local time zone
};

// The computer's own clock.
const Clock& SystemClock();

// The clock of the current application context: the system clock unless a
// test installed another.
const Clock& CurrentClock();

// Installs clock in the current application context (not owned; nullptr
// restores the system clock) and returns the previous one.
const Clock* InstallClock(const Clock* clock);
