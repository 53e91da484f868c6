#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

// The data files of the working directory under Qt's file names; the rules
// are those of common/TextFile.h.

// The bytes of a data file. std::nullopt when the file does not exist;
// InOutError naming the file and the cause when the name is taken by
// something other than a regular file, the file is too large, or it cannot
// be read.
std::optional<std::string> ReadDataFile(const QString& path);

// Replaces path with bytes atomically (a temporary file in the same
// directory, flushed, then renamed over the old one), so a failed write never
// leaves the file cut short nor destroys the previous one, and never replaces
// something that is not a regular file. InOutError naming the file and the
// cause on failure.
void WriteDataFile(const QString& path, std::string_view bytes);
