/*
 * Reads a station file whole as bytes, then draws its four numbers one by one through
 * NumberLineReader. The defaults stand in for an absent file, while reading trouble and bad
 * numbers become a WorkError led by the path.
 */
#include "cli/StationFileRead.h"

#include "cli/CliError.h"
#include "common/Errors.h"
#include "common/NumberLine.h"

#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

StationFileValues DefaultStationValues()
{
    return {52.8120, -6.3962, 0, 0};
}

StationFileValues ReadStationFileAt(const std::filesystem::path& path, bool mustExist)
{
    // With an error_code, exists reports trouble by returning false instead of throwing, so a path
    // that cannot be examined takes the same branch.
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        if (mustExist) {
            throw WorkError(path.string() + ": no such station file");
        }
        return DefaultStationValues();
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw WorkError(path.string() + ": cannot be read");
    }
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        throw WorkError(path.string() + ": cannot be read");
    }
    StationFileValues values = DefaultStationValues();
    try {
        NumberLineReader reader(bytes);
        for (double& value : values) {
            value = reader.ReadNumber();
        }
    } catch (const QuelmarError& e) {
        throw WorkError(path.string() + ": " + e.what());
    }
    return values;
}
