/*
 * Feeds RTF as text and as bytes to the reader, then checks the QTextDocument it fills and the
 * flags it returns. One fixture reads a broad sample for each of its tests and looks at text,
 * character formats and tab stops, while tables of small inputs cover syntax, code pages and
 * damage. Further tests drive deep nesting, random bytes and the callback of a long read. isRtf
 * tells whether the input counts as RTF at all and complete whether it was read whole, so a
 * damaged file can have the first without the second and still give text.
 */
#include "platform/ui/rtfreader.h"
#include "platform/ui/tests/rtfruns.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

constexpr double kTol = 1e-9;

// Written the way a rich-edit control saves: tables first, \pard and words before the text.
constexpr char16_t kRichEdit[] =
    uR"rtf({\rtf1\ansi\ansicpg1252\deff0\deflang1031{\fonttbl{\f0\fswiss\fcharset0 Arial;}{\f1\froman\fcharset2 Symbol;}{\f2\fnil\fcharset204 Courier New Cyr;}}
{\colortbl ;\red0\green0\blue255;\red192\green64\blue0;}
{\*\generator Editor 1.0;}\viewkind4\uc1\pard\tx142\tx600\f0\fs20 Plain \b bold\b0  \i italic\i0  \ul under\ulnone  \strike gone\strike0\par
\cf1 blue\cf0\tab\cf2 brown\cf0  \highlight1 marked\highlight0  x\super 2\nosupersub  y\sub i\nosupersub  z\up6 u\up0\par
\f1 p\'b3\f0  \'e4\'df \u960?\u8364? \~\{\}\\\par
\f2 \'c0\'c1\f0\line next{\*\unknown skipped}{\pict\wmetafile8 0a0b0c}{\field{\*\fldinst HYPERLINK "x"}{\fldrslt link}}\par
})rtf";

class RichEditFixture : public ::testing::Test {
protected:
    // Each test reads the sample afresh into its own document, so no test depends on another.
    void SetUp() override { result = rtf::readText(QStringView(kRichEdit), doc); }
    QTextDocument doc;
    rtf::ReadResult result;
};

TEST_F(RichEditFixture, ReadsParagraphsAndCharacters) {
    EXPECT_TRUE(result.isRtf);
    EXPECT_TRUE(result.complete);
    // Of two spaces after a control word the first ends the word and the second is text, which
    // gives the single space after "bold". Raw line breaks between the lines of the sample add
    // nothing, and \line becomes U+2028 within its paragraph. The field leaves its result but not
    // its instruction, and the picture leaves nothing.
    const QStringList expected = {
        QStringLiteral("Plain bold italic under gone"),
        QStringLiteral("blue\tbrown marked x2 yi zu"),
        QStringLiteral("π≥ äß π€ \u00A0{}\\"),
        QStringLiteral("АБ\u2028nextlink"),
    };
    EXPECT_EQ(blockTexts(doc), expected);
}

TEST_F(RichEditFixture, ReadsCharacterFormats) {
    const TextRun plain = runHolding(doc, QStringLiteral("Plain"));
    EXPECT_EQ(plain.family(), QStringLiteral("Arial"));
    // \fs counts half-points, so \fs20 is 10 pt.
    EXPECT_NEAR(plain.format.fontPointSize(), 10.0, kTol);
    EXPECT_FALSE(plain.bold());
    // No \cf stands before this run, so it has no foreground brush and color() gives an invalid
    // QColor, not black.
    EXPECT_FALSE(plain.color().isValid());
    EXPECT_TRUE(runHolding(doc, QStringLiteral("bold")).bold());
    EXPECT_TRUE(runHolding(doc, QStringLiteral("italic")).format.fontItalic());
    EXPECT_TRUE(runHolding(doc, QStringLiteral("under")).format.fontUnderline());
    EXPECT_TRUE(runHolding(doc, QStringLiteral("gone")).format.fontStrikeOut());
    // The colour table opens with a bare semicolon, which leaves entry 0 to the automatic colour.
    // That makes \cf1 the blue and \cf2 the brown, and \highlight1 counts in the same table.
    EXPECT_EQ(runHolding(doc, QStringLiteral("blue")).color(), QColor(0, 0, 255));
    EXPECT_EQ(runHolding(doc, QStringLiteral("brown")).color(), QColor(192, 64, 0));
    EXPECT_EQ(runHolding(doc, QStringLiteral("marked")).format.background().color(),
              QColor(0, 0, 255));
    EXPECT_EQ(runHolding(doc, QStringLiteral("2")).format.verticalAlignment(),
              QTextCharFormat::AlignSuperScript);
    // This relies on runHolding trying exact matches first: "Plain" and "italic" also hold an i
    // and come earlier.
    EXPECT_EQ(runHolding(doc, QStringLiteral("i")).format.verticalAlignment(),
              QTextCharFormat::AlignSubScript);
    EXPECT_NEAR(runHolding(doc, QStringLiteral("u")).format.baselineOffset(), 30.0, kTol);
    EXPECT_EQ(runHolding(doc, QStringLiteral("π≥")).family(), QStringLiteral("Symbol"));
    // The bytes C0 and C1 turn into Cyrillic letters because the charset 204 of \f2 outranks the
    // document's code page 1252.
    EXPECT_EQ(runHolding(doc, QStringLiteral("АБ")).family(), QStringLiteral("Courier New Cyr"));
}

