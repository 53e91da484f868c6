/*
 * Turns one computed set of path conditions into the text of azel.dat, with station index 0 as the
 * own station, and hands it back as a string without touching the disk.
 */
#include "conditions/core/AzelDat.h"

#include <cmath>
#include <cstdio>

namespace {

std::string Printf(const char* format, auto... values)
{
    char buffer[128];
    const int length = std::snprintf(buffer, sizeof buffer, format, values...);
    return std::string(buffer, static_cast<std::size_t>(length > 0 ? length : 0));
}

} // namespace

std::string FormatAzelDat(const PathConditions& conditions, double sunElevation1, const AzelDatLine& line)
{
    // The remainder keeps the sign of UtcSecond, so an instant before 1970 needs a day added: -1
    // becomes 86399 and is written 23:59:59.
    long long second = line.UtcSecond % 86400;
    if (second < 0) {
        second += 86400;
    }
    const std::string clock = Printf("%02lld:%02lld:%02lld", second / 3600, second / 60 % 60, second % 60);
    const StationConditions& own = conditions.Stations[0];
    const double sunAzimuth = conditions.SkyNow.Stations[0].Sun.Azimuth;

    std::string text;
    text += clock + Printf(",%5.1f,%5.1f,Moon\n", own.Moon.Azimuth, own.Moon.Elevation);
    text += clock + Printf(",%5.1f,%5.1f,Sun\n", sunAzimuth, sunElevation1);
    // The Source line carries no direction of its own; its zeros keep the Doppler line in fourth
    // place.
    text += clock + Printf(",%5.1f,%5.1f,Source\n", 0.0, 0.0);
    // Whole hertz, half away from zero; + 0.0 turns a rounded -0 into 0.
    text += Printf("%5d,%8.1f,%8.2f,%8.1f,%8.2f,Doppler, %c\n", static_cast<int>(line.FrequencyMHz),
                   std::round(conditions.DopplerBetweenHz) + 0.0, conditions.DopplerBetweenRateHzMin,
                   std::round(own.DopplerEchoHz) + 0.0, own.DopplerEchoRateHzMin,
                   line.Transmit == TransmitState::Transmitting ? 'T' : 'R');
    // This line is appended last, so the first four lines are the same with or without it.
    if (line.Extra) {
        text += Printf("%8.1f,%8.1f,%8.1f,%8.1f,%8.1f,Pol\n", conditions.PolOffsetDeg, conditions.MnrDb, own.DgrdDb,
                       own.SpreadEchoHz, conditions.SpreadBetweenHz);
    }
    return text;
}
