/*
 * Checks how known names and comments of a worksheet are coloured and where the underlying keyword
 * tables get their values. The same names feed three routes: the token scanner, the RTF rebuild of
 * a whole text and the live highlighter on a document. The later part builds the keyword tables
 * through the insert menus and compares each shown constant with a reference or with the engine's
 * own value. Table entries are finished strings, so a changed number format shows only after the
 * tables are rebuilt.
 */
#include "worksheet/highlighter.h"
#include "worksheet/keywords.h"

#include "engine/evalstate.h"
#include "engine/modparser.h"
#include "matrixstore/matrixstore.h"
#include "platform/ui/rtfreader.h"
#include "services/numberformat.h"
#include "services/texts.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

// German texts, the engine tables and the keyword tables of the insert menus.
class HighlightTest : public ::testing::Test {
protected:
    HighlightTest()
    {
        ComBas::langOffset = 0;
        // The constants test leaves its own number format in this process-wide setting; without
        // the reset the tests after it would build their tables with it.
        ComBas::numberDisplay() = {};
        modParser::initParser(state, 8);
        buildKeywordTables(state, keywords);
    }

    // Every coloured token of a line as "token:colour".
    QStringList tokens(const QString& line) const
    {
        // Each entry reads token@position:colour, with the position counted from 1 and the colour
        // as an index into the RTF colour table.
        QStringList found;
        int start = 1;
        int t = 0;
        QString token;
        int colour = 0;
        while (highlight::nextKnownToken(line, start, int(line.size()), t, token, colour, names())) {
            found << QStringLiteral("%1@%2:%3").arg(token).arg(t).arg(colour);
            // The scan resumes behind the token just found; from the old start it would return the
            // same token for ever. In "sin(pi)" sin at 1 has length 3, so the next search starts
            // at 4 and finds pi at 5.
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
    // The order matters because \cfN picks an entry by its index: 1 colours functions, 2 comments,
    // 3 constants, variables and matrices. The live colouring shows the same values as #0000ff,
    // #4a9d2f and #c04000.
    EXPECT_EQ(highlight::colorTableRtf(),
              "\\red0\\green0\\blue0;\\red0\\green0\\blue255;\\red74\\green157\\blue47;"
              "\\red192\\green64\\blue0;");
}

TEST_F(HighlightTest, TokensOfLines)
{
    // The variable is stored as myVar but typed as myvar below: names match without regard to
    // case, and the token keeps the spelling of the line.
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
    // RTF gives font sizes in half points, so size 10 appears as \fs20. The sin inside the comment
    // must keep the comment colour, and the braces and the backslash must survive being read back.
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

// The whole-text rebuild reads the names of a term as the live colouring does: inside the term
// the running variable is no matrix, outside it the matrix again.
TEST_F(HighlightTest, DocumentLeavesARunningVariablePlain)
{
    MatrixField n;
    n.columns.push_back({{}, {1.0, 2.0}});
    state.matrices.storeMatrix(0, n, true, "N");
    // The matrix is stored as N and found as n. Were it unknown, the plain n inside the sum would
    // prove nothing.
    ASSERT_TRUE(state.matrices.isDataName("n"));
    const QString rtf = highlight::highlightedRtf("sum(n^2; n; 1; 5)+n", "Arial", 9, names());
    EXPECT_TRUE(rtf.contains("\\cf1 sum\\cf0 (n^2; n; 1; 5)+\\cf3 n\\cf0 ")) << rtf.toStdString();
}

TEST_F(HighlightTest, LiveColouringFormatsTokensAndComment)
{
    QTextEdit editor;
    QTextDocument& doc = *editor.document();
    WorksheetHighlighter highlighter(&doc, names());
    doc.setPlainText("1\na := sin(pi)");
    // The ranges are read from the block's layout, where a syntax highlighter puts its formats
    // without touching the document. They count from 0, so sin, which the token scanner would
    // report at 6, starts at 5 here.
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
    // No event loop runs between the insertion and this check, so the recolouring has to happen
    // within the edit. The comment range starts at the apostrophe, at 13, and covers its 10
    // characters, including the word sin.
    EXPECT_EQ(runs(), (QStringList{"5+3:#0000ff", "9+2:#c04000", "13+10:#4a9d2f"}));
    EXPECT_FALSE(doc.toHtml().contains("#0000ff"));
}

TEST_F(HighlightTest, KeywordTablesFromTheInsertMenus)
{
    // The lookup ignores case: BINCOEFF finds the entry spelled binCoeff.
    EXPECT_EQ(keywords.keywordSyntax.value("BINCOEFF"), "binCoeff(n; k)");
    EXPECT_EQ(keywords.keywordCaptions.value("binCoeff"), "Binomialkoeffizient");
    EXPECT_EQ(keywords.keywordSyntax.value("cBlack"), "rgb(0;0;0)");
    EXPECT_EQ(keywords.constantCaptions.value("cBlack"), "Schwarz");
    // A constant is also entered under its caption, with the symbol and its defining decimals
    // joined by a bar. The syntax entry of the symbol holds the value as shown, cut to 15
    // significant digits.
    EXPECT_EQ(keywords.keywordCaptions.value("Goldener Schnitt"), "c_phi|1.61803398874989484820");
    EXPECT_EQ(keywords.keywordSyntax.value("c_phi"), "1.61803398874989");
    EXPECT_TRUE(keywords.keywordSyntax.value("Pi").startsWith("3.14159265358979"));
    EXPECT_TRUE(keywords.keywordSyntax.value("solve").endsWith("Zahl)"));
    EXPECT_TRUE(keywords.keywordCaptions.value("dens_Norm").endsWith(" (Dichtefunktion)"));
    // The number format only decides whether there is an exponent; its own count of decimals gives
    // way to a long run of optional ones.
    EXPECT_EQ(constantValueFormat("0.00E+00"), "0.0################E+00");
    EXPECT_EQ(constantValueFormat("0.########"), "0.0################");
}

// The symbols of the constants submenus.
class ConstantSymbols : public InsertMenuSink {
public:
    void constantItem(int group, int, const QString& caption, const QString& tag) override
    {
        // Groups from kColourGroup on are left out, as are separators, whose caption is "-", and
        // items without a tag, which have no symbol to look up.
        if (group < kColourGroup && caption.trimmed() != u"-" && !tag.trimmed().isEmpty())
            symbols << tag.trimmed();
    }
    void colourSwatch(const QString&, qint32) override {}
    void operatorItem(int, const QString&, const QString&) override {}
    void functionMenu(int, const QString&) override {}
    void functionItem(int, int, const QString&, const QString&) override {}

    static constexpr int kColourGroup = 8;
    QStringList symbols;
};

// The number a shown value stands for, with either decimal mark.
std::optional<double> shownNumber(const QString& shown)
{
    bool ok = false;
    const double x = QString(shown).replace(u',', u'.').toDouble(&ok);
    return ok ? std::optional<double>(x) : std::nullopt;
}

// A value with 15 significant digits is within half a unit of its 15th digit.
bool sameTo15Digits(double shown, double reference)
{
    // For a leading digit of 1 the 15th digit is worth 1e-14, and half of that is 5e-15 of the
    // value. For a value near 9.8 the same factor allows almost ten times as much, so the check is
    // never too strict, only looser.
    return std::fabs(shown - reference) <= 5e-15 * std::fabs(reference);
}

TEST_F(HighlightTest, ConstantValuesShowTheirSignificantDigits)
{
    // The defining decimals of the constant table; the exact ones from mpmath.
    const struct {
        const char* symbol;
        double reference;
        // Small values stay in plain form down to c_G0 at 7.7e-05, while 1.26e-06 already needs an
        // exponent; the nine digits of c_c0 stay plain too.
        bool exponentForm;
    } cases[] = {
        {"Pi", 3.14159265358979323846, false},
        {"e", 2.71828182845904523536, false},
        {"c_em", 0.57721566490153286061, false},
        {"c_phi", 1.61803398874989484820, false},
        {"c_g", 9.80665, false},
        {"c_c0", 299792458, false},
        {"c_Z0", 376.730313461770655468, false},
        {"c_G0", 7.748091696e-05, false},
        {"c_e", 1.602176462e-19, true},
        {"c_h", 6.62606876e-34, true},
        {"c_h_", 1.054571596e-34, true},
        {"c_k", 1.3806503e-23, true},
        {"c_u", 1.66053873e-27, true},
        {"c_me", 9.10938188e-31, true},
        {"c_mp", 1.67262158e-27, true},
        {"c_mn", 1.67492716e-27, true},
        {"c_\u00B5B", 9.27400899e-24, true},
        {"c_\u00B5e", -9.284763625e-24, true},
        {"c_\u00B5n", -9.662364e-27, true},
        {"c_\u00B50", 1.25663706143591729539e-06, true},
        {"c_e0", 8.85418781762038985054e-12, true},
        {"c_NA", 6.02214199e+23, true},
    };
    for (const auto& c : cases) {
        const QString shown = keywords.keywordSyntax.value(QString::fromUtf8(c.symbol));
        SCOPED_TRACE(std::string(c.symbol) + " = " + shown.toStdString());
        const std::optional<double> value = shownNumber(shown);
        ASSERT_TRUE(value);
        EXPECT_TRUE(sameTo15Digits(*value, c.reference)) << *value;
        EXPECT_EQ(shown.contains(u'E'), c.exponentForm);
    }
    EXPECT_EQ(keywords.keywordSyntax.value("c_NA"), "6.02214199E+23");
    EXPECT_EQ(keywords.keywordSyntax.value("i"), QString::fromUtf8("i\u00B71"));

    // Every constant of the menus: its digits, whatever its size.
    ConstantSymbols menus;
    buildKeywordTables(state, keywords, &menus);
    // An empty or short list would let the loop below pass without checking much.
    ASSERT_GT(menus.symbols.size(), 40);
    for (const QString& symbol : menus.symbols) {
        const QString shown = keywords.keywordSyntax.value(symbol);
        SCOPED_TRACE(symbol.toStdString() + " = " + shown.toStdString());
        double imaginary = 0;
        const double value = modParser::evalWithVars(state, symbol, QString(), -1, 0, false, -1,
                                                     imaginary, false)
                                 .toDouble();
        // A constant with an imaginary part is shown with its unit, as in the entry for i, and
        // cannot be read as one real number.
        if (imaginary != 0)
            continue;
        const std::optional<double> number = shownNumber(shown);
        ASSERT_TRUE(number);
        EXPECT_TRUE(sameTo15Digits(*number, value)) << *number << " for " << value;
    }

    // With an exponent in the number format the constant value format shows them all.
    ComBas::numberDisplay().numberFormat = "0.00E+00";
    // The tables hold formatted strings, so the new format takes effect only through this rebuild.
    buildKeywordTables(state, keywords);
    EXPECT_EQ(keywords.keywordSyntax.value("c_e"), "1.602176462E-19");
    EXPECT_EQ(keywords.keywordSyntax.value("c_NA"), "6.02214199E+23");
    EXPECT_EQ(keywords.keywordSyntax.value("c_g"), "9.80665E+00");
}

} // namespace
