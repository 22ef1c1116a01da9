/*
 * Keeps update assistants on one program folder apart and sets up an installer that can outlive
 * its assistant. The lock is a flock, which belongs to the open file rather than to a process. An
 * installer that inherits the descriptor therefore keeps the lock until its own copy is closed as
 * well.
 */
#include "updater/installerrun.h"

#include <QFile>
#include <QProcess>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace updater {

QString assistantLockPath(const QString& programFolder)
{
    return programFolder + QStringLiteral("/lx_update.lock");
}

QString installerLogPath(const QString& programFolder)
{
    return programFolder + QStringLiteral("/lx_update.log");
}

AssistantLock::AssistantLock(const QString& programFolder)
{
    const QByteArray path = QFile::encodeName(assistantLockPath(programFolder));
    // O_CLOEXEC keeps the lock out of other programs started from here; only prepareInstaller()
    // lifts it.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        failure_ = errno;
        return;
    }
    int locked = -1;
    while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) < 0 && errno == EINTR) {
    }
    if (locked < 0) {
        // EWOULDBLOCK means another holder, so failure_ stays 0. errno is read before close(),
        // which may change it.
        if (errno != EWOULDBLOCK)
            failure_ = errno;
        ::close(fd);
        return;
    }
    fd_ = fd;
}

AssistantLock::~AssistantLock()
{
    if (fd_ >= 0)
        ::close(fd_); // the lock goes once the installer, which may share it, has ended too
}

void prepareInstaller(QProcess& installer, const QString& program, const QString& programFolder,
                      int lockDescriptor)
{
    installer.setWorkingDirectory(programFolder);
    installer.setProgram(program);
    installer.setStandardInputFile(QProcess::nullDevice());
    const QString log = installerLogPath(programFolder);
    installer.setStandardOutputFile(log, QIODevice::Append);
    installer.setStandardErrorFile(log, QIODevice::Append);
    // Runs in the child before the installer is loaded, so the assistant's own descriptor keeps
    // its close-on-exec flag.
    installer.setChildProcessModifier([lockDescriptor] {
        ::setsid(); // no hang-up or interrupt meant for the assistant reaches it
        if (lockDescriptor >= 0)
            ::fcntl(lockDescriptor, F_SETFD, 0); // kept across the start of the installer
    });
}

} // namespace updater
