#include "platform/core/atomicwrite.h"

#include <QSaveFile>

#include <algorithm>
#include <cerrno>

namespace atomicwrite {
namespace {

qint64 spaceLeft = -1;

Result failure(QSaveFile& file, QFileDevice::FileError fallback, bool opened = true)
{
    Result result;
    result.ok = false;
    result.opened = opened;
    result.error = file.error() != QFileDevice::NoError ? file.error() : fallback;
    result.systemText =
        file.error() != QFileDevice::NoError ? file.errorString() : qt_error_string(ENOSPC);
    if (opened)
        file.cancelWriting();
    return result;
}

// Writes what the disk takes: all of bytes, or up to the space a test left.
bool writeAll(QSaveFile& file, const QByteArray& bytes)
{
    qint64 size = bytes.size();
    if (spaceLeft >= 0) {
        size = std::min(size, spaceLeft);
        spaceLeft -= size;
    }
    return file.write(bytes.constData(), size) == size && size == bytes.size();
}

} // namespace

Result writeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return failure(file, QFileDevice::OpenError, false);
    // QSaveFile::commit() renames a file whose last flush failed, and a short write is no
    // error to it: both are checked here.
    if (!writeAll(file, bytes) || !file.flush())
        return failure(file, QFileDevice::ResourceError);
    if (file.size() != bytes.size())
        return failure(file, QFileDevice::ResourceError);
    if (!file.commit()) {
        Result result;
        result.ok = false;
        result.error = file.error() != QFileDevice::NoError ? file.error()
                                                            : QFileDevice::RenameError;
        result.systemText = file.errorString();
        return result;
    }
    return {};
}

void setSpaceLeftForTests(qint64 bytes)
{
    spaceLeft = bytes;
}

} // namespace atomicwrite
