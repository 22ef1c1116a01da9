/*
 * Checks the conversions between Windows-1252 bytes and QString in both directions, then the
 * decoding of plain text, whole and in pieces. The whole decoding is the yardstick for the pieced
 * one, so an error common to both goes unnoticed here.
 */
#include "platform/core/ansi.h"

#include <gtest/gtest.h>

TEST(Ansi, EveryByteRoundTrips)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    // Starts at the opposite of the expected answer, so that the check fails if the call leaves it
    // unset.
    bool lossless = false;
    EXPECT_EQ(ansi::toCp1252(ansi::fromCp1252(all), &lossless), all);
    EXPECT_TRUE(lossless);
}

TEST(Ansi, KnownCharacters)
{
    EXPECT_EQ(ansi::toCp1252(u"_#§&_"), QByteArray::fromHex("5f23a7265f"));
    EXPECT_EQ(ansi::toCp1252(u"€äß…"), QByteArray::fromHex("80e4df85"));
    EXPECT_EQ(ansi::fromCp1252(QByteArray::fromHex("809f8a")), QString::fromUtf8("€Ÿ\u0160"));
}

TEST(Ansi, UnmappableCharactersBecomeQuestionMarks)
{
    bool lossless = true;
    // The emoji takes two UTF-16 units in the QString, yet must give one question mark, not two.
    EXPECT_EQ(ansi::toCp1252(QString::fromUtf8("aΩb😀c"), &lossless), "a?b?c");
    EXPECT_FALSE(lossless);
}

// Decoded in pieces, a text is the text decoded whole, whatever piece cuts a character or a
// line: UTF-8 with and without its mark, stray Windows-1252 bytes among UTF-8, UTF-16. A goOn
// that says no stops the decoding.
TEST(Ansi, DecodedInPiecesATextIsTheWhole)
{
    // One line is 13 bytes (2+2+3+4+2), so cuts at multiples of 2, 3, 5 or 7 reach every offset in
    // it over the 40 repeats.
    const QByteArray utf8 = QStringLiteral("x \u00e4\u20ac\U0001F600\r\n").toUtf8();
    const QByteArray mixed = QByteArray("1\x80\xe4 \xc3\xa4\xe2\x82\r\n\xef\xbb\xbf\xff\xfe;");
    QByteArray utf16("\xff\xfe");
    const QString wide = QStringLiteral("a\u00e4\U0001F600\r\n");
    utf16.append(reinterpret_cast<const char*>(wide.utf16()), wide.size() * 2);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"UTF-8", utf8.repeated(40)},
        {"UTF-8 with its mark", "\xef\xbb\xbf" + utf8.repeated(40)},
        {"Windows-1252 among UTF-8", mixed.repeated(40)},
        {"UTF-16", utf16 + utf16.mid(2).repeated(40)},
    };
    for (const auto& c : cases) {
        const QString whole = ansi::decodePlainText(c.bytes);
        for (const qsizetype piece : {1, 2, 3, 5, 7, 64}) {
            int asked = 0;
            const std::optional<QString> pieces =
                ansi::decodePlainText(c.bytes, piece, [&](qint64 done, qint64 total) {
                    EXPECT_LT(done, total);
                    ++asked;
                    return true;
                });
            ASSERT_TRUE(pieces) << c.name;
            EXPECT_EQ(*pieces, whole) << c.name << ", pieces of " << piece;
            EXPECT_GT(asked, 0) << c.name;
        }
        int asked = 0;
        // Answers yes twice and no the third time; the count of 3 below shows that nothing is
        // asked after the no.
        EXPECT_FALSE(ansi::decodePlainText(c.bytes, 8, [&](qint64, qint64) { return ++asked < 3; }))
            << c.name;
        EXPECT_EQ(asked, 3) << c.name;
    }
}
