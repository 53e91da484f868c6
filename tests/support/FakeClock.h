#pragma once

// A clock a test sets by hand. UTC and local time are held apart, so a test
// can put the local zone anywhere it likes (or nowhere: a clock that only
// sets UTC reads the same instant as local time).

#include <QDateTime>
#include <QTimeZone>

#include "platform/Clock.h"

class FakeClock : public Clock {
public:
    FakeClock() = default;
    FakeClock(const QDateTime& utcNow, const QDateTime& localNow) : utc(utcNow), local(localNow) {}

    QDateTime UtcNow() const override { return utc; }
    QDateTime LocalNow() const override { return local; }

    // Both readings at the same instant, local time being UTC.
    void SetUtc(const QDateTime& now)
    {
        utc = now.toUTC();
        local = utc;
    }
    // Local time in the system zone, UTC derived from it.
    void SetLocal(const QDateTime& now)
    {
        local = now;
        utc = now.toUTC();
    }
    void Advance(qint64 seconds)
    {
        utc = utc.addSecs(seconds);
        local = local.addSecs(seconds);
    }

    QDateTime utc;
    QDateTime local;
};