TEST_F(RichEditFixture, ReadsTabStopsAndDefaultTab) {
    const QList<QTextOption::Tab> tabs = doc.begin().blockFormat().tabPositions();
    ASSERT_EQ(tabs.size(), 2);
    // RTF measures in twips, 1440 to the inch, and the positions here are pixels at 96 to the
    // inch. So 15 twips make one pixel, and \tx142 lands at about 9.47.
    EXPECT_NEAR(tabs[0].position, 142 / 15.0, kTol);
    EXPECT_NEAR(tabs[1].position, 600 / 15.0, kTol);
    // The sample has no \deftab, which leaves the RTF default of 720 twips, or 48 pixels.
    EXPECT_NEAR(doc.defaultTextOption().tabStopDistance(), 720 / 15.0, kTol);
}

// rtf is a bare pointer to text that ends in a null, so it has to outlive the test run, as a
// string literal does.
struct TextCase {
    const char16_t* rtf;
    QStringList blocks;
};

class ReadTextCases : public ::testing::TestWithParam<TextCase> {};

TEST_P(ReadTextCases, GivesBlocks) {
    QTextDocument doc;
    const rtf::ReadResult result = rtf::readText(QStringView(GetParam().rtf), doc);
    EXPECT_TRUE(result.isRtf);
    EXPECT_EQ(blockTexts(doc), GetParam().blocks);
}

INSTANTIATE_TEST_SUITE_P(
    Rtf, ReadTextCases,
    ::testing::Values(
        // Control words are case-sensitive: \Par is unknown and ignored.
        TextCase{uR"({\rtf1 a\Par b\par c})", {"ab", "c"}},
        // A \par that ends the document opens no paragraph; two give one empty one.
        TextCase{uR"({\rtf1 a\par})", {"a"}}, TextCase{uR"({\rtf1 a\par\par})", {"a", ""}},
        TextCase{uR"({\rtf1\par})", {""}},
        // \ucN fallback characters are skipped; a group end stops the skipping.
        TextCase{uR"({\rtf1\uc2 \u960ab c\uc0\u8364 d{\uc3\u8734}e})", {"π c€d∞e"}},
        // Ignorable destinations, with nested groups, leave nothing.
        TextCase{uR"({\rtf1 a{\*\x {b}{\y c}}d{\info{\title t}}e})", {"ade"}},
        // Literal characters of Unicode input stand for themselves; raw tabs are tabs;
        // a backslash before a raw line break is a paragraph.
        TextCase{u"{\\rtf1 ü\tπ\\\nx}", {"ü\tπ", "x"}},
        // The font table without inner groups, and the Symbol font's private-use codes.
        TextCase{uR"({\rtf1{\fonttbl\f0 Arial;\f1\fcharset2 Symbol;}\f1 a\u-3984?\'d6})",
                 {"απ√"}},
        // Hidden text (\v) is never shown, nor its paragraph marks; \v0 and a group end end it.
        TextCase{uR"({\rtf1 a{\v hidden\par b}c\v more\tab\par\v0 d\par e\v\'e4\u960?})", {"acd", "e"}}));

