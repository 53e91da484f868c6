#include "azel/core/StationFile.h"

#include <optional>
#include <string>

#include "common/NumberLine.h"
#include "common/TextFile.h"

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

bool LoadStationFile(const std::string& path, const StationTargets& targets)
{
    const std::optional<std::string> bytes = ReadTextFile(path);
    if (!bytes) {
        return false;
    }
    ReadStationValues(*bytes, targets);
    return true;
}

void SaveStationFile(const std::string& path, const StationValues& values)
{
    WriteTextFile(path, StationFileBytes(values));
}
