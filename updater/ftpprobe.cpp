#include "updater/ftpprobe.h"

#include <curl/curl.h>

#include <QUrl>

#include <memory>

namespace updater {

int ftpLogin(const QString& host, int port, const QString& user, const QString& password)
{
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!initialised)
        return CURLE_FAILED_INIT;
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(),
                                                                   curl_easy_cleanup);
    if (!curl)
        return CURLE_FAILED_INIT;
    QUrl url;
    url.setScheme(QStringLiteral("ftp"));
    url.setHost(host);
    url.setPort(port);
    url.setPath(QStringLiteral("/"));
    const QByteArray address = url.toEncoded();
    const QByteArray name = user.toUtf8();
    const QByteArray secret = password.toUtf8();
    curl_easy_setopt(curl.get(), CURLOPT_URL, address.constData());
    curl_easy_setopt(curl.get(), CURLOPT_USERNAME, name.constData());
    curl_easy_setopt(curl.get(), CURLOPT_PASSWORD, secret.constData());
    // Connecting logs in; nothing is transferred.
    curl_easy_setopt(curl.get(), CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "ftp");
    return int(curl_easy_perform(curl.get()));
}

} // namespace updater
