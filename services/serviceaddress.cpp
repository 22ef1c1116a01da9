#include "services/serviceaddress.h"

#include "platform/core/programfolder.h"

#include <QSettings>
#include <QUrl>

namespace ComBas {

QString serviceAddress(const QString& key)
{
    const QSettings file(programfolder::filesPath() + QStringLiteral("/services.ini"),
                         QSettings::IniFormat);
    QString base = file.value(QStringLiteral("services/") + key).toString().trimmed();
    while (base.endsWith(u'/'))
        base.chop(1);
    const QUrl url(base, QUrl::StrictMode);
    const bool web = url.scheme() == u"http" || url.scheme() == u"https";
    if (!url.isValid() || !web || url.host().isEmpty() || !url.path().isEmpty()
        || !url.query().isEmpty() || !url.userInfo().isEmpty())
        return {};
    return base;
}

} // namespace ComBas
