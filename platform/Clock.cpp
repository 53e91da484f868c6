#include "platform/Clock.h"

namespace {

class SystemClock final : public Clock {
public:
    QDateTime UtcNow() const override { return QDateTime::currentDateTimeUtc(); }
    QDateTime LocalNow() const override { return QDateTime::currentDateTime(); }
};

const SystemClock systemClock;
const Clock* installedClock = nullptr;

} // namespace

const Clock& CurrentClock()
{
    return installedClock != nullptr ? *installedClock : systemClock;
}

const Clock* InstallClock(const Clock* clock)
{
    const Clock* previous = installedClock;
    installedClock = clock;
    return previous;
}
