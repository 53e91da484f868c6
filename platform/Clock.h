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

// The clock of the program's context is AppContext::clock (CurrentClock()
// in AppContext.h).
