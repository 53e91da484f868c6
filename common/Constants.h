#pragma once

// The numbers every part of the program counts with, kept in one place as
// ERFA keeps its own (the precise model checks that the two agree).

inline constexpr long long SecondsPerDay = 86400;

// The day number (days from 30 December 1899, 0 h) of 1 January 1970, the
// epoch of the system clock and of std::chrono::sys_days.
inline constexpr long long UnixEpochDayNumber = 25569;

// The value of 180 / std::numbers::pi; <numbers> is not included here because
// Qt's moc, which reads the windows' headers, cannot parse it.
inline constexpr double DegreesPerRadian = 180.0 / 3.141592653589793238462643383279502884;

// Exact by the definition of the metre.
inline constexpr double SpeedOfLightKmS = 299792.458;
