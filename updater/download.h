#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QAbstractButton;
class QNetworkAccessManager;

namespace updater {

// Whether the assistant fetches from this address: the rule by which the update check offers
// an update (https, or plain http from this computer).
bool allowedUrl(const QUrl& url);

// The SHA-256 a checksum file publishes: 64 hex digits, alone or leading a sha256sum line.
std::optional<QByteArray> parseChecksum(const QByteArray& text);

using Progress = std::function<void(qint64 received, qint64 total)>;

// Bounds of a download: its size whether or not the server names a length, the time of the
// whole download, and the time without anything arriving.
struct DownloadLimits {
    qint64 maxBytes = qint64(512) << 20;
    qint64 deadlineMs = 30 * 60 * 1000;
    qint64 stallMs = 30 * 1000;
};

struct Download {
    bool ok = false;
    bool canceled = false; // the user clicked cancel
    bool checksumMismatch = false; // the file came whole but is not the one the checksum names
    QUrl refusedRedirect; // where the server sent a request on to another scheme, host or port
    qint64 mostHeldBytes = 0; // the most bytes of the body in memory at once (read, unwritten)
};

// Downloads url into path, which must not exist yet: the file is created for the user alone.
// The download counts only when its SHA-256 matches url + ".sha256"; otherwise (and on any
// failure, a body beyond the size bound, a deadline passed or a redirect away from url's
// scheme, host and port) the file is deleted and ok is false. Waits with the event loop running
// and the user's input held back; a click of cancel (when given) ends the download at once.
// What the server sends faster than it is written waits in the network, not in memory.
Download downloadChecked(QNetworkAccessManager& network, const QUrl& url, const QString& path,
                         const Progress& progress, const DownloadLimits& limits = {},
                         QAbstractButton* cancel = nullptr);

} // namespace updater