TEST(RtfReader, ByteInputDecodesInTheDocumentAndFontCodePages) {
    // Raw bytes and \'hh escapes share a code page, so the raw C1 in the second case becomes Б
    // next to the escaped А. In the third, 82 and A0 are two escapes but one double-byte
    // character, so they must be decoded together. In the last, the same byte E1 is α under the
    // Greek charset 161 and á under \f0, so each byte has to be decoded with the font in force
    // where it stands.
    struct Case {
        QByteArray rtf;
        QString text;
    } cases[] = {
        {"{\\rtf1\\ansi \xe4\\'80}", QStringLiteral("ä€")},
        {"{\\rtf1\\ansi\\ansicpg1251 \\'c0\xc1}", QStringLiteral("АБ")},
        {"{\\rtf1\\ansi\\ansicpg932 \\'82\\'a0}", QStringLiteral("あ")},
        {"{\\rtf1{\\fonttbl{\\f0 A;}{\\f1\\fcharset161 G;}}\\f1\\'e1\\f0\\'e1}",
         QStringLiteral("αá")},
    };
    for (const Case& c : cases) {
        QTextDocument doc;
        EXPECT_TRUE(rtf::readBytes(c.rtf, doc).complete) << c.rtf.constData();
        EXPECT_EQ(doc.toPlainText(), c.text) << c.rtf.constData();
    }
}

TEST(RtfReader, ReportsTextThatIsNotRtf) {
    // Plain text, no bytes at all, a header that breaks off, and a brace without \rtf behind a
    // byte order mark.
    for (const QByteArray& input : {QByteArray("' Rechnerinhalt\r\n1+1\r\n"), QByteArray(),
                                    QByteArray("{\\rt"), QByteArray("\xef\xbb\xbf{x}")}) {
        QTextDocument doc;
        // The old text shows that refused input still empties the document.
        doc.setPlainText(QStringLiteral("old"));
        const rtf::ReadResult result = rtf::readBytes(input, doc);
        EXPECT_FALSE(result.isRtf);
        EXPECT_FALSE(result.complete);
        EXPECT_TRUE(doc.isEmpty());
    }
}

TEST(RtfReader, BadInputGivesWhatCouldBeRead) {
    struct Case {
        QByteArray rtf;
        QString text;
        bool complete;
    } cases[] = {
        {"{\\rtf1 abc", "abc", false},
        {"{\\rtf1 {\\b abc}", "abc", false},
        {"{\\rtf1 a\\'4", "a", false},
        {"{\\rtf1 a\\", "a", false},
        {"{\\rtf1 a}}}b", "a", true},
        {"{\\rtf1 \\fs99999999999999999999 x\\u99999999999999999999 y\\u-99999999999999999999 z}",
         "x", true},
        {"{\\rtf1 a\\bin99999999999999999999 b}", "a", false},
        {"{\\rtf1 a\\" + QByteArray(100, 'x') + " b}", "ab", true},
        // Control bytes are no rich text: a damaged or binary file.
        {QByteArray("{\\rtf1 a\x01\0\x1f b\tc}", 16), "a b\tc", false},
    };
    for (const Case& c : cases) {
        QTextDocument doc;
        const rtf::ReadResult result = rtf::readBytes(c.rtf, doc);
        EXPECT_TRUE(result.isRtf);
        EXPECT_EQ(result.complete, c.complete) << c.rtf.constData();
        EXPECT_EQ(doc.toPlainText(), c.text) << c.rtf.constData();
    }
    QTextDocument doc;
    rtf::readBytes("{\\rtf1 \\fs99999999999999999999 x}", doc);
    // An oversized number is capped, here at 1638 pt, and does not wrap around.
    EXPECT_NEAR(runHolding(doc, "x").format.fontPointSize(), 1638.0, kTol);
}

TEST(RtfReader, DeepNestingIsFlattened) {
    // The braces balance, so it is the depth that makes complete false. The \b set before the
    // nesting still reaches the innermost text.
    const int depth = 100000;
    const QByteArray rtf =
        "{\\rtf1\\b " + QByteArray(depth, '{') + "deep\\i0" + QByteArray(depth, '}') + " end}";
    QTextDocument doc;
    const rtf::ReadResult result = rtf::readBytes(rtf, doc);
    EXPECT_TRUE(result.isRtf);
    EXPECT_FALSE(result.complete);
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("deep end"));
    EXPECT_TRUE(runHolding(doc, "deep").bold());
}

TEST(RtfReader, BinaryInputDoesNotBreakTheReader) {
    // The fixed seed gives the same 50 inputs on each run, so a failure can be repeated and the
    // count at the end does not vary.
    QRandomGenerator random(4);
    int damaged = 0;
    for (int round = 0; round < 50; ++round) {
        QByteArray rtf = "{\\rtf1 ";
        for (int i = 0; i < 4000; ++i) {
            // Weighted towards the characters that drive the syntax.
            static const char kSyntax[] = "{}\\'*0123456789-ubfcpar ";
            const quint32 r = random.generate();
            // About a third of the bytes come from kSyntax, and sizeof - 1 leaves out its closing
            // zero. Dividing by 3 first matters: r is a multiple of 3 here and there are 24
            // characters, so r % 24 alone would reach just 8 of them.
            rtf.append(r % 3 == 0 ? kSyntax[r / 3 % (sizeof kSyntax - 1)] : char(r >> 8));
        }
        QTextDocument doc;
        const rtf::ReadResult read = rtf::readBytes(rtf, doc);
        EXPECT_TRUE(read.isRtf);
        damaged += read.complete ? 0 : 1;
        QTextDocument text;
        EXPECT_TRUE(rtf::readText(QString::fromLatin1(rtf), text).isRtf);
    }
    // Random bytes pass for a whole file only when a brace among them ends it before the first
    // control byte.
    EXPECT_GE(damaged, 40);
}

