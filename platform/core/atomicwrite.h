#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QSaveFile>
#include <QString>

#include "platform/core/endwatch.h"

// Replacing a file of the program's own kinds. The bytes go to a temporary file beside the
// target, which takes the target's place only when every byte is on the disk: every write,
// the final flush and the size that reached the disk are checked first. On any failure the old
// file stays whole. A target that exists and is no regular file (a folder, FIFO, socket or
// device) is never replaced; a symbolic link is followed to its file.
namespace atomicwrite {

struct Result {
    bool ok = true;
    bool opened = true;                               // false: the temporary file was not created
    QFileDevice::FileError error = QFileDevice::NoError; // ResourceError for a full disk
    QString systemText;                               // the system's description of the failure
    bool notAFile = false;                            // the target is a folder, FIFO, socket or device
    explicit operator bool() const { return ok; }
};

Result writeFile(const QString& path, const QByteArray& bytes);

// The same for a file written piece by piece: nothing of it is held whole. The target is
// replaced by commit() only; a writer destroyed without commit() leaves the old file as it was.
class Writer {
public:
    explicit Writer(const QString& path);
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    // False once a write has failed; later writes are ignored and commit() reports the failure.
    bool write(const char* data, qint64 size);
    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    // Puts what was written so far on the disk, so that commit() has little left to do: a file
    // of many megabytes reaches the disk in steps. False once a write has failed.
    bool sync();
    Result commit();
    // False once the target was refused or a write failed.
    bool ok() const { return failure_.ok; }

private:
    endwatch::WriteScope writing_; // first in, last out: the temporary file is gone by then
    QSaveFile file_;
    qint64 written_ = 0;
    Result failure_;
};

// Tests: from now on at most `bytes` more bytes reach any disk, as on a nearly full one
// (-1: no limit).
void setSpaceLeftForTests(qint64 bytes);

} // namespace atomicwrite
