#include "platform/DataFile.h"

#include <QFile>

#include "common/TextFile.h"

namespace {

// The file name in the system's encoding, as the POSIX calls expect it.
std::string LocalPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

} // namespace

std::optional<std::string> ReadDataFile(const QString& path)
{
    return ReadTextFile(LocalPath(path));
}

void WriteDataFile(const QString& path, std::string_view bytes)
{
    WriteTextFile(LocalPath(path), bytes);
}
