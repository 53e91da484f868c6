#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

// The bytes of a data file in the working directory. std::nullopt when the
// file does not exist; InOutError naming the file and the cause when it
// exists but cannot be read.
std::optional<std::string> ReadDataFile(const QString& path);

// Replaces path with bytes atomically (a temporary file in the same
// directory, flushed, then renamed over the old one), so a failed write never
// leaves the file cut short nor destroys the previous one. InOutError naming
// the file and the cause on failure.
void WriteDataFile(const QString& path, std::string_view bytes);
