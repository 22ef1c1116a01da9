/*
 * Drives one FTP login through libcurl's multi interface. The constructor builds the handles and
 * queues the login; the transfer itself advances only inside poll(), so the caller has to keep
 * calling it. A failure during setup or in the multi handle is stored as CURLE_FAILED_INIT and
 * ends the login, so a caller that only polls meets it the same way as a refused login.
 */
#include "updater/ftpprobe.h"

#include <curl/curl.h>

#include <QUrl>

namespace updater {

struct FtpLogin::Handles {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    bool added = false;
    QByteArray address, name, secret; // curl keeps pointers to these

    // The easy handle has to leave the multi handle before either is cleaned up. Each step is
    // guarded because setup may have stopped halfway.
    ~Handles()
    {
        if (added)
            curl_multi_remove_handle(multi, easy);
        if (easy)
            curl_easy_cleanup(easy);
        if (multi)
            curl_multi_cleanup(multi);
    }
};

FtpLogin::FtpLogin(const QString& host, int port, const QString& user, const QString& password)
    : handles_(std::make_unique<Handles>())
{
    // Runs once per process; later logins reuse the stored answer.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    Handles& h = *handles_;
    if (initialised) {
        h.easy = curl_easy_init();
        h.multi = curl_multi_init();
    }
    if (!h.easy || !h.multi) {
        result_ = CURLE_FAILED_INIT;
        over_ = true;
        return;
    }
    QUrl url;
    url.setScheme(QStringLiteral("ftp"));
    url.setHost(host);
    url.setPort(port);
    url.setPath(QStringLiteral("/"));
    h.address = url.toEncoded();
    h.name = user.toUtf8();
    h.secret = password.toUtf8();
    curl_easy_setopt(h.easy, CURLOPT_URL, h.address.constData());
    curl_easy_setopt(h.easy, CURLOPT_USERNAME, h.name.constData());
    curl_easy_setopt(h.easy, CURLOPT_PASSWORD, h.secret.constData());
    // Connecting logs in; nothing is transferred.
    curl_easy_setopt(h.easy, CURLOPT_CONNECT_ONLY, 1L);
    // Seconds: with these limits a silent server ends in an error instead of endless polling.
    curl_easy_setopt(h.easy, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(h.easy, CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(h.easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h.easy, CURLOPT_PROTOCOLS_STR, "ftp");
    h.added = curl_multi_add_handle(h.multi, h.easy) == CURLM_OK;
    if (!h.added) {
        result_ = CURLE_FAILED_INIT;
        over_ = true;
    }
}

// Defined here because unique_ptr needs the complete Handles to delete it.
FtpLogin::~FtpLogin() = default;

bool FtpLogin::poll()
{
    // curl hands out a finished message only once, so later calls answer from the stored outcome.
    if (over_)
        return true;
    Handles& h = *handles_;
    int running = 0;
    if (curl_multi_perform(h.multi, &running) != CURLM_OK) {
        result_ = CURLE_FAILED_INIT;
        over_ = true;
        return true;
    }
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(h.multi, &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == h.easy) {
            result_ = int(message->data.result);
            over_ = true;
        }
    }
    return over_;
}

} // namespace updater
