#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <optional>
#include <vector>

// The byte layout of the settings file (little-endian): a 16-bit dimension count (1), a 32-bit
// entry count, a 32-bit lower bound, each entry as a 16-bit byte count and its Windows-1252
// bytes, then a 4-byte spare value. Bytes after the record are not part of it.
namespace ComBas {

struct SettingsRecord {
    qint32 lowerBound = 0;
    std::vector<QByteArray> entries; // each at most maxEntryBytes
    quint32 spareValue = 0;          // kept as read

    // The entry numbered entry, or nullptr when the record has no such entry.
    QByteArray* entry(qint64 number);
    const QByteArray* entry(qint64 number) const;
};

inline constexpr qsizetype maxEntryBytes = 0xFFFF;

// The record at the start of bytes, or nothing when they hold no whole record (damaged).
std::optional<SettingsRecord> decodeSettings(QByteArrayView bytes);

// The bytes of the record; every entry must fit in maxEntryBytes.
QByteArray encodeSettings(const SettingsRecord& record);

// The installed record: 101 entries numbered from 0, all empty but those the program needs
// preset (6 keep the worksheet content "X", 7 update question not asked yet "F").
SettingsRecord defaultSettingsRecord();

} // namespace ComBas
