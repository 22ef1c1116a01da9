#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace updater {

// Whether the assistant fetches from this address: https, or plain http to 127.0.0.1.
bool allowedUrl(const QUrl& url);

// The SHA-256 a checksum file publishes: 64 hex digits, alone or leading a sha256sum line.
std::optional<QByteArray> parseChecksum(const QByteArray& text);

using Progress = std::function<void(qint64 received, qint64 total)>;

// Downloads url into path, which must not exist yet: the file is created for the user alone.
// The download counts only when its SHA-256 matches url + ".sha256"; otherwise (and on any
// failure) the file is deleted and the result is false. Waits with the event loop running.
bool downloadChecked(QNetworkAccessManager& network, const QUrl& url, const QString& path,
                     const Progress& progress);

} // namespace updater
