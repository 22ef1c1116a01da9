/*
 * Checks the two ways an RTF fragment is read: rtfToPlain flattens it to one line, and
 * fragmentDocument builds a text document with fonts, colours and tab stops. Several tests feed
 * both from the same text resource, whose language follows the global offset, and then inspect the
 * document through its blocks and its runs of equal formatting. The remaining tests fix the colour
 * table, the tab positions and the font substitution that such a document relies on.
 */
#include "services/ui/rtfplain.h"

#include "platform/ui/tests/rtfruns.h"
#include "services/rtfescape.h"
#include "services/texts.h"

#include <QFontDatabase>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

constexpr double kTol = 1e-9;

class FragmentTest : public ::testing::Test {
protected:
    // Runs even when an ASSERT leaves the test early, so the English offset can't leak into later
    // tests.
    void TearDown() override { ComBas::langOffset = 0; }
};

// Paragraph and line breaks become " - ", while a break at the very end and outer blanks vanish.
// The blank that ends a control word belongs to it, so "\par b" adds no extra space, but tabs and
// inner blanks stay. Control words are case-sensitive: "\Par" is unknown and is dropped without a
// break, giving "bc".
TEST(RtfToPlain, JoinsParagraphsAndDropsTheClosingOne) {
    struct Case {
        QString fragment;
        QString plain;
    } cases[] = {
        {"a\\par b", "a - b"},
        {"a\\par b\\par ", "a - b"},
        {"  \\b x\\b0  ", "x"},
        {"", ""},
        {"a\\line b\\Par c", "a - bc"},
        {"\\cf1 Sinus\\cf0 , Syntax: \\cf1\\b1 sin\\cf0\\b0 (x)", "Sinus, Syntax: sin(x)"},
        {"> x = 5", "> x = 5"},
        {"M\\par 1 \t2\\par 3 \t4", "M - 1 \t2 - 3 \t4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComBas::rtfToPlain(c.fragment), c.plain) << c.fragment.toStdString();
}

TEST_F(FragmentTest, ErrorTextOfAFunctionInBothLanguages) {
    // The blocks show how the plain text arises. The blank first paragraph leaves just its
    // separator, hence the leading "- "; the empty German one puts two separators side by side, "
    // -  - "; the blank last paragraph disappears with its break.
    struct Case {
        int langOffset;
        QStringList blocks;
        QString plain;
    } cases[] = {
        {0,
         {" ", "Funktion: INV(...)", "",
          "Kontrollieren Sie gegebenenfalls den Definitionsbereich der Funktion. ", " "},
         "- Funktion: INV(...) -  - Kontrollieren Sie gegebenenfalls den Definitionsbereich der "
         "Funktion."},
        // The English text's "\Par" is no control word the reader knows.
        {3000,
         {" ", "Function: INV(...)", "Check the domain of your formula if necessary! ", " "},
         "- Function: INV(...) - Check the domain of your formula if necessary!"},
    };
    for (const Case& c : cases) {
        ComBas::langOffset = c.langOffset;
        // The two arguments are the function's name and its argument text, which the resource
        // joins to "INV(...)".
        const QString fragment = ComBas::resText(3937, QStringList{"INV", "..."});
        const auto doc = ComBas::fragmentDocument(fragment);
        EXPECT_EQ(blockTexts(*doc), c.blocks);
        EXPECT_EQ(ComBas::rtfToPlain(fragment), c.plain);

        const std::vector<TextRun> runs = textRuns(*doc);
        // One run a non-empty paragraph, and the call's own run.
        ASSERT_EQ(runs.size(), size_t(c.blocks.size() - c.blocks.count(QString()) + 1));
        const TextRun call = runHolding(*doc, "INV(...)");
        EXPECT_EQ(call.text, "INV(...)");
        EXPECT_TRUE(call.bold());
        EXPECT_EQ(call.color(), QColor(255, 0, 0));
        for (const TextRun& run : runs) {
            if (run.text != call.text) {
                EXPECT_FALSE(run.bold()) << run.text.toStdString();
                // An invalid colour means that the run sets none and takes the default.
                EXPECT_FALSE(run.color().isValid()) << run.text.toStdString();
            }
        }
    }
}

TEST_F(FragmentTest, EscapedUserTextAppearsLiterally) {
    // The formula holds braces, something that looks like a bold command, two backslashes and an
    // umlaut. It must be escaped before it goes into the resource text, otherwise the reader would
    // take these as RTF.
    const QString formula = QStringLiteral("x{\\b1}\\\\ä");
    const QString fragment = ComBas::resText(3937, QStringList{ComBas::rtfEscape(formula), "1"});
    const auto doc = ComBas::fragmentDocument(fragment);
    const TextRun call = runHolding(*doc, formula + "(1)");
    EXPECT_EQ(call.text, formula + "(1)"); // one run: the text brings no formatting of its own
    EXPECT_TRUE(call.bold());
    EXPECT_EQ(call.color(), QColor(255, 0, 0));
    EXPECT_EQ(ComBas::rtfToPlain(fragment).count(formula + "(1)"), 1);
}

TEST(FragmentDocument, HasTheFramesColoursTabStopsAndFonts) {
    // Entry i - 1 belongs to \cf i; \cf0 has no entry because it means the default colour.
    const QColor colours[] = {{0, 0, 255},    {255, 0, 0},  {0, 255, 0},   {0, 0, 128},
                              {128, 0, 0},    {0, 128, 0},  {128, 0, 128}, {255, 0, 255},
                              {255, 255, 0},  {192, 64, 0}, {128, 128, 0}, {0, 255, 255},
                              {255, 255, 255}};
    QString fragment = "{\\cf0 c0}";
    for (int i = 1; i <= 13; ++i)
        fragment += QStringLiteral("{\\cf%1 c%1}").arg(i);
    // The "p" in font 1 is looked for below as π, since that font is the Symbol font.
    fragment += "{\\f0 f0}{\\f1 p}{\\f6 f6}";
    const auto doc = ComBas::fragmentDocument(fragment);

    EXPECT_FALSE(runHolding(*doc, "c0").color().isValid());
    for (int i = 1; i <= 13; ++i)
        EXPECT_EQ(runHolding(*doc, QStringLiteral("c%1").arg(i)).color(), colours[i - 1]) << i;

    const QList<QTextOption::Tab> tabs = doc->begin().blockFormat().tabPositions();
    ASSERT_EQ(tabs.size(), 4);
    // RTF measures in twips, 1440 to the inch; at 96 pixels an inch that is 15 to a pixel, so 142
    // twips lie at about 9.47 pixels and the default distance of 720 at 48.
    const int twips[] = {142, 300, 450, 600};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(tabs[i].position, twips[i] / 15.0, kTol);
    EXPECT_NEAR(doc->defaultTextOption().tabStopDistance(), 720 / 15.0, kTol);

    // This run names no font, so it shows the document's default family and size.
    const TextRun text = runHolding(*doc, "c1");
    EXPECT_EQ(text.family(), ComBas::substituteFamily("Arial"));
    EXPECT_NEAR(text.format.fontPointSize(), 9.0, kTol);
    EXPECT_EQ(runHolding(*doc, "f0").family(), ComBas::substituteFamily("MS Sans Serif"));
    EXPECT_EQ(runHolding(*doc, "f6").family(), ComBas::substituteFamily("Arial Narrow"));
    // Symbol text is held as Unicode, in a font that has the character.
    EXPECT_EQ(runHolding(*doc, QStringLiteral("π")).family(), ComBas::substituteFamily("Symbol"));
}

TEST(FragmentDocument, SubstitutesInstalledLookAlikes) {
    const QStringList installed = QFontDatabase::families();
    for (const char* family : {"MS Sans Serif", "Arial", "Arial Narrow", "Symbol", "WP MathA"}) {
        const QString substitute = ComBas::substituteFamily(family);
        // The result depends on the machine: either an installed look-alike or, failing that, the
        // requested name itself.
        EXPECT_TRUE(substitute == family || installed.contains(substitute)) << family;
    }
    if (installed.contains("Liberation Sans Narrow")) {
        EXPECT_EQ(ComBas::substituteFamily("Arial Narrow"), "Liberation Sans Narrow");
    }
    // A family without a substitute comes back unchanged, installed or not.
    EXPECT_EQ(ComBas::substituteFamily("Courier New"), "Courier New");
}

} // namespace
