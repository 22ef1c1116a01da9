#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

// Replacing a file of the program's own kinds. The bytes go to a temporary file beside the
// target, which takes the target's place only when every byte is on the disk: every write,
// the final flush and the size that reached the disk are checked first. On any failure the old
// file stays whole.
namespace atomicwrite {

struct Result {
    bool ok = true;
    bool opened = true;                               // false: the temporary file was not created
    QFileDevice::FileError error = QFileDevice::NoError; // ResourceError for a full disk
    QString systemText;                               // the system's description of the failure
    explicit operator bool() const { return ok; }
};

Result writeFile(const QString& path, const QByteArray& bytes);

// Tests: from now on at most `bytes` more bytes reach any disk, as on a nearly full one
// (-1: no limit).
void setSpaceLeftForTests(qint64 bytes);

} // namespace atomicwrite
