#include "platform/core/ansi.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>

namespace ansi {

namespace {

// Characters of the bytes 80..9F; the unassigned bytes keep their own number.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

int byteOf(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < int(kHigh.size()); ++i)
        if (kHigh[i] == c)
            return 0x80 + i;
    return -1;
}

} // namespace

QByteArray toCp1252(QStringView text, bool* lossless)
{
    QByteArray out;
    out.reserve(text.size());
    bool exact = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const int b = byteOf(c.unicode());
        if (b >= 0) {
            out.append(char(b));
            continue;
        }
        exact = false;
        out.append('?');
        // A surrogate pair is one character.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
    }
    if (lossless)
        *lossless = exact;
    return out;
}

QString fromCp1252(QByteArrayView bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        out.append(QChar(b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char16_t(b)));
    }
    return out;
}

QByteArray encodePlainText(const QString& text)
{
    return text.toUtf8();
}

QString decodePlainText(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16).decode(bytes);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // UTF-8 with stray bytes: every valid sequence stays UTF-8, only a byte that begins none
    // is read as Windows-1252 (a file of Windows-1252 text has nothing but such bytes).
    QString mixed;
    mixed.reserve(bytes.size());
    qsizetype run = 0; // the start of the valid UTF-8 not yet decoded
    const auto flush = [&](qsizetype end) {
        mixed += QString::fromUtf8(bytes.constData() + run, end - run);
    };
    for (qsizetype i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const int length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2
                         : lead >= 0xE0 && lead <= 0xEF               ? 3
                         : lead >= 0xF0 && lead <= 0xF4               ? 4
                                                                      : 0;
        bool valid = length > 0 && i + length <= bytes.size();
        for (int k = 1; valid && k < length; ++k)
            valid = (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
        if (valid && length > 1) { // no overlong form, surrogate or value beyond U+10FFFF
            QStringDecoder one(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            (void)one.decode(QByteArrayView(bytes.constData() + i, length));
            valid = !one.hasError();
        }
        if (valid) {
            i += length;
            continue;
        }
        flush(i);
        mixed += fromCp1252(bytes.mid(i, 1));
        run = ++i;
    }
    flush(bytes.size());
    return mixed;
}

std::optional<QString> decodePlainText(const QByteArray& bytes, qsizetype pieceBytes,
                                       const std::function<bool(qint64, qint64)>& goOn)
{
    const qsizetype total = bytes.size();
    pieceBytes = std::max<qsizetype>(pieceBytes, 1);
    QString text;
    const auto goesOn = [&](qsizetype done) { return done >= total || !goOn || goOn(done, total); };
    const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    const bool utf8Mark = bytes.startsWith("\xEF\xBB\xBF");
    if (utf16 || utf8Mark) {
        // A decoder that keeps its state takes pieces that cut a character as the whole.
        QStringDecoder decoder(utf16 ? QStringDecoder::Utf16 : QStringDecoder::Utf8);
        for (qsizetype at = utf8Mark ? 3 : 0; at < total;) {
            const qsizetype size = std::min(pieceBytes, total - at);
            text += decoder.decode(QByteArrayView(bytes).sliced(at, size));
            at += size;
            if (!goesOn(at))
                return std::nullopt;
        }
        return text;
    }
    // Pieces start at an ASCII byte: no UTF-8 sequence spans two, and none looks like a
    // byte-order mark, so each decodes as it does in the whole.
    text.reserve(total);
    for (qsizetype at = 0; at < total;) {
        qsizetype end = std::min(total, at + pieceBytes);
        while (end < total && static_cast<unsigned char>(bytes[end]) >= 0x80)
            ++end;
        text += decodePlainText(QByteArray::fromRawData(bytes.constData() + at, end - at));
        at = end;
        if (!goesOn(at))
            return std::nullopt;
    }
    return text;
}

} // namespace ansi
