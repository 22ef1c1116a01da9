/*
 * Checks the help offered for the caret's place in a worksheet line. The line tests compare the
 * exact RTF or plain string from helpText, or the columns from bracketMarks; the last test drives
 * HelpBarController on a real editor and reads its signals and extra selections. Help text and
 * controller get pointers to the fixture's keyword tables and engine state, so the fixture must
 * outlive them. The line functions count columns from 1, whereas crlf caret positions count from 0
 * over the whole text.
 */
#include "worksheet/crlfpositions.h"
#include "worksheet/helpbar.h"
#include "worksheet/keywords.h"

#include "engine/evalstate.h"
#include "engine/modparser.h"
#include "services/numberformat.h"
#include "services/texts.h"

#include <QSignalSpy>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

// German texts; the keyword tables of the insert menus; x is a user variable holding 5.
class HelpBarTest : public ::testing::Test {
protected:
    HelpBarTest()
    {
        // Language and number display are process-wide, so each test sets them afresh; values left
        // by another test would change the expected strings.
        ComBas::langOffset = 0;
        ComBas::numberDisplay() = {};
        modParser::initParser(state, 8);
        buildKeywordTables(state, keywords);
        state.userVars.Add("x", "5", 0, "");
    }
    // The help for a line with "|" standing for the caret.
    QString help(QString line, bool visible = true) const
    {
        // The bar's index is the number of characters before the caret, so adding 1 gives the
        // column of the character behind it: "si|n(x)" gives 3, the n.
        const int c = int(line.indexOf(u'|')) + 1;
        line.remove(u'|');
        return helpbar::helpText(line, c, visible, sources());
    }
    helpbar::DescriptionSources sources() const { return {&keywords, &state, nullptr}; }

    EvalState state;
    KeywordTables keywords;
};

TEST_F(HelpBarTest, FunctionArgumentAtTheCaretIsBold)
{
    EXPECT_EQ(help("binCoeff(5;| 2)"),
              "\\cf1 Binomialkoeffizient\\cf0 , Syntax: \\cf1\\b1 binCoeff\\cf0\\b0 (n;\\b1  k\\b0 )");
    EXPECT_EQ(help("binCoeff(|5; 2)"),
              "\\cf1 Binomialkoeffizient\\cf0 , Syntax: \\cf1\\b1 binCoeff\\cf0\\b0 (\\b1 n\\b0 ; k)");
    EXPECT_EQ(help("binCoeff(5; 2;| 3)"), // beyond the last argument: none bold
              "\\cf1 Binomialkoeffizient\\cf0 , Syntax: \\cf1\\b1 binCoeff\\cf0\\b0 (n; k)");
    // The semicolon belongs to the inner bracket. With the help bar hidden the result is plain
    // text behind "> ", so no argument is marked.
    EXPECT_EQ(help("binCoeff(5; (1;| 2))", false),
              "> Binomialkoeffizient, Syntax: binCoeff(n; k)");
}

TEST_F(HelpBarTest, NameUnderTheCaret)
{
    EXPECT_TRUE(help("si|n(x)").startsWith("\\cf1 Sinus (sin)\\cf0 , Syntax: sin(x)"));
    EXPECT_EQ(help("sin|(x)"), "");
    EXPECT_EQ(help("|12+1"), "");
    // Between digits the e is an exponent, not the constant e, so there is no help.
    EXPECT_EQ(help("2|e5"), "");
    EXPECT_EQ(help("1+|x"), "> x = 5");
    EXPECT_EQ(helpbar::helpBarFragment(help("1+|x")), "x = 5");
    EXPECT_EQ(helpbar::statusHint(help("1+|x", false)), "> x = 5");
    EXPECT_TRUE(help("2*c_|g").startsWith("\\cf1 Erdbeschleunigung g\\cf0 : c_g = 9.80665"));
}

TEST_F(HelpBarTest, UserTextIsEscapedBeforeItEntersRichText)
{
    state.userVars.Add("y", "{\\b1 5}", 0, "");
    state.userConsts.add({"k1", "a {bold} \\b1 note", 2.5, 0});
    EXPECT_EQ(help("|y"), "> y = \\{\\\\b1 5\\}");
    EXPECT_EQ(help("|k1"), "\\cf1 a \\{bold\\} \\\\b1 note\\cf0 : k1 = 2.5");
}

TEST_F(HelpBarTest, BracketMarks)
{
    // Columns are 1-based and 0 means no mark. In "((1)+2)" the bracket at 7 skips the inner pair
    // and finds 1; in "(1 ' )" the closing bracket lies behind the comment sign and does not
    // count.
    struct Case {
        QString line;
        int c;
        helpbar::BracketMarks expected;
    } cases[] = {
        {"(1+2)", 5, {5, 1, 0}},
        {"(1+2)", 1, {1, 5, 0}},
        {"1+2)", 4, {0, 0, 4}},
        {"(1+2", 1, {0, 0, 0}},
        {"((1)+2)", 7, {7, 1, 0}},
        {"(1 ' )", 1, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const helpbar::BracketMarks m = helpbar::bracketMarks(c.line, c.c);
        EXPECT_EQ(m.underlined1, c.expected.underlined1) << c.line.toStdString();
        EXPECT_EQ(m.underlined2, c.expected.underlined2) << c.line.toStdString();
        EXPECT_EQ(m.struckThrough, c.expected.struckThrough) << c.line.toStdString();
    }
}

TEST_F(HelpBarTest, ControllerMarksAndReportsWithoutEditingTheText)
{
    QTextEdit editor;
    editor.show();
    editor.setPlainText("1\nx+1)");
    HelpBarController controller(editor, sources());
    QSignalSpy help(&controller, &HelpBarController::helpBarTextChanged);
    QSignalSpy pos(&controller, &HelpBarController::positionChanged);
    crlf::placeCaret(editor, 6); // before ")"
    controller.selChange();
    ASSERT_EQ(editor.extraSelections().size(), 1);
    EXPECT_TRUE(editor.extraSelections()[0].format.fontStrikeOut());
    EXPECT_EQ(editor.extraSelections()[0].cursor.selectedText(), ")");
    EXPECT_EQ(pos.takeLast().at(0).toString(), "Z: 2, S: 4");

    crlf::placeCaret(editor, 3);
    controller.selChange();
    EXPECT_TRUE(editor.extraSelections().isEmpty());
    EXPECT_EQ(help.takeLast().at(0).toString(), "x = 5");

    controller.setHelpBarVisible(false);
    // The spy is created after the bar is hidden, so it records only the hint that the next
    // selChange sends.
    QSignalSpy hint(&controller, &HelpBarController::statusHintChanged);
    controller.selChange();
    EXPECT_EQ(hint.takeLast().at(0).toString(), "> x = 5");
    EXPECT_EQ(crlf::text(*editor.document()), "1\r\nx+1)");
}

} // namespace
