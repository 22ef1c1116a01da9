#pragma once

#include <QString>
#include <QUrl>

// The maker's servers as the settings store names them (entries 90 to 93; an empty entry takes
// its installed value).
namespace updater {

struct Servers {
    QUrl webHost;        // scheme and host in front of the download path
    QString ftpHost;     // the FTP server; the web host's name unless set
    int ftpPort = 21;
    QString ftpUser;
    QString ftpPassword; // never logged or shown
};

Servers serversFromSettings();

// The installer's address for an update number.
QUrl installerUrl(const QUrl& webHost, const QString& updateNumber);

} // namespace updater
