/*
 * Turns the character codes of rich text into Unicode. A charset number first becomes a code page,
 * and bytes are then decoded by a decoder kept for that page, with Windows-1252 as the way out
 * when there is none. Symbol codes take a separate path through a fixed table, since they name
 * glyphs of a font and not characters of a code page. The tables and decoders are built on first
 * use and kept for the life of the program.
 */
#include "platform/ui/rtfcharsets.h"

#include "platform/core/ansi.h"

#include <QStringDecoder>

#include <array>
#include <unordered_map>

namespace rtf {
namespace {

// Adobe's Symbol encoding from 0x20 to 0xFF (0 where the font has no character).
// clang-format off
constexpr std::array<char16_t, 224> kSymbol = {
    /* 20 */ 0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B,
    /* 28 */ 0x0028, 0x0029, 0x2217, 0x002B, 0x002C, 0x2212, 0x002E, 0x002F,
    /* 30 */ 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    /* 38 */ 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    /* 40 */ 0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393,
    /* 48 */ 0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F,
    /* 50 */ 0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9,
    /* 58 */ 0x039E, 0x03A8, 0x0396, 0x005B, 0x2234, 0x005D, 0x22A5, 0x005F,
    /* 60 */ 0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3,
    /* 68 */ 0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF,
    /* 70 */ 0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9,
    /* 78 */ 0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C, 0x0000,
    /* 80 */ 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
    /* 88 */ 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
    /* 90 */ 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
    /* 98 */ 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
    /* A0 */ 0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663,
    /* A8 */ 0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191, 0x2192, 0x2193,
    /* B0 */ 0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022,
    /* B8 */ 0x00F7, 0x2260, 0x2261, 0x2248, 0x2026, 0x23D0, 0x23AF, 0x21B5,
    /* C0 */ 0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229,
    /* C8 */ 0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209,
    /* D0 */ 0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5,
    /* D8 */ 0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3,
    /* E0 */ 0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C,
    /* E8 */ 0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA,
    /* F0 */ 0x0000, 0x232A, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F,
    /* F8 */ 0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD, 0x0000,
};
// clang-format on

// The 32 characters of Windows-1252 from 0x80 to 0x9F.
const std::array<char16_t, 32>& cp1252High() {
    // Index i holds the character of byte 0x80 + i. An entry stays 0 if the decoded text turns out
    // shorter than 32.
    static const std::array<char16_t, 32> table = [] {
        std::array<char16_t, 32> t{};
        QByteArray bytes(32, '\0');
        for (int i = 0; i < 32; ++i)
            bytes[i] = char(0x80 + i);
        const QString text = ansi::fromCp1252(bytes);
        for (int i = 0; i < 32 && i < text.size(); ++i)
            t[i] = text[i].unicode();
        return t;
    }();
    return table;
}

// Null sends decodeCodePage to the pattern "windows-N", so 1251 needs no entry here and becomes
// "windows-1251".
const char* codecName(int codePage) {
    switch (codePage) {
    case 437:
        return "IBM437";
    case 850:
        return "IBM850";
    case 932:
        return "Shift_JIS";
    case 936:
        return "GBK";
    case 949:
        return "windows-949";
    case 950:
        return "Big5";
    case 1361:
        return "Johab";
    case 10000:
        return "macintosh";
    default:
        return nullptr;
    }
}

} // namespace

// Charset 2 gives symbolCodePage, which is a marker and no real code page: a caller has to catch
// it before decoding. Unlisted values, -1 among them, give 0.
int codePageOfCharset(int charset) {
    switch (charset) {
    case 0:
        return 1252;
    case 2:
        return symbolCodePage;
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 130:
        return 1361;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 255:
        return 437;
    default:
        return 0;
    }
}

QString decodeCodePage(QByteArrayView bytes, int codePage) {
    if (codePage == 1252 || codePage <= 0) return ansi::fromCp1252(bytes);
    // One decoder per code page, made on first use: ICU opens converters slowly.
    static std::unordered_map<int, QStringDecoder> decoders;
    auto it = decoders.find(codePage);
    if (it == decoders.end()) {
        const char* name = codecName(codePage);
        // Held in a variable because the decoder's constructor reads the name through a bare
        // pointer.
        const QByteArray fallback = "windows-" + QByteArray::number(codePage);
        it = decoders.emplace(codePage, QStringDecoder(name ? name : fallback.constData())).first;
    }
    QStringDecoder& decoder = it->second;
    // An invalid decoder stays in the map too, so a page without a converter is looked up once and
    // falls back to 1252 from then on.
    if (!decoder.isValid()) return ansi::fromCp1252(bytes);
    // A decoder remembers an unfinished character between calls. Without the reset, a stray lead
    // byte at the end of one text would join the first byte of the next.
    decoder.resetState();
    return decoder.decode(bytes);
}

char16_t symbolToUnicode(char16_t code) {
    // 0xF061 becomes 0x61, whose entry at index 0x41 is 0x03B1, the Greek alpha.
    if (code >= 0xF020 && code <= 0xF0FF) // the font's private-use form
        code -= 0xF000;
    if (code < 0x20 || code > 0xFF) return code;
    const char16_t mapped = kSymbol[code - 0x20];
    // A gap in the table gives the code itself, after the private-use offset is taken off: 0xF080
    // comes back as 0x80.
    return mapped ? mapped : code;
}

int cp1252Byte(char16_t c) {
    // Outside 0x80 to 0x9F the code page agrees with Latin-1, so the character is its own byte.
    // The rest are searched for in the table: the euro sign 0x20AC is its first entry and gives
    // 0x80.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
    const auto& high = cp1252High();
    for (int i = 0; i < 32; ++i) {
        if (high[i] == c) return 0x80 + i;
    }
    return -1;
}

} // namespace rtf
