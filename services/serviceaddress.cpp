/*
 * Reads a service's entry from the settings file and decides whether it may be used.
 * checkServiceAddress reads the file anew on each call and sets base only after every test has
 * passed, so a refused address leaves it empty while written keeps the entry.
 */
#include "services/serviceaddress.h"

#include "platform/core/programfolder.h"

#include <QHostAddress>
#include <QSettings>
#include <QUrl>

namespace ComBas {

bool updateUrlAllowed(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == u"https")
        return true;
    if (url.scheme() != u"http")
        return false;
    // A host name that is no IP address gives a null QHostAddress, which is not loopback; no name
    // is looked up.
    return url.host().compare(u"localhost", Qt::CaseInsensitive) == 0
           || QHostAddress(url.host()).isLoopback();
}

ServiceAddress checkServiceAddress(const QString& key)
{
    const QSettings file(programfolder::filesPath() + QStringLiteral("/services.ini"),
                         QSettings::IniFormat);
    ServiceAddress address;
    address.written = file.value(QStringLiteral("services/") + key).toString().trimmed();
    QString base = address.written;
    // Closing slashes go first, because a lone "/" would otherwise count as a path and make the
    // address malformed.
    while (base.endsWith(u'/'))
        base.chop(1);
    if (base.isEmpty())
        return address;
    const QUrl url(base, QUrl::StrictMode);
    const bool web = url.scheme() == u"http" || url.scheme() == u"https";
    if (!url.isValid() || !web || url.host().isEmpty() || !url.path().isEmpty()
        || !url.query().isEmpty() || !url.userInfo().isEmpty()) {
        address.refusal = AddressRefusal::Malformed;
        return address;
    }
    if (key == u"update" && !updateUrlAllowed(url)) {
        address.refusal = AddressRefusal::Insecure;
        return address;
    }
    address.refusal = AddressRefusal::None;
    address.base = base;
    return address;
}

QString serviceAddress(const QString& key)
{
    return checkServiceAddress(key).base;
}

} // namespace ComBas
