#include "platform/Clock.h"

#include <utility>

#include "platform/AppContext.h"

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

const Clock& CurrentClock()
{
    return App().CurrentClock();
}

const Clock* InstallClock(const Clock* clock)
{
    return std::exchange(App().clock, clock);
}
