#pragma once

#include <QDateTime>

// Qt's date-times and the program's UTC seconds (whole seconds from the
// day-number epoch, common/UtcSeconds.h).

// The instant as a QDateTime in UTC.
QDateTime DateTimeOfUtcSecond(long long utcSecond);

// The UTC second of a date-time in any zone; the milliseconds are dropped
// toward the earlier second, also before 1970.
long long UtcSecondOfDateTime(const QDateTime& time);
