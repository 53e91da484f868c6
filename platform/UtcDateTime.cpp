/*
 * Converts between QDateTime and the program's UTC seconds by way of the Unix epoch.
 */
#include "platform/UtcDateTime.h"

#include "common/UtcSeconds.h"

QDateTime DateTimeOfUtcSecond(long long utcSecond)
{
    return QDateTime::fromSecsSinceEpoch(SysSecondsOf(utcSecond).time_since_epoch().count(), Qt::UTC);
}

long long UtcSecondOfDateTime(const QDateTime& time)
{
    const std::chrono::milliseconds sinceEpoch{time.toMSecsSinceEpoch()};
    // Floor takes -1500 ms to -2 s; a plain cast would give -1.
    return UtcSecondOf(std::chrono::sys_seconds{std::chrono::floor<std::chrono::seconds>(sinceEpoch)});
}
