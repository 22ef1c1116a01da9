/*
 * Writes documents as RTF, reads the bytes back with the reader and compares the result with the
 * source. The fixture does this round trip in its set-up, so its tests only look at source, back
 * and rtfText, and a mismatch can come from the writer or the reader. One test checks the written
 * bytes themselves. The others cover an empty document and a large one written with a callback
 * that can stop it.
 */
#include "platform/ui/rtfreader.h"
#include "platform/ui/rtfwriter.h"
#include "platform/ui/tests/rtfruns.h"

#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

constexpr double kTol = 1e-9;

QTextCharFormat format(const QString& family, double points) {
    QTextCharFormat f;
    f.setFontFamilies({family});
    f.setFontPointSize(points);
    return f;
}

// A document with every kind of formatting the writer keeps.
class RoundTrip : public ::testing::Test {
protected:
    void SetUp() override {
        QTextCursor c(&source);
        QTextBlockFormat tabs;
        // Both positions are whole twips at 15 to the pixel, 142 and 600, so they come back
        // without rounding.
        tabs.setTabPositions({QTextOption::Tab(142 / 15.0, QTextOption::LeftTab),
                              QTextOption::Tab(600 / 15.0, QTextOption::LeftTab)});
        c.setBlockFormat(tabs);
        const QTextCharFormat base = format("Arial", 9);
        c.insertText("plain\t", base);
        QTextCharFormat f = base;
        f.setFontWeight(QFont::Bold);
        c.insertText("bold", f);
        // Each run starts again from base; otherwise the italic text would be bold as well.
        f = base;
        f.setFontItalic(true);
        c.insertText("italic", f);
        f = base;
        f.setFontUnderline(true);
        c.insertText("under", f);
        f = base;
        f.setForeground(QColor(192, 64, 0));
        f.setBackground(QColor(255, 255, 0));
        c.insertText("coloured", f);

        QTextBlockFormat centred;
        centred.setAlignment(Qt::AlignHCenter);
        c.insertBlock(centred);
        c.insertText("x", format("Courier New", 14));
        f = format("Courier New", 14);
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        c.insertText("2", f);
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        c.insertText("n", f);
        f = format("Courier New", 14);
        // 50 percent of 14 pt is 7 pt, or 14 whole half-points, so the offset survives exactly.
        f.setBaselineOffset(50);
        c.insertText("up", f);

        // An explicit empty format ends the centring, which insertBlock() without one would carry
        // on.
        c.insertBlock(QTextBlockFormat());
        c.insertText(QStringLiteral("ä ß µ · ² ³ π ∞ € \\{x}\u2028\U0001D400"),
                     format("Times New Roman", 11.5));
        // Leaves an empty last paragraph, the fourth block, which is easily lost because the
        // reader opens no paragraph for a \par that ends the document.
        c.insertBlock(QTextBlockFormat());

        rtfText = rtf::write(source);
        result = rtf::readBytes(rtfText, back);
    }
    QTextDocument source;
    QTextDocument back;
    QByteArray rtfText;
    rtf::ReadResult result;
};

TEST_F(RoundTrip, KeepsTextAndParagraphs) {
    EXPECT_TRUE(result.isRtf);
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(blockTexts(back), blockTexts(source));
    EXPECT_EQ(back.blockCount(), 4);
}

TEST_F(RoundTrip, KeepsEveryRunsFormat) {
    const std::vector<TextRun> expected = textRuns(source);
    const std::vector<TextRun> actual = textRuns(back);
    // This fails when neighbouring runs merge or one is split, and it keeps actual[i] in range
    // below.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const TextRun& e = expected[i];
        const TextRun& a = actual[i];
        SCOPED_TRACE(e.text.toStdString());
        EXPECT_EQ(a.block, e.block);
        EXPECT_EQ(a.text, e.text);
        EXPECT_EQ(a.family(), e.family());
        EXPECT_NEAR(a.format.fontPointSize(), e.format.fontPointSize(), kTol);
        EXPECT_EQ(a.bold(), e.bold());
        EXPECT_EQ(a.format.fontItalic(), e.format.fontItalic());
        EXPECT_EQ(a.format.fontUnderline(), e.format.fontUnderline());
        // Runs without a foreground have an invalid colour on both sides, so black written out for
        // them would fail here.
        EXPECT_EQ(a.color(), e.color());
        EXPECT_EQ(a.format.background().color(), e.format.background().color());
        EXPECT_EQ(a.format.verticalAlignment(), e.format.verticalAlignment());
        EXPECT_NEAR(a.format.baselineOffset(), e.format.baselineOffset(), kTol);
    }
}

