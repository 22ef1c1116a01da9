/*
 * Fetches a file over HTTP and keeps it only if a checksum published beside it agrees. The body
 * passes through one function that reads it from the reply, counts it, and feeds the same chunks
 * to the hash and the file. Once the body is complete, a second, small request brings the
 * checksum. Both requests share the redirect rule, the stall limit and the cancel button, and a
 * failure after the file was created ends in its removal.
 */
#include "updater/download.h"

#include "platform/ui/replywait.h"
#include "services/serviceaddress.h"

#include <QCryptographicHash>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>
#include <cctype>
#include <memory>

namespace updater {
namespace {

constexpr qint64 kChecksumLimit = 4096;
constexpr qint64 kChecksumDeadlineMs = 20000;
constexpr qint64 kReadBufferBytes = qint64(1) << 20;

QNetworkRequest request(const QUrl& url)
{
    QNetworkRequest req(url);
    // Neither the body nor the checksum may come from a cache. Under the redirect policy below, a
    // redirect waits until redirectAllowed is emitted, which keepToOrigin does.
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::UserVerifiedRedirectPolicy);
    return req;
}

// Redirects are followed only within the scheme, host and port of the first address; any other
// is refused and noted.
void keepToOrigin(QNetworkReply& reply, const QUrl& origin, QUrl& refused)
{
    QObject::connect(&reply, &QNetworkReply::redirected, &reply, [&reply, origin, &refused](
                                                                     const QUrl& target) {
        // A relative target is completed first. The port is compared as written, -1 standing for
        // none, so an address naming its port differs from one that leaves it out.
        const QUrl to = origin.resolved(target);
        if (to.scheme() == origin.scheme()
            && to.host().compare(origin.host(), Qt::CaseInsensitive) == 0
            && to.port(-1) == origin.port(-1)) {
            emit reply.redirectAllowed();
        } else {
            refused = to;
            reply.abort();
        }
    });
}

bool succeeded(const QNetworkReply& reply)
{
    return reply.error() == QNetworkReply::NoError
           && reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
}

std::optional<QByteArray> fetchChecksum(QNetworkAccessManager& network, const QUrl& url,
                                        QUrl& refused, const DownloadLimits& limits,
                                        QAbstractButton* cancel, bool& canceled)
{
    QUrl address = url;
    address.setPath(url.path() + QStringLiteral(".sha256"));
    const std::unique_ptr<QNetworkReply> reply(network.get(request(address)));
    // One byte more than allowed is let through, so that a body of 4097 bytes is recognised as too
    // long instead of passing as one cut to the limit.
    reply->setReadBufferSize(kChecksumLimit + 1);
    keepToOrigin(*reply, address, refused);
    QByteArray body;
    QObject::connect(reply.get(), &QNetworkReply::readyRead, [&] {
        body += reply->read(kChecksumLimit + 1 - body.size());
        if (body.size() > kChecksumLimit)
            reply->abort();
    });
    const replywait::Outcome outcome = replywait::waitFor(
        *reply, {.deadlineMs = kChecksumDeadlineMs, .stallMs = limits.stallMs}, cancel);
    canceled = outcome == replywait::Outcome::Canceled;
    if (outcome != replywait::Outcome::Finished || !succeeded(*reply))
        return std::nullopt;
    body += reply->read(kChecksumLimit + 1 - body.size());
    return body.size() > kChecksumLimit ? std::nullopt : parseChecksum(body);
}

} // namespace

bool allowedUrl(const QUrl& url)
{
    return ComBas::updateUrlAllowed(url);
}

std::optional<QByteArray> parseChecksum(const QByteArray& text)
{
    // The first line counts, up to its first space or tab, so a file name after the digits is
    // ignored.
    const QByteArray line = text.trimmed().split('\n').value(0).trimmed();
    const QByteArray digits = line.split(' ').value(0).split('\t').value(0);
    if (digits.size() != 64)
        return std::nullopt;
    for (char c : digits)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    return QByteArray::fromHex(digits);
}

Download downloadChecked(QNetworkAccessManager& network, const QUrl& url, const QString& path,
                         const Progress& progress, const DownloadLimits& limits,
                         QAbstractButton* cancel)
{
    Download result;
    if (!allowedUrl(url))
        return result;
    QFile file(path);
    // NewOnly refuses an existing file, and this return comes before the removal below, so a file
    // that was already there is left untouched.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return result;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    bool written = true;
    {
        const std::unique_ptr<QNetworkReply> reply(network.get(request(url)));
        reply->setReadBufferSize(kReadBufferBytes);
        keepToOrigin(*reply, url, result.refusedRedirect);
        qint64 received = 0;
        const auto stop = [&] {
            // Set before the abort, whose signals may run take again at once.
            written = false;
            reply->abort();
        };
        const auto take = [&] {
            if (!written)
                return;
            result.mostHeldBytes = std::max(result.mostHeldBytes, reply->bytesAvailable());
            // Asks for one byte beyond the limit to notice an excess: with a limit of 10 and 8
            // received, up to 3 are read, and a total of 11 stops the download before the chunk is
            // written.
            const QByteArray chunk = reply->read(limits.maxBytes + 1 - received);
            received += chunk.size();
            if (received > limits.maxBytes)
                return stop(); // with or without a length, the disk is not filled
            hash.addData(chunk);
            if (file.write(chunk) != chunk.size())
                stop();
        };
        QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, [&] {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > limits.maxBytes)
                stop();
        });
        QObject::connect(reply.get(), &QNetworkReply::readyRead, take);
        QObject::connect(reply.get(), &QNetworkReply::downloadProgress,
                         [&](qint64 got, qint64 total) {
                             if (progress)
                                 progress(got, total < 0 ? 0 : total);
                         });
        const replywait::Outcome outcome = replywait::waitFor(
            *reply, {.deadlineMs = limits.deadlineMs, .stallMs = limits.stallMs}, cancel);
        result.canceled = outcome == replywait::Outcome::Canceled;
        const bool finished = outcome == replywait::Outcome::Finished;
        // Bytes may still lie in the reply's buffer when the wait ends; without this last read the
        // file would lack its end. The flush after it brings out a write error that buffering had
        // hidden.
        take();
        written = written && finished && succeeded(*reply) && file.flush();
    }
    file.close();
    const std::optional<QByteArray> expected =
        written ? fetchChecksum(network, url, result.refusedRedirect, limits, cancel,
                                result.canceled)
                : std::nullopt;
    // Without a checksum the download counts as failed, but a mismatch is reported only when there
    // was one to compare.
    if (!expected || *expected != hash.result()) {
        result.checksumMismatch = expected.has_value();
        QFile::remove(path);
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace updater
