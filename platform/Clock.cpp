/*
 * Reads the computer's time through Qt behind one shared, stateless object that is built on first
 * use.
 */
#include "platform/Clock.h"

namespace {

class ComputerClock final : public Clock {
public:
    QDateTime UtcNow() const override { return QDateTime::currentDateTimeUtc(); }
    QDateTime LocalNow() const override { return QDateTime::currentDateTime(); }
};

} // namespace

const Clock& SystemClock()
{
    static const ComputerClock clock;
    return clock;
}