// A long read asks goOn as it goes, with the bytes read so far; a no stops it at once.
TEST(RtfReader, ALongReadAsksWhetherToGoOnAndStops) {
    const QByteArray rtf = "{\\rtf1 " + QByteArray(1 << 20, 'x') + "}";
    std::vector<qint64> asked;
    QTextDocument doc;
    const rtf::ReadResult whole = rtf::readBytes(rtf, doc, [&](qint64 done, qint64 total) {
        EXPECT_EQ(total, rtf.size());
        asked.push_back(done);
        return true;
    });
    EXPECT_TRUE(whole.complete);
    EXPECT_FALSE(whole.stopped);
    ASSERT_GE(asked.size(), 10u);
    EXPECT_TRUE(std::is_sorted(asked.begin(), asked.end()));
    // The last question comes before the end, so a caller never sees done reach total here.
    EXPECT_LT(asked.back(), rtf.size());

    int calls = 0;
    const rtf::ReadResult stopped = rtf::readBytes(rtf, doc, [&](qint64, qint64) {
        // Two yeses, then a no; the count staying at 3 shows that goOn is not asked again after
        // it.
        return ++calls < 3;
    });
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_FALSE(stopped.complete);
    // doc still held the whole first read, over a million characters, so this also shows that the
    // stopped read replaced it.
    EXPECT_LT(doc.characterCount(), rtf.size() / 2);
}

TEST(RtfReader, ReadsWhatLibreOfficeWrites) {
    QFile file(QStringLiteral(PLATFORM_UI_TEST_DATA "/libreoffice.rtf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QTextDocument doc;
    const rtf::ReadResult result = rtf::readBytes(file.readAll(), doc);
    EXPECT_TRUE(result.isRtf);
    EXPECT_TRUE(result.complete);
    const QStringList expected = {
        QStringLiteral("Plain bold italic underline\tblue\tbrown"),
        QStringLiteral("x2 + yi = ä ß µ · ² ³ π ∞ € big"),
        QString(),
        QStringLiteral("Line one\u2028line two"),
    };
    EXPECT_EQ(blockTexts(doc), expected);

    const TextRun plain = runHolding(doc, "Plain");
    EXPECT_EQ(plain.family(), QStringLiteral("Liberation Sans"));
    EXPECT_NEAR(plain.format.fontPointSize(), 12.0, kTol);
    EXPECT_FALSE(plain.bold());
    EXPECT_TRUE(runHolding(doc, "bold").bold());
    EXPECT_TRUE(runHolding(doc, "italic").format.fontItalic());
    EXPECT_TRUE(runHolding(doc, "underline").format.fontUnderline());
    EXPECT_EQ(runHolding(doc, "blue").color(), QColor(0, 0, 255));
    const TextRun brown = runHolding(doc, "brown");
    EXPECT_EQ(brown.color(), QColor(192, 64, 0));
    EXPECT_TRUE(brown.bold());

    const TextRun x = runHolding(doc, "x");
    EXPECT_EQ(x.family(), QStringLiteral("Liberation Serif"));
    EXPECT_NEAR(x.format.fontPointSize(), 14.0, kTol);
    EXPECT_EQ(runHolding(doc, "2").format.verticalAlignment(), QTextCharFormat::AlignSuperScript);
    EXPECT_EQ(runHolding(doc, "i").format.verticalAlignment(), QTextCharFormat::AlignSubScript);
    EXPECT_NEAR(runHolding(doc, "big").format.fontPointSize(), 20.0, kTol);

    const QList<QTextOption::Tab> tabs = doc.begin().blockFormat().tabPositions();
    ASSERT_EQ(tabs.size(), 2);
    // One and two inches, which are 96 and 192 pixels.
    EXPECT_NEAR(tabs[0].position, 1440 / 15.0, kTol);
    EXPECT_NEAR(tabs[1].position, 2880 / 15.0, kTol);
}

} // namespace
