#include "platform/DataFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "common/Errors.h"

namespace {

[[noreturn]] void Fail(const char* action, const QString& path, const QString& cause)
{
    throw InOutError(QStringLiteral("Cannot %1 file %2: %3")
                         .arg(QLatin1String(action), path, cause)
                         .toStdString());
}

} // namespace

std::optional<std::string> ReadDataFile(const QString& path)
{
    QFile file(path);
    if (!file.exists()) {
        return std::nullopt;
    }
    // A directory opens on some systems and reads as nothing; it is no data
    // file and must not pass for an empty one.
    if (QFileInfo(path).isDir()) {
        Fail("open", path, QStringLiteral("Is a directory"));
    }
    if (!file.open(QIODevice::ReadOnly)) {
        // Removed between the check and the open: as if it had never been.
        if (!file.exists()) {
            return std::nullopt;
        }
        Fail("open", path, file.errorString());
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        Fail("read", path, file.errorString());
    }
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void WriteDataFile(const QString& path, std::string_view bytes)
{
    // QSaveFile writes a temporary file beside the target and renames it over
    // the target only on commit; on any failure the old file stays whole.
    QSaveFile file(path);
    if (QFileInfo(path).isDir()) {
        Fail("create", path, QStringLiteral("Is a directory"));
    }
    // Unbuffered: a buffered write that fails part-way when it is flushed
    // inside commit() is not always reported, and the short file would
    // replace the old one. Written directly, every short write is seen here.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        Fail("create", path, file.errorString());
    }
    const auto size = static_cast<qint64>(bytes.size());
    if (file.write(bytes.data(), size) != size || file.size() != size) {
        const QString cause = file.error() != QFileDevice::NoError ? file.errorString()
                                                                  : QStringLiteral("Not all data could be written");
        file.cancelWriting();
        Fail("write", path, cause);
    }
    if (!file.commit()) {
        Fail("write", path, file.errorString());
    }
}
