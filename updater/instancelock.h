#pragma once

#include <QString>

namespace updater {

// The lock file the main program holds in the program folder for its whole run; the update
// assistant waits until it can take it.
inline QString instanceLockPath(const QString& programFolder)
{
    return programFolder + QStringLiteral("/Zorvan.lock");
}

} // namespace updater
