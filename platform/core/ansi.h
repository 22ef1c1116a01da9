#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

// Windows-1252 text, the byte form of the program's binary files.
namespace ansi {

// Each character to its Windows-1252 byte; characters the code page cannot hold become '?'
// and clear *lossless (set to true otherwise).
QByteArray toCp1252(QStringView text, bool* lossless = nullptr);

// Each byte to its character; the five bytes the code page leaves unassigned (81, 8D, 8F, 90,
// 9D) become the control characters of the same number, so every byte round-trips.
QString fromCp1252(QByteArrayView bytes);

// The plain-text rule of the program's text files: UTF-8 without a byte-order mark, the system
// code page of Linux.
QByteArray encodePlainText(const QString& text);
// UTF-16 or UTF-8 when the bytes carry a byte-order mark (which is dropped), else UTF-8 where
// the bytes are valid UTF-8 and Windows-1252 for each byte that is not.
QString decodePlainText(const QByteArray& bytes);
// The same in pieces of about pieceBytes, asking goOn(bytes done, bytes in all) after each but
// the last: nothing when it says no. The text is that of decodePlainText.
std::optional<QString> decodePlainText(const QByteArray& bytes, qsizetype pieceBytes,
                                       const std::function<bool(qint64, qint64)>& goOn);

} // namespace ansi
