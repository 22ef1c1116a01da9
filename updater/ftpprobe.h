#pragma once

#include <QString>

namespace updater {

// Logs in to the FTP server and out again. 0 on success, else the failure's error code.
int ftpLogin(const QString& host, int port, const QString& user, const QString& password);

} // namespace updater
