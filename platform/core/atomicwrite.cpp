#include "platform/core/atomicwrite.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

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

// What exists at path when it is no regular file (a link counts as what it points to): its mode;
// 0 for a regular file or nothing.
mode_t specialMode(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || S_ISREG(info.st_mode))
        return 0;
    return info.st_mode;
}

// The replacement takes the mode and owner of the file it replaces, as far as the writer may set
// them: Qt's own copy of the permissions makes a read-only file writable for root.
void keepModeAndOwner(int handle, const QString& target)
{
    struct stat info {};
    if (handle < 0 || ::stat(QFile::encodeName(target).constData(), &info) != 0 ||
        !S_ISREG(info.st_mode))
        return;
    // The owner first: a change of owner clears the set-id bits that the mode then sets again.
    [[maybe_unused]] const int owned = ::fchown(handle, info.st_uid, info.st_gid);
    [[maybe_unused]] const int moded = ::fchmod(handle, info.st_mode & 07777);
}

Result notAFile(mode_t mode)
{
    Result result;
    result.ok = false;
    result.opened = false;
    result.error = QFileDevice::OpenError;
    result.notAFile = true;
    result.systemText = qt_error_string(S_ISDIR(mode) ? EISDIR : EINVAL);
    return result;
}

} // namespace

Writer::Writer(const QString& path) : file_(path)
{
    file_.setDirectWriteFallback(false);
    if (const mode_t mode = specialMode(path))
        failure_ = notAFile(mode);
    else if (!file_.open(QIODevice::WriteOnly))
        failure_ = failure(file_, QFileDevice::OpenError, false);
}

bool Writer::write(const char* data, qint64 size)
{
    if (!failure_.ok)
        return false;
    // What the disk takes: all of it, or up to the space a test left.
    qint64 take = size;
    if (spaceLeft >= 0) {
        take = std::min(take, spaceLeft);
        spaceLeft -= take;
    }
    if (file_.write(data, take) != take || take != size) {
        failure_ = failure(file_, QFileDevice::ResourceError);
        return false;
    }
    written_ += size;
    return true;
}

bool Writer::sync()
{
    if (!failure_.ok)
        return false;
    if (!file_.flush() || ::fdatasync(file_.handle()) != 0) {
        failure_ = failure(file_, QFileDevice::ResourceError);
        return false;
    }
    return true;
}

Result Writer::commit()
{
    if (!failure_.ok)
        return failure_;
    // QSaveFile::commit() renames a file whose last flush failed, and a short write is no
    // error to it: both are checked here.
    if (!file_.flush() || file_.size() != written_) {
        failure_ = failure(file_, QFileDevice::ResourceError);
        return failure_;
    }
    // What stands at the name now is checked once more right before it is replaced.
    if (const mode_t mode = specialMode(file_.fileName())) {
        file_.cancelWriting();
        failure_ = notAFile(mode);
        return failure_;
    }
    keepModeAndOwner(file_.handle(), file_.fileName());
    if (!file_.commit()) {
        failure_.ok = false;
        failure_.error = file_.error() != QFileDevice::NoError ? file_.error()
                                                               : QFileDevice::RenameError;
        failure_.systemText = file_.errorString();
        return failure_;
    }
    return {};
}

Result writeFile(const QString& path, const QByteArray& bytes)
{
    Writer writer(path);
    writer.write(bytes);
    return writer.commit();
}

void setSpaceLeftForTests(qint64 bytes)
{
    spaceLeft = bytes;
}

} // namespace atomicwrite
