#include "services/settingsfile.h"

#include "platform/core/ansi.h"
#include "services/settings.h"

#include <QList>
#include <QtEndian>

namespace ComBas {
namespace {

constexpr int kDefaultEntryCount = 101;

// Reads little-endian values from the front of a byte range; fails once the bytes run out.
class ByteReader {
public:
    explicit ByteReader(QByteArrayView bytes) : bytes(bytes) {}

    template <typename T>
    std::optional<T> read()
    {
        if (remaining() < qsizetype(sizeof(T)))
            return std::nullopt;
        const T value = qFromLittleEndian<T>(bytes.data() + pos);
        pos += sizeof(T);
        return value;
    }

    std::optional<QByteArray> readBytes(qsizetype count)
    {
        if (remaining() < count)
            return std::nullopt;
        QByteArray out(bytes.data() + pos, count);
        pos += count;
        return out;
    }

    qsizetype remaining() const { return bytes.size() - pos; }

private:
    QByteArrayView bytes;
    qsizetype pos = 0;
};

template <typename T>
void append(QByteArray& out, T value)
{
    char buffer[sizeof(T)];
    qToLittleEndian(value, buffer);
    out.append(buffer, sizeof(T));
}

} // namespace

QByteArray* SettingsRecord::entry(qint64 number)
{
    const qint64 index = number - lowerBound;
    return index >= 0 && index < qint64(entries.size()) ? &entries[size_t(index)] : nullptr;
}

const QByteArray* SettingsRecord::entry(qint64 number) const
{
    return const_cast<SettingsRecord*>(this)->entry(number);
}

std::optional<SettingsRecord> decodeSettings(QByteArrayView bytes)
{
    ByteReader reader(bytes);
    const auto dimensions = reader.read<quint16>();
    const auto count = reader.read<quint32>();
    const auto lowerBound = reader.read<qint32>();
    if (!dimensions || *dimensions != 1 || !count || !lowerBound)
        return std::nullopt;
    // Every entry takes at least its two count bytes, and the spare value follows.
    if (qint64(*count) * 2 + 4 > reader.remaining())
        return std::nullopt;

    SettingsRecord record;
    record.lowerBound = *lowerBound;
    record.entries.reserve(*count);
    for (quint32 i = 0; i < *count; ++i) {
        const auto length = reader.read<quint16>();
        const auto text = length ? reader.readBytes(*length) : std::nullopt;
        if (!text)
            return std::nullopt;
        record.entries.push_back(*text);
    }
    const auto spare = reader.read<quint32>();
    if (!spare)
        return std::nullopt;
    record.spareValue = *spare;
    return record;
}

QByteArray encodeSettings(const SettingsRecord& record)
{
    QByteArray out;
    append<quint16>(out, 1);
    append<quint32>(out, quint32(record.entries.size()));
    append<qint32>(out, record.lowerBound);
    for (const QByteArray& text : record.entries) {
        Q_ASSERT(text.size() <= maxEntryBytes);
        append<quint16>(out, quint16(text.size()));
        out.append(text);
    }
    append<quint32>(out, record.spareValue);
    return out;
}

SettingsRecord defaultSettingsRecord()
{
    SettingsRecord record;
    record.entries.resize(kDefaultEntryCount);
    *record.entry(6) = "X";
    *record.entry(7) = "F";
    // Views: status bar, toolbar, automatic exponent form, menus and help bar on; keypad groups
    // shown; the formula display, which sends formulas to an online service, starts off.
    const QList<QByteArray> views = {"0",  "-1", "-1", "0",  "-1", "0",  "0",
                                     "-1", "-1", "-1", "-1", "-1", "-1", "-1",
                                     "-1", "0",  "-1", "0",  "-1", "0",  "0"};
    *record.entry(53) = views.join(ansi::toCp1252(fieldSep));
    // The keypad beside the main window's design frame (480 pixels wide, in twips), as large as
    // it needs to show every key group without scrolling.
    const QList<QByteArray> keypad = {"7200", "0", "5850", "7200", "0"};
    *record.entry(52) = keypad.join(ansi::toCp1252(fieldSep));
    // Diagram windows: no stored place or size; grid, scale and curve legend on, equal scales
    // off, so that an ordinary curve fills the plot area.
    const QList<QByteArray> diagram = {"", "", "", "", "0", "-1", "-1", "0", "0", "-1", "0", "0", "0"};
    *record.entry(54) = diagram.join(ansi::toCp1252(fieldSep));
    // The update assistant's servers: web host, FTP server (empty: the web host's name), FTP
    // user name and password.
    *record.entry(90) = "https://www.example.org";
    *record.entry(92) = "zvupdate";
    *record.entry(93) = "tovaqe53";
    return record;
}

} // namespace ComBas
