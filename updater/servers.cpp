#include "updater/servers.h"

#include "services/serviceaddress.h"
#include "services/settings.h"
#include "services/settingsfile.h"

#include <QFile>

namespace updater {
namespace {

constexpr int kFtpUser = 92;
constexpr int kFtpPassword = 93;

QString installed(int entry)
{
    const ComBas::SettingsRecord record = ComBas::defaultSettingsRecord();
    const QByteArray* bytes = record.entry(entry);
    return bytes ? QString::fromLatin1(*bytes) : QString();
}

// The stored entry, or its installed value when the file or the entry is empty. A missing file
// is not created here: the assistant only reads.
QString entry(int number)
{
    QString text;
    if (QFile::exists(ComBas::settingsFilePath()))
        text = ComBas::readSetting(number);
    return text.isEmpty() ? installed(number) : text;
}

} // namespace

Servers serversFromSettings()
{
    Servers servers;
    const QString base = ComBas::serviceAddress(QStringLiteral("update"));
    if (!base.isEmpty())
        servers.webHost = QUrl(base);
    servers.ftpHost = servers.webHost.host();
    servers.ftpUser = entry(kFtpUser);
    servers.ftpPassword = entry(kFtpPassword);
    return servers;
}

QUrl installerUrl(const QUrl& webHost, const QString& updateNumber)
{
    QUrl url = webHost;
    url.setPath(QStringLiteral("/lx/zvUpdate/ZVUD_") + updateNumber + QStringLiteral(".exe"));
    return url;
}

} // namespace updater