TEST_F(RoundTrip, KeepsTabStopsAlignmentAndDefaultTab) {
    const QList<QTextOption::Tab> tabs = back.begin().blockFormat().tabPositions();
    ASSERT_EQ(tabs.size(), 2);
    EXPECT_NEAR(tabs[0].position, 142 / 15.0, kTol);
    EXPECT_NEAR(tabs[1].position, 600 / 15.0, kTol);
    EXPECT_TRUE(back.begin().next().blockFormat().alignment() & Qt::AlignHCenter);
    EXPECT_TRUE(back.begin().next().next().blockFormat().tabPositions().isEmpty());
    // The default tab is held in whole twips, so rounding may move it by up to one, a fifteenth of
    // a pixel.
    EXPECT_NEAR(back.defaultTextOption().tabStopDistance(),
                source.defaultTextOption().tabStopDistance(), 1.0 / 15);
}

// U+1D400 is the surrogate pair D835 DC00. As signed 16-bit numbers these are 55349 - 65536 =
// -10187 and 56320 - 65536 = -9216.
TEST_F(RoundTrip, WritesTheFramesStyleInWindows1252) {
    EXPECT_TRUE(rtfText.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deftab"));
    EXPECT_TRUE(rtfText.contains("{\\fonttbl{\\f0\\fnil\\fcharset0 "));
    // The empty entry 0 stands for the automatic colour, so the foreground of the coloured run is
    // entry 1 and its background entry 2.
    EXPECT_TRUE(
        rtfText.contains("{\\colortbl ;\\red192\\green64\\blue0;\\red255\\green255\\blue0;}"));
    EXPECT_TRUE(rtfText.contains("\\viewkind4\\uc1\\pard\\plain\\tx142\\tx600 "));
    // Windows-1252 as \'hh, beyond it \uN? (a character outside the BMP as two of them).
    EXPECT_TRUE(rtfText.contains(
        "\\'e4 \\'df \\'b5 \\'b7 \\'b2 \\'b3 \\u960? \\u8734? \\'80 \\\\\\{x\\}\\line "
        "\\u-10187?\\u-9216?"));
    // Where char is signed, bytes from 0x80 up are negative, so this refuses them and a zero byte
    // too.
    for (char c : rtfText)
        EXPECT_TRUE(c > 0) << "non-ASCII byte";
}

TEST(RtfWriter, WritesAnEmptyDocumentAsOneEmptyParagraph) {
    QTextDocument empty;
    QTextDocument back;
    // The x has to be gone afterwards, so an empty back is the work of the read.
    back.setPlainText("x");
    EXPECT_TRUE(rtf::readBytes(rtf::write(empty), back).complete);
    EXPECT_EQ(back.blockCount(), 1);
    EXPECT_TRUE(back.isEmpty());
}

// Written in steps, a document of megabytes is the same text, asked on the way; a no stops it.
TEST(RtfWriter, InStepsWritesTheSameAndStopsAtANo) {
    QTextDocument doc;
    QTextCursor cursor(&doc);
    QTextCharFormat red;
    red.setForeground(Qt::red);
    for (int line = 0; line < 40000; ++line) {
        cursor.insertText(QStringLiteral("area := pi*r^2 ' \u00e4 %1").arg(line), line % 7 ? QTextCharFormat() : red);
        cursor.insertBlock();
    }
    const QByteArray whole = rtf::write(doc);
    // Guards the test itself: a short text might be written without the callback being asked
    // twice.
    ASSERT_GT(whole.size(), 1 << 20);
    int asked = 0;
    // Always a yes, as asked is at least 1 after the increment; it only counts the questions.
    const std::optional<QByteArray> steps = rtf::write(doc, [&] { return ++asked > 0; });
    ASSERT_TRUE(steps);
    EXPECT_EQ(*steps, whole);
    EXPECT_GE(asked, 2);
    asked = 0;
    // A yes, then a no: the result is an empty optional, not a partial text, and no third question
    // follows.
    EXPECT_FALSE(rtf::write(doc, [&] { return ++asked < 2; }));
    EXPECT_EQ(asked, 2);
}

} // namespace
