/*
 * Turns the four station values into number lines and back. Saving formats all four before the
 * file is touched, while loading stores each value as soon as it has parsed.
 */
#include "azel/StationFile.h"

#include "common/NumberLine.h"
#include "platform/DataFile.h"

StationValues DefaultStations()
{
    return {StationHome.Latitude, StationHome.Longitude, 0.0, 0.0};
}

std::string StationFileBytes(const StationValues& values)
{
    std::string bytes;
    for (double value : values) {
        bytes += FormatNumberLine(value);
        bytes += "\r\n";
    }
    return bytes;
}

void ReadStationValues(std::string_view bytes, const StationTargets& targets)
{
    NumberLineReader reader(bytes);
    for (double* target : targets) {
        // Read into a local first: a bad number must leave its target alone.
        const double value = reader.ReadNumber();
        *target = value;
    }
}

bool LoadStationFile(const QString& path, const StationTargets& targets)
{
    const std::optional<std::string> bytes = ReadDataFile(path);
    // Without a file the targets keep what they held, and the caller decides which values stand
    // in.
    if (!bytes) {
        return false;
    }
    ReadStationValues(*bytes, targets);
    return true;
}

void SaveStationFile(const QString& path, const StationValues& values)
{
    WriteDataFile(path, StationFileBytes(values));
}
