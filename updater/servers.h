#pragma once

#include <QString>
#include <QUrl>

// The update service as the user set it up in files/services.ini (update=), with the FTP login
// of the settings store (entries 92 and 93; an empty entry takes its installed value). No other
// host is used.
namespace updater {

struct Servers {
    QUrl webHost;        // scheme and host in front of the download path; empty: not set up
    QString ftpHost;     // the FTP server: the web host's name
    int ftpPort = 21;
    QString ftpUser;
    QString ftpPassword; // never logged or shown
};

Servers serversFromSettings();

// The installer's address for an update number.
QUrl installerUrl(const QUrl& webHost, const QString& updateNumber);

} // namespace updater
