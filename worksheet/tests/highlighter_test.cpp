#include "worksheet/highlighter.h"
#include "worksheet/keywords.h"

#include "engine/evalstate.h"
#include "engine/modparser.h"
#include "platform/ui/rtfreader.h"
#include "services/numberformat.h"
#include "services/texts.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

// German texts, the engine tables and the keyword tables of the insert menus.
class HighlightTest : public ::testing::Test {
protected:
    HighlightTest()
    {
        ComBas::langOffset = 0;
        ComBas::numberDisplay() = {};
        modParser::initParser(state, 8);
        buildKeywordTables(state, keywords);
    }

    // Every coloured token of a line as "token:colour".
    QStringList tokens(const QString& line) const
    {
        QStringList found;
        int start = 1;
        int t = 0;
        QString token;
        int colour = 0;
        while (highlight::nextKnownToken(line, start, int(line.size()), t, token, colour, names())) {
            found << QStringLiteral("%1@%2:%3").arg(token).arg(t).arg(colour);
            start = t + int(token.size());
        }
        return found;
    }
    highlight::KnownNames names() const { return {&state, &keywords}; }

    EvalState state;
    KeywordTables keywords;
};

TEST_F(HighlightTest, ColourTableHasOneEntryPerColour)
{
    EXPECT_EQ(highlight::colorTableRtf(),
              "\\red0\\green0\\blue0;\\red0\\green0\\blue255;\\red74\\green157\\blue47;"
              "\\red192\\green64\\blue0;");
}

TEST_F(HighlightTest, TokensOfLines)
{
    state.userVars.Add("myVar", "5", 0, "");
    const struct {
        QString line;
        QStringList expected;
    } cases[] = {
        {"sin(pi)", {"sin@1:1", "pi@5:3"}},
        {"SIN(x)", {"SIN@1:1"}},
        {"1e-3", {}},
        {"3*e", {"e@3:3"}},
        {"e+1", {"e@1:3"}},
        {"2e5", {}},
        {"xsin + cos(1)", {"cos@8:1"}},
        {"x2 := myvar*cBlack", {"myvar@7:3", "cBlack@13:3"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tokens(c.line), c.expected) << c.line.toStdString();
}

TEST_F(HighlightTest, DocumentColoursNamesAndCommentsAndKeepsTheText)
{
    const QString rtf =
        highlight::highlightedRtf("a := 5 ' note sin\r\nsin(pi) {x}\\", "Courier New", 10, names());
    EXPECT_TRUE(rtf.contains("{\\f2\\fmodern Courier New;}}"));
    EXPECT_TRUE(rtf.contains("\\plain\\f2\\fs20 "));
    EXPECT_TRUE(rtf.contains("a := 5 \\cf2 ' note sin\\cf0 \\par \\cf1 sin\\cf0 (\\cf3 pi\\cf0 )"));
    QTextDocument doc;
    ASSERT_TRUE(rtf::readText(rtf, doc).complete);
    EXPECT_EQ(doc.toPlainText(), "a := 5 ' note sin\nsin(pi) {x}\\");
    EXPECT_TRUE(highlight::highlightedRtf("", "Arial", 9, names()).endsWith("\\fs18 \\par}"));
}

TEST_F(HighlightTest, LiveColouringFormatsTokensAndComment)
{
    QTextEdit editor;
    QTextDocument& doc = *editor.document();
    WorksheetHighlighter highlighter(&doc, names());
    doc.setPlainText("1\na := sin(pi)");
    const auto runs = [&doc] {
        QStringList out;
        for (const QTextLayout::FormatRange& r : doc.lastBlock().layout()->formats())
            out << QStringLiteral("%1+%2:%3")
                       .arg(r.start)
                       .arg(r.length)
                       .arg(r.format.foreground().color().name());
        return out;
    };
    EXPECT_EQ(runs(), (QStringList{"5+3:#0000ff", "9+2:#c04000"}));
    // Typing recolours the changed line at once; the text itself holds no colours.
    QTextCursor cursor(doc.lastBlock());
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.insertText(" ' note sin");
    EXPECT_EQ(runs(), (QStringList{"5+3:#0000ff", "9+2:#c04000", "13+10:#4a9d2f"}));
    EXPECT_FALSE(doc.toHtml().contains("#0000ff"));
}

TEST_F(HighlightTest, KeywordTablesFromTheInsertMenus)
{
    EXPECT_EQ(keywords.keywordSyntax.value("BINCOEFF"), "binCoeff(n; k)");
    EXPECT_EQ(keywords.keywordCaptions.value("binCoeff"), "Binomialkoeffizient");
    EXPECT_EQ(keywords.keywordSyntax.value("cBlack"), "rgb(0;0;0)");
    EXPECT_EQ(keywords.constantCaptions.value("cBlack"), "Schwarz");
    EXPECT_EQ(keywords.keywordCaptions.value("Goldener Schnitt"), "c_phi|1.61803398874989484820");
    EXPECT_EQ(keywords.keywordSyntax.value("c_phi"), "1.61803398874989");
    EXPECT_EQ(keywords.keywordSyntax.value("i"), "0.0");
    EXPECT_TRUE(keywords.keywordSyntax.value("Pi").startsWith("3.14159265358979"));
    EXPECT_TRUE(keywords.keywordSyntax.value("solve").endsWith("Zahl)"));
    EXPECT_TRUE(keywords.keywordCaptions.value("dens_Norm").endsWith(" (Dichtefunktion)"));
    EXPECT_EQ(constantValueFormat("0.00E+00"), "0.0################E+00");
    EXPECT_EQ(constantValueFormat("0.########"), "0.0################");
}

} // namespace
