#pragma once

#include <QString>

class QProcess;

namespace updater {

// Held by the one update assistant that runs on a program folder: a lock on a file there that
// the system lets go when the holder ends, however it ends. The installer the assistant starts
// holds it too, so that a second assistant does not start while an installer still runs.
class AssistantLock {
public:
    explicit AssistantLock(const QString& programFolder);
    ~AssistantLock();
    AssistantLock(const AssistantLock&) = delete;
    AssistantLock& operator=(const AssistantLock&) = delete;

    bool held() const { return fd_ >= 0; }
    int descriptor() const { return fd_; }
    // Why the lock is not held when no other assistant holds it (the folder is read-only, the
    // user may not write there): the system's error number; 0 when another holds it.
    int failure() const { return failure_; }

private:
    int fd_ = -1;
    int failure_ = 0;
};

QString assistantLockPath(const QString& programFolder);
// Where the installer's output goes: it outlives the assistant.
QString installerLogPath(const QString& programFolder);

// Sets the installer up to run on its own in the program folder: a session of its own, no
// input, its output appended to the log in the folder (never a pipe to the assistant, whose
// end would stop it at its next write), and the assistant's lock passed on to it when given.
void prepareInstaller(QProcess& installer, const QString& program, const QString& programFolder,
                      int lockDescriptor = -1);

} // namespace updater
