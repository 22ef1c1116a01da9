#include "worksheet/tests/worksheetfixture.h"

#include "worksheet/highlighter.h"
#include "worksheet/resultline.h"

#include "functions/unittable.h"
#include "matrixstore/matrixtext.h"
#include "platform/core/keystate.h"
#include "services/names.h"

#include <QClipboard>
#include <QMimeData>

namespace {

const QString kBreak = QStringLiteral(" \\par\\par ");

class Enter : public WorksheetTest {
protected:
    Enter()
        : WorksheetTest({{"QUIET", 1, [](FunctionCall& c) { // a plot command, say
                              c.state().resultType = ResultType::Command;
                              c.state().resultComment.clear();
                              c.state().plotFormulaText = "plot(x)";
                              c.push(0);
                          }},
                         {"NOTE", 1, [](FunctionCall& c) {
                              c.state().resultType = ResultType::Message;
                              c.state().resultComment.clear();
                              c.push(0);
                          }}})
    {
    }

    QString lastMessage() const
    {
        return messages.shown.empty() ? QString() : messages.shown.back().body;
    }
};

TEST_F(Enter, TheResultGoesToANewLineBelowTheCaretLine)
{
    setText("2+3", 3);
    enter();
    EXPECT_EQ(text(), "2+3\r\n 5\r\n");
    EXPECT_EQ(caret(), 9); // on the empty line below the result

    setText("x\r\n2+3\r\ny", 4); // caret in the middle of a line that is not the last
    enter();
    EXPECT_EQ(text(), "x\r\n2+3\r\n 5\r\n\r\ny"); // the next formula gets a line of its own
    EXPECT_EQ(caret(), 12);

    setText("2+3", 1); // last line, caret in the middle
    enter();
    EXPECT_EQ(text(), "2+3\r\n 5\r\n");
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Enter, TypingOnAfterEnterStartsALineOfItsOwn)
{
    // Lines typed one after another as a person types them, each followed by Enter.
    struct {
        const char* start;
        int at; // where the caret starts, -1 at the end
        QStringList typed;
        QStringList expected; // the sheet's lines afterwards; "~" any result line
    } cases[] = {
        {"", -1, {"2+3", "sin(pi)", "7*6"}, {"2+3", " 5", "sin(pi)", "~", "7·6", " 42", ""}},
        {"", -1, {"quiet(1)", "1+1", "2+2"}, {"quiet(1)", "1+1", " 2", "2+2", " 4", ""}},
        {"2+3\r\n 5\r\n", -1, {"4*4"}, {"2+3", " 5", "4·4", " 16", ""}}, // a sheet opened so
        {"\r\n\r\n", 0, {"2+3", "4*4"}, {"2+3", " 5", "4·4", " 16", ""}}, // empty lines below
    };
    for (const auto& c : cases) {
        setText(c.start, c.at < 0 ? int(strlen(c.start)) : c.at);
        for (const QString& line : c.typed) {
            type(line);
            enter();
        }
        const QStringList lines = text().split("\r\n");
        ASSERT_EQ(lines.size(), c.expected.size()) << text().toStdString();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (c.expected[i] == "~")
                EXPECT_TRUE(lines[i].startsWith(' ')) << text().toStdString();
            else
                EXPECT_EQ(lines[i], c.expected[i]) << text().toStdString();
        }
        EXPECT_EQ(caret(), crlf::length(*editor.document())) << c.start; // on the last line
    }
    EXPECT_TRUE(messages.shown.empty());

    // In the middle of the sheet an empty line below the result is taken, or made.
    setText("2+3\r\n\r\nx", 3);
    enter();
    EXPECT_EQ(text(), "2+3\r\n 5\r\n\r\nx");
    EXPECT_EQ(caret(), 9);
    setText("2+3\r\nx", 3);
    enter();
    EXPECT_EQ(text(), "2+3\r\n 5\r\n\r\nx");
    EXPECT_EQ(caret(), 9);
}

TEST_F(Enter, StatementsAndAssignments)
{
    EXPECT_EQ(evaluated("a := 2; a*3"), "a := 2; a·3\r\n 6\r\n");
    int vType = -1;
    QString error;
    EXPECT_EQ(state.userVars.Value("a", vType, error), "2");
    EXPECT_EQ(vType, 0);

    // A trailing ";" keeps the line quiet; the next formula gets a line of its own.
    setText("a := 5;\r\nxy", 2);
    enter();
    EXPECT_EQ(text(), "a := 5;\r\n\r\nxy");
    EXPECT_EQ(caret(), 9);
    EXPECT_EQ(state.userVars.Value("a", vType, error), "5");

    EXPECT_EQ(evaluated("b := 3-2i"), "b := 3-2i\r\n 3 - i*2\r\n");
    EXPECT_EQ(state.userVars.Value("b", vType, error), "3 - i·2");
    EXPECT_TRUE(messages.shown.empty());
}

// A tab reads as a blank where a blank may stand: a line of tabs, or of tabs and a comment,
// is as quiet as an empty one.
TEST_F(Enter, ALineOfTabsAloneIsQuiet)
{
    for (const QString& line : {QStringLiteral("\t"), QStringLiteral("\t\t"),
                               QStringLiteral("\t'note"), QStringLiteral("\t;")}) {
        setText(line, int(line.size()));
        enter();
        EXPECT_EQ(text(), line + "\r\n") << line.toStdString();
    }
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Enter, AssignmentNamesAreJudged)
{
    state.userConsts.add({"kk", "Meine", 3.0});
    struct {
        const char* line;
        QString message;
    } cases[] = {
        {"sin := 2", ComBas::resText(2763, "sin")},
        {"2x := 1", ComBas::resText(3947, "2x")}, // as typed, not as the formula reads
        {"end := 5", ComBas::resText(3359, "end")}, // a word the program keeps
        {"a b := 1", ComBas::resText(3948, QStringList{"a b", ComBas::nameChars})},
        {"KK := 5", ComBas::resText(2763, "KK")}, // the user constant kk would hide it
        // Names kept for the diagram commands say so.
        {"S := 5", ComBas::resText(3385, "S")},
        {"T := 5", ComBas::resText(3385, "T")},
        {"Y := 5", ComBas::resText(3385, "Y")},
        {"F := 5", ComBas::resText(3385, "F")},
        {"theta := 5", ComBas::resText(3385, "theta")},
        {"x1 := 5", ComBas::resText(3385, "x1")},
    };
    for (const auto& c : cases) {
        messages.shown.clear();
        EXPECT_EQ(evaluated(c.line), c.line + QString("\r\n")); // no result line
        ASSERT_EQ(messages.shown.size(), 1u) << c.line;
        EXPECT_EQ(messages.shown[0].body, c.message);
        EXPECT_EQ(messages.shown[0].title, "");
        EXPECT_EQ(messages.shown[0].style, 103);
    }
    EXPECT_EQ(state.userVars.Count(), 2); // True and False only
    // The constant stays, and its use says so.
    EXPECT_EQ(evaluated("kk*2"),
              QStringLiteral("kk·2\r\n 6\r\n") +
                  ComBas::resText(3711, QStringList{"KK", "KK := 5", "KK1 := 5"}) +
                  QStringLiteral("\r\n"));

    // A refused name, as an evaluation error, leaves its line as typed with the name marked;
    // the next keys go to a line of their own.
    for (const char* refused : {"2x := 1", "sin := 2", "1/0"}) {
        messages.shown.clear();
        setText("1+1\r\n 2\r\n" + QString(refused), 9);
        enter();
        ASSERT_EQ(messages.shown.size(), 1u) << refused;
        type("y");
        EXPECT_EQ(text(), "1+1\r\n 2\r\n" + QString(refused) + "\r\ny") << refused;
    }
    setText(" sin := 2", 0);
    enter();
    EXPECT_EQ(highlight::faultsOf(editor.document()->firstBlock()),
              (std::vector<std::pair<qsizetype, qsizetype>>{{1, 4}}));

    // A refused name does not stop the statements after it, nor undo those before.
    messages.shown.clear();
    EXPECT_EQ(evaluated("a := 1; sin := 2; _b := 4"), "a := 1; sin := 2; _b := 4\r\n 4\r\n");
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(state.userVars.Existence("a"));
    EXPECT_TRUE(state.userVars.Existence("_b"));
    EXPECT_FALSE(state.userVars.Existence("sin"));
}

TEST_F(Enter, AnAssignmentReplacesANamedMatrix)
{
    MatrixField m;
    m.columns.push_back({QString(), {1, 2}});
    state.matrices.storeMatrix(state.matrices.getFreeDataSlot(0), m, true, "M");
    ASSERT_TRUE(state.matrices.isDataName("M"));

    EXPECT_EQ(evaluated("M := 4"), "M := 4\r\n 4\r\n");
    EXPECT_FALSE(state.matrices.isDataName("M"));
    EXPECT_TRUE(state.userVars.Existence("M"));
}

// "name :=" with no formula after it, or only a comment, gives no value: a message, and the
// name keeps what it holds; so does an Enter on the head line of a matrix result.
TEST_F(Enter, AnAssignmentWithoutAFormulaKeepsTheValue)
{
    evaluated("a := 5");
    for (const QString line : {"a :=", "a :=   ", "a := ' forgot", "a:=' forgot"}) {
        SCOPED_TRACE(line.toStdString());
        messages.shown.clear();
        EXPECT_EQ(evaluated(line), line + "\r\n");
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_TRUE(lastMessage().contains(ComBas::resText(3181, QStringList{"a"}))) << lastMessage().toStdString();
        int vType = -1;
        QString error;
        EXPECT_EQ(state.userVars.Value("a", vType, error), "5");
    }

    StoreMatrixText form(state.matrices);
    editor.setMatrixTextForm(&form);
    const QString sheet = evaluated("M := matrix(1:2; 3:4)");
    const QStringList lines = sheet.split("\r\n");
    ASSERT_GE(lines.size(), 3);
    ASSERT_EQ(lines[1], " M := ");
    messages.shown.clear();
    setText(sheet, int(lines[0].size() + 2 + lines[1].size())); // the end of the head line
    enter();
    EXPECT_EQ(text(), sheet);
    EXPECT_EQ(messages.shown.size(), 1u);
    const std::optional<int> id = state.matrices.findMatrix("M");
    ASSERT_TRUE(id);
    EXPECT_EQ(state.matrices.getMatrix(*id).rowCount(), 2);
    EXPECT_FALSE(state.userVars.Existence("M"));
    editor.setMatrixTextForm(nullptr);
}

TEST_F(Enter, LocalVariablesAndUnmatchedBrackets)
{
    const int variables = state.userVars.Count();
    EXPECT_EQ(evaluated("x^2 _$ x=3"), "x^2 _$ x=3\r\n 9\r\n");
    EXPECT_EQ(state.userVars.Count(), variables);

    EXPECT_EQ(evaluated("x _$ x=1 _$ y=2"), "x _$ x=1 _$ y=2\r\n");
    EXPECT_EQ(lastMessage(), ComBas::resText(2520, "_$"));
    EXPECT_EQ(messages.shown.back().title, "Error while calculating");

    EXPECT_EQ(evaluated("2+3)*4"), "2+3)·4\r\n"); // refused, never cut to 2+3
    EXPECT_EQ(lastMessage(),
              ComBas::resText(3930) + kBreak + ComBas::resText(3932, "(") + kBreak +
                  ComBas::resText(3308, QStringList{"1", "4", "2+3\\b\\cf2 )\\cf0\\b0 \\u183?4"}));
}

// A local hides a matrix, a variable or a constant of its name in the terms of the locals after
// it as well as in the statement.
TEST_F(Enter, ALocalHidesItsNameInTheValuesOfTheLocalsAfterIt)
{
    MatrixField m;
    m.columns.push_back({QString(), {1, 2}});
    state.matrices.storeMatrix(state.matrices.getFreeDataSlot(0), m, true, "A");
    evaluated("aa := 10");
    struct {
        const char* line;
        const char* result;
    } cases[] = {
        {"a*b _$ a=2; b=a+1", " 6"},        // a matrix A
        {"aa*bb _$ aa=2; bb=aa+1", " 6"},   // a variable aa = 10
        {"bb _$ e=2; bb=e+1", " 3"},        // the constant e
        {"bb _$ pi=1; bb=pi*2; cc=bb", " 2"}, // a chain of three
    };
    for (const auto& c : cases) {
        messages.shown.clear();
        const QString expected = QString(c.line).replace('*', u'\u00B7') + "\r\n" + c.result + "\r\n";
        EXPECT_EQ(evaluated(c.line).toStdString(), expected.toStdString())
            << lastMessage().toStdString();
    }
    EXPECT_EQ(evaluated("aa"), "aa\r\n 10\r\n"); // outside, the names mean what they meant
    EXPECT_TRUE(state.matrices.isDataName("A"));
}

TEST_F(Enter, ResultLinesByResultType)
{
    struct {
        const char* line;
        const char* result;
    } cases[] = {
        {"-2i", " -i*2"},           {"3-2i", " 3 - i*2"},     {"num2hex(255)", " FF"},
        {"num2bin(5)", " 101"},     {"1=1", " True"},         {"note(1)", " 0"},
        {"2^0.5", " 1.41421356"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(evaluated(c.line), QString(c.line) + "\r\n" + c.result + "\r\n");
    EXPECT_TRUE(messages.shown.empty());

    EXPECT_EQ(evaluated("num2roman(0)"), "num2roman(0)\r\n");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(lastMessage().startsWith("Error in the formula" + kBreak)) << lastMessage().toStdString();
    EXPECT_GT(lastMessage().size(), ("Error in the formula" + kBreak).size()); // with its reason
    EXPECT_EQ(messages.shown.back().title, "Error while calculating");
}

TEST_F(Enter, DecimalCommaMode)
{
    ComBas::numberDisplay().decimalMode = 1;
    type("1.5/6");
    EXPECT_EQ(text(), "1,5/6"); // the decimal key types the display separator
    enter();
    EXPECT_EQ(text(), "1,5/6\r\n 0,25\r\n");
    EXPECT_EQ(evaluated("2,5-3i"), "2,5-3i\r\n 2,5 - i*3\r\n");

    ComBas::numberDisplay().decimalMode = 0;
    editor.clear();
    type("1,5");
    EXPECT_EQ(text(), "1.5");
}

// The decimal key writes the display's mark, but a line that fails stays as typed, also in the
// text that is saved; a number typed with thousands separators is named as such, with the way
// to write it. A line that succeeds keeps the marks the key wrote.
TEST_F(Enter, AFailedLineKeepsTheDecimalMarksAsTyped)
{
    struct Row {
        int decimalMode;
        QString typed, line, said; // the line after Enter; a piece of the message, or the result
    };
    const Row rows[] = {
        {0, "big := 1,000,000*2", "big := 1,000,000\u00b72",
         "The number \\b 1,000,000 \\b0 parts its thousands with \",\". Numbers are written "
         "here without a thousands separator: \\b 1000000 \\b0."},
        {0, "1,000.25+1", "1,000.25+1", "without a thousands separator: \\b 1000.25 \\b0"},
        {1, "1.000.000+1", "1.000.000+1", "with \".\". Numbers"},
        // A date keeps the points it was typed with, whatever the decimal sign.
        {1, "dateDiff(1.1.2026; 31.01.2026; d)", "dateDiff(1.1.2026; 31.01.2026; d)", " 30"},
        {1, "date2num(31.01.2026)+0.5", "date2num(31.01.2026)+0,5", " 46053,5"},
        {0, "1,5+foo", "1,5+foo", "foo"},
        {0, "1,5+1", "1.5+1", " 2.5"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed.toStdString());
        ComBas::numberDisplay().decimalMode = row.decimalMode;
        messages.shown.clear();
        const QStringList lines = evaluated(row.typed).split(QStringLiteral("\r\n"));
        EXPECT_EQ(lines.front(), row.line);
        if (messages.shown.empty())
            EXPECT_EQ(lines.value(1), row.said);
        else
            EXPECT_TRUE(lastMessage().contains(row.said)) << lastMessage().toStdString();
    }
    ComBas::numberDisplay().decimalMode = 0;
}

TEST_F(Enter, ErrorsWriteNothingAndTheNextFormulaGetsALineOfItsOwn)
{
    setText("x\r\n1/0", 4);
    enter();
    EXPECT_EQ(text(), "x\r\n1/0\r\n");
    EXPECT_EQ(caret(), 8);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(lastMessage().startsWith("Error while calculating" + kBreak));

    // An error in an earlier statement does not stop the later ones.
    EXPECT_EQ(evaluated("1/0; 7"), "1/0; 7\r\n 7\r\n");
}

// The message names the line and column of the fault and marks it in the statement as typed;
// while it is open the caret stands there: behind the faulty piece, or where a bracket or an
// operand is missing. The piece stays marked in the line.
TEST_F(Enter, TheMessageNamesThePlaceOfTheFaultWhichStaysMarkedInTheLine)
{
    struct Row {
        QString line;
        int caret; // while the message is open
        QString column;
        QString marked; // the statement as the message marks it
        std::pair<qsizetype, qsizetype> piece;
    };
    const Row rows[] = {
        {"sin(", 4, "4", "sin\\b\\cf2 (\\cf0\\b0 ", {3, 4}},
        {"(1+2", 4, "1", "\\b\\cf2 (\\cf0\\b0 1+2", {0, 1}},
        {"2+3)*4", 4, "4", "2+3\\b\\cf2 )\\cf0\\b0 *4", {3, 4}},
        {"3+*4", 2, "2", "3\\b\\cf2 +*\\cf0\\b0 4", {1, 3}},
        {"5*", 2, "2", "5\\b\\cf2 *\\cf0\\b0 ", {1, 2}},
        {"2^ -x", 4, "2", "2\\b\\cf2 ^ -\\cf0\\b0 x", {1, 4}},
        {"foo(3)+1", 3, "1", "\\b\\cf2 foo\\cf0\\b0 (3)+1", {0, 3}},
        {"v := 2q+1", 7, "7", "v := 2\\b\\cf2 q\\cf0\\b0 +1", {6, 7}},
        {"1/2+3/0", 7, "6", "1/2+3\\b\\cf2 /0\\cf0\\b0 ", {5, 7}},
        {"2+3;  1/0 ", 9, "8", "1\\b\\cf2 /0\\cf0\\b0 ", {7, 9}},
        {"sum(k/0;k;1;2)", 7, "6", "sum(k\\b\\cf2 /0\\cf0\\b0 ;k;1;2)", {5, 7}},
        {"ln(0)+ln(1)", 2, "1", "\\b\\cf2 ln\\cf0\\b0 (0)+ln(1)", {0, 2}},
        {"ab+b", 4, "4", "ab+\\b\\cf2 b\\cf0\\b0 ", {3, 4}}, // not the b of ab
        {"conv(1;m/s;km/h)/(1-1)", 17, "17", // not the "/" of a unit
         "conv(1;m/s;km/h)\\b\\cf2 /\\cf0\\b0 (1-1)", {16, 17}},
        {"x", 1, "1", "\\b\\cf2 x\\cf0\\b0 ", {0, 1}}, // the statement is the faulty piece
    };
    state.units = &programUnitTable();
    EXPECT_EQ(evaluated("ab := 1"), "ab := 1\r\n 1\r\n");
    int caretWhenShown = -1;
    messages.onShow = [&] { caretWhenShown = caret(); };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line.toStdString());
        messages.shown.clear();
        setText(row.line, 0);
        enter();
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(caretWhenShown, row.caret);
        const QString place = ComBas::resText(3308, QStringList{"1", row.column, row.marked});
        EXPECT_TRUE(lastMessage().endsWith("\\par " + place)) << lastMessage().toStdString();
        EXPECT_EQ(highlight::faultsOf(editor.document()->firstBlock()),
                  (std::vector<std::pair<qsizetype, qsizetype>>{row.piece}));
    }
    messages.onShow = nullptr;

    // A long statement is quoted short: the mark and a little on each side of it.
    const QString before = QString("1+").repeated(300) + "1";
    const QString after = QString("+1").repeated(300);
    messages.shown.clear();
    setText(before + "/0" + after, 0);
    enter();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(lastMessage().contains(before.right(40) + "\\b\\cf2 /0\\cf0\\b0 " + after.left(40)))
        << lastMessage().toStdString();
    EXPECT_LT(lastMessage().size(), 600) << lastMessage().toStdString();

    // The line is named as well; the mark goes when the line is edited, or evaluated without fault.
    setText("1+1\r\n 2\r\nsin(", 9);
    enter();
    EXPECT_TRUE(lastMessage().endsWith(
        ComBas::resText(3308, QStringList{"3", "4", "sin\\b\\cf2 (\\cf0\\b0 "})));
    const QTextBlock failed = editor.document()->findBlockByNumber(2);
    EXPECT_FALSE(highlight::faultsOf(failed).empty());
    crlf::placeCaret(editor, 13);
    type("0");
    EXPECT_TRUE(highlight::faultsOf(failed).empty());
    setText("1/0", 0);
    enter();
    ASSERT_FALSE(highlight::faultsOf(editor.document()->firstBlock()).empty());
    crlf::placeCaret(editor, 0);
    messages.shown.clear();
    type("2");
    crlf::placeCaret(editor, 0);
    enter(); // 21/0 fails again: marked again
    EXPECT_FALSE(highlight::faultsOf(editor.document()->firstBlock()).empty());
}

// A sheet kept from the last session holds its assignments as text: a name that another line
// assigns, but that has no value yet, gets a note that names that line.
TEST_F(Enter, AnUnknownNameThatAnotherLineAssignsNamesThatLine)
{
    const QString kept = "' kept\r\nradius := 2.5\r\n 2.5\r\na := 3; Area := pi*radius^2 ' m²\r\n"
                         " 28.27433388\r\n";
    const QString longLine = "w := " + QString("1+").repeated(40) + "1";
    struct Row {
        QString sheet;
        QString typed;
        QString line;      // of the note; empty: no note
        QString name;
        QString statement; // quoted in the note
    } rows[] = {
        {kept, "area*2", "4", "area", "Area := pi*radius^2"}, // other capitals, after a ";"
        {kept, "radius+1", "2", "radius", "radius := 2.5"},
        {kept, "a+b", "4", "a", "a := 3"},                  // the first unknown name
        {"Q := 1\r\nq := 2\r\n", "Q", "1", "Q", "Q := 1"},    // the same capitals first
        {"N := matrix(1:2)\r\n N := \r\n 1 \t 2\r\n\r\n", "N", "1", "N", "N := matrix(1:2)"}, // not the result's head
        {kept, "zz+1", "", "", ""},                          // assigned nowhere
        {"' q := 1\r\n", "q", "", "", ""},                   // in a comment only
        {"q*2\r\n", "q", "", "", ""},                        // used, not assigned
        {longLine + "\r\n", "w", "1", "w", longLine.left(60) + "\\u8230?"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed.toStdString());
        messages.shown.clear();
        setText(row.sheet, int(row.sheet.size()));
        type(row.typed);
        enter();
        ASSERT_EQ(messages.shown.size(), 1u);
        const QString note = ComBas::resText(3749, QStringList{row.line, row.name, row.statement});
        if (row.line.isEmpty())
            EXPECT_FALSE(lastMessage().contains(ComBas::resText(3749).left(8)))
                << lastMessage().toStdString();
        else
            EXPECT_TRUE(lastMessage().endsWith(kBreak + note)) << lastMessage().toStdString();
    }

    // A line that assigns a reserved name is refused whenever it runs: the note says so.
    messages.shown.clear();
    setText("X := merge(A; A)\r\n", 18);
    type("inv(transpose(X)*X)");
    enter();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(lastMessage().endsWith(
        kBreak + ComBas::resText(3713, QStringList{"1", "X", "X := merge(A; A)", "X1"})))
        << lastMessage().toStdString();

    // A line below counts as well; the caret line itself does not. (t is a variable of the
    // curves: that line is refused.)
    messages.shown.clear();
    setText("t*2\r\nt := 4", 0);
    enter();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(lastMessage().endsWith(
        kBreak + ComBas::resText(3713, QStringList{"2", "t", "t := 4", "t1"})));
    messages.shown.clear();
    setText("w2*2\r\nw2 := 4", 0);
    enter();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(lastMessage().endsWith(
        kBreak + ComBas::resText(3749, QStringList{"2", "w2", "w2 := 4"})));
    messages.shown.clear();
    setText("s := s+1", 0);
    enter();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_FALSE(lastMessage().contains(ComBas::resText(3749).left(8)));

    // Once evaluated, the name has its value.
    messages.shown.clear();
    setText(kept, 17);
    enter();
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(evaluated("radius*2"), "radius·2\r\n 5\r\n");
}

// Square brackets do not group: a failed statement that holds one says how to write it.
TEST_F(Enter, AFailedStatementWithSquareBracketsSaysHowToGroupAndWriteAMatrix)
{
    const QString note = ComBas::resText(3748);
    const struct {
        QString line;
        bool noted;
    } rows[] = {
        {"[2+3]*2", true},
        {"M := [1,2;3,4]", true}, // the statement "3,4]" fails
        {"(2+3]", true},
        {"1/0", false},
        {"conv(1;m[s];km/h)", false}, // inside a unit, a text argument
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line.toStdString());
        messages.shown.clear();
        setText(row.line, 0);
        enter();
        ASSERT_FALSE(messages.shown.empty());
        EXPECT_EQ(lastMessage().endsWith(kBreak + note), row.noted) << lastMessage().toStdString();
    }
}

TEST_F(Enter, LinesWithoutStatementsAndPlainLineBreaks)
{
    const int evaluations = state.evalCount;
    setText("' a comment", 3);
    enter();
    EXPECT_EQ(text(), "' a comment\r\n"); // the line break goes to the end of the line
    EXPECT_EQ(caret(), 13);

    for (const Qt::KeyboardModifiers modifier :
         {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier}) {
        setText("2+3", 3);
        enter(modifier);
        EXPECT_EQ(text(), "2+3\r\n") << modifier;
    }
    setText("   ", 3); // a blank sheet
    enter();
    EXPECT_EQ(text(), "   \r\n");
    setText("1\r\n\r\n2", 3); // an empty line
    enter();
    EXPECT_EQ(text(), "1\r\n\r\n\r\n2");
    EXPECT_EQ(state.evalCount, evaluations);

    // Lines of separators only: the break goes behind them.
    for (const QString line : {";", ";;;;", " ; "}) {
        setText("1\r\n" + line + "\r\n2", 3 + int(line.size()));
        enter();
        EXPECT_EQ(text().section("\r\n", 0, 2), "1\r\n" + line + "\r\n") << line.toStdString();
        EXPECT_EQ(caret(), 3 + line.size() + 2) << line.toStdString();
    }
}

TEST_F(Enter, ACommandWithoutCommentWritesNoLine)
{
    setText("quiet(1)\r\nnext", 2);
    enter();
    EXPECT_EQ(text(), "quiet(1)\r\n\r\nnext");
    EXPECT_EQ(caret(), 10); // a line of its own for the next formula

    setText("quiet(1)", 2); // the last line: one line of its own, no second empty line
    enter();
    EXPECT_EQ(text(), "quiet(1)\r\n");
}

// A matrix text form that shows the matrix's name and size.
class NamedSizeText : public MatrixTextForm {
public:
    QString matrixToText(const MatrixField& m, const QString&, bool, bool, bool, bool, int,
                         const QString&) override
    {
        return m.name + ":=\r\n" + QString::number(m.rowCount()) + " \t"
               + QString::number(m.columnCount());
    }
};

TEST_F(Enter, AMatrixResultIsFollowedByAnEmptyLine)
{
    NamedSizeText form;
    MatrixField m;
    m.columns.push_back({QString(), {1, 2, 3}});
    state.matrices.storeMatrix(state.matrices.getFreeDataSlot(0), m, true, "M");

    editor.setMatrixTextForm(&form);
    EXPECT_EQ(evaluated("M"), "M\r\n ans:=\r\n3 \t1\r\n\r\n");
    editor.setMatrixTextForm(nullptr); // no text form: no line
    EXPECT_EQ(evaluated("M"), "M\r\n");
}

// A clock that moves on by a fixed step at every reading.
class SteppingClock : public keystate::Clock {
public:
    explicit SteppingClock(qint64 stepMs) : step_(stepMs) {}
    qint64 nowMs() const override
    {
        ++reads_;
        return now_ += step_;
    }
    int reads() const { return reads_; }

private:
    qint64 step_;
    mutable qint64 now_ = 0;
    mutable int reads_ = 0;
};

// Escape held down from the first time the clock is read on (after the polls of the evaluation
// itself).
class EscapeAfterStart : public keystate::EscapePoller {
public:
    explicit EscapeAfterStart(const SteppingClock& clock) : clock_(clock) {}
    bool escapePressed() override { return clock_.reads() > 0; }

private:
    const SteppingClock& clock_;
};

TEST_F(Enter, EscapeCutsTheTextOfAMatrixResultAndTheSheetSaysSo)
{
    StoreMatrixText form(state.matrices);
    editor.setMatrixTextForm(&form);
    for (const bool press : {false, true}) {
        SteppingClock clock(200); // Escape is tested after every third cell
        keystate::setClock(&clock);
        EscapeAfterStart escape(clock);
        if (press)
            keystate::setEscapePoller(&escape);
        const QStringList lines = evaluated("C := matrix(rand;6)").split("\r\n");
        keystate::setEscapePoller(nullptr);
        keystate::setClock(nullptr);

        // The matrix is stored whole either way.
        const std::optional<int> id = state.matrices.findMatrix("C");
        ASSERT_TRUE(id) << press;
        EXPECT_EQ(state.matrices.getMatrix(*id).rowCount(), 6);
        EXPECT_EQ(state.matrices.getMatrix(*id).columnCount(), 6);
        if (!press) {
            EXPECT_EQ(lines.size(), 10); // formula, head, six rows, the empty line and the end
            EXPECT_FALSE(lines[7].endsWith('#'));
        } else {
            ASSERT_EQ(lines.size(), 6) << lines.join("|").toStdString();
            EXPECT_EQ(lines[1], " C := ");
            EXPECT_TRUE(lines[2].endsWith("#")) << lines[2].toStdString();
            EXPECT_EQ(lines[3], "' Output stopped with Esc: the matrix C is stored in full");
            EXPECT_EQ(lines[4], "");
        }
    }
    editor.setMatrixTextForm(nullptr);
}

// The text of a large matrix goes into the sheet in steps, and Escape between two of them stops
// it: the rows in so far stay, the last one ends with "#", the sheet says the matrix is stored
// whole, and so it is.
TEST_F(Enter, EscapeStopsTheInsertOfTheTextOfALargeMatrix)
{
    StoreMatrixText form(state.matrices);
    editor.setMatrixTextForm(&form);
    // Escape is down once the first rows are in the sheet.
    struct OnceRowsAreIn : keystate::EscapePoller {
        const QPlainTextEdit* sheet = nullptr;
        bool escapePressed() override { return sheet->document()->blockCount() > 10; }
    } escape;
    escape.sheet = &editor;
    for (const bool press : {false, true}) {
        if (press)
            keystate::setEscapePoller(&escape);
        const QStringList lines = evaluated("C := matrix(rand;300)").split("\r\n");
        keystate::setEscapePoller(nullptr);

        const std::optional<int> id = state.matrices.findMatrix("C");
        ASSERT_TRUE(id) << press;
        EXPECT_EQ(state.matrices.getMatrix(*id).rowCount(), 300);
        EXPECT_EQ(state.matrices.getMatrix(*id).columnCount(), 300);
        if (!press) {
            ASSERT_EQ(lines.size(), 304); // formula, head, the rows, the empty line and the end
            EXPECT_EQ(lines[302], "");
            EXPECT_EQ(lines[301].count('\t'), 299);
        } else {
            ASSERT_GE(lines.size(), 6);
            ASSERT_LT(lines.size(), 300) << "not stopped";
            const qsizetype n = lines.size();
            EXPECT_EQ(lines[1], " C := ");
            EXPECT_TRUE(lines[n - 4].endsWith("#")) << lines[n - 4].toStdString();
            EXPECT_EQ(lines[n - 4].count('\t'), 299); // a whole row
            EXPECT_EQ(lines[n - 3], "' Output stopped with Esc: the matrix C is stored in full");
            EXPECT_EQ(lines[n - 2], "");
        }
    }
    editor.setMatrixTextForm(nullptr);
}

} // namespace

namespace {

// The formula display panel, shown, recording what it is asked to render.
class RecordedDisplay : public FormulaDisplay {
public:
    bool isShown() const override { return true; }
    void showFormulaImage(const QString& formula, const QString& result) override
    {
        shown.push_back(formula + " | " + result);
    }
    QStringList shown;
};

TEST_F(Enter, TheFormulaDisplayGetsTheStatementAndItsResult)
{
    RecordedDisplay display;
    editor.setFormulaDisplay(&display);
    evaluated("a := 2*3");
    evaluated("quiet(1)"); // no result of its own: the plot command's text
    evaluated("1/0");      // nothing after an error
    editor.setFormulaDisplay(nullptr);
    EXPECT_EQ(display.shown.join('\n'), " 2*3 |  6\nplot(x) | ");
}

} // namespace

namespace {

// Clipboard data of another program that answers one request and then is gone.
class OneRequestData : public QMimeData {
public:
    explicit OneRequestData(QString text) : text_(std::move(text)) {}
    QStringList formats() const override { return {"text/plain", "text/html"}; }
    mutable int requests = 0;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType) const override
    {
        if (requests++ > 0)
            return {};
        return mimeType == "text/html" ? QVariant("<b>rich</b>") : QVariant(text_);
    }

private:
    QString text_;
};

TEST_F(Enter, AHugePasteServedOnceIsInsertedAsPlainTextAndEnterGivesTheLengthMessage)
{
    QString line = "1";
    for (int i = 0; i < 50000; ++i)
        line += "+1";
    setText("2\r\n", 3);
    auto* data = new OneRequestData(line);
    QGuiApplication::clipboard()->setMimeData(data);
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(text(), "2\r\n" + line);
    EXPECT_EQ(caret(), 3 + line.size());
    EXPECT_FALSE(editor.document()->toHtml().contains("<b>"));
    enter();
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_TRUE(lastMessage().contains(ComBas::resText(3941)))
        << lastMessage().toStdString();

    // Data that has gone by the time it is read inserts nothing.
    setText("x", 1);
    auto* gone = new OneRequestData("y");
    gone->text(); // the other program has served its one request
    QGuiApplication::clipboard()->setMimeData(gone);
    editor.paste();
    EXPECT_EQ(text(), "x");
}

} // namespace

namespace {

// A line of 60 KB in the shown editor, pasted and then typed on: Enter refuses it with the
// message, the line stays as it was, and the next line is evaluated.
TEST_F(Enter, ALongPastedLineIsRefusedWholeAndTheNextLineIsEvaluated)
{
    editor.resize(600, 400);
    editor.show();
    const QString line = QStringLiteral("1+").repeated(30000) + u'1';
    QGuiApplication::clipboard()->setText(line);
    press(Qt::Key_V, Qt::ControlModifier);
    type(QStringLiteral("+1"));
    enter();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].body.contains(QLatin1String("too complex")))
        << messages.shown[0].body.left(300).toStdString();
    EXPECT_TRUE(text().startsWith(line + QStringLiteral("+1")));
    crlf::placeCaret(editor, int(text().size()));
    enter();
    type(QStringLiteral("2+3"));
    enter();
    EXPECT_TRUE(text().contains(QStringLiteral("\r\n2+3\r\n 5"))) << text().right(40).toStdString();
}

// Escape held from Enter on stops a long line while it is read, before it is compiled: the line
// is canceled, not refused as too long, and the sheet goes on.
TEST_F(Enter, EscapeStopsTheReadingOfALongLine)
{
    const QString line = QStringLiteral("len(\"%1\")").arg(QString(200000, u'x'));
    setText(line, int(line.size()));
    keystate::ScriptedEscapePoller escape;
    escape.pressAt(2); // the first poll is the one that drops a press made before Enter
    keystate::setEscapePoller(&escape);
    enter();
    keystate::setEscapePoller(nullptr);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(lastMessage(), ComBas::resText(3956));
    EXPECT_LT(escape.polls(), 20);
    type(QStringLiteral("2+3"));
    enter();
    EXPECT_TRUE(text().endsWith(QStringLiteral("\r\n2+3\r\n 5\r\n"))) << text().right(40).toStdString();
}

// A line put below a long line that is laid out leaves its layout (Enter does so after every
// line): the long line is not laid out once more for it.
TEST_F(Enter, ALineBelowALongLineLeavesItsLayout)
{
    editor.resize(600, 400);
    editor.show();
    setText(QString(20000, u'x'), 0);
    QTextDocument& doc = *editor.document();
    doc.documentLayout()->blockBoundingRect(doc.firstBlock());
    ASSERT_GT(doc.firstBlock().layout()->lineCount(), 0);
    QTextCursor cursor(&doc);
    cursor.setPosition(doc.firstBlock().length() - 1);
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("2+3"));
    EXPECT_GT(doc.firstBlock().layout()->lineCount(), 0);
}

} // namespace

// Enter on an old line whose result has comment lines (a note on how it was read, fixP's
// comment): the old result goes with all of them, so that no old comment stands under the
// next line's result, in the sheet or in the text it is saved as.
TEST_F(Enter, AnOldResultGoesWithItsCommentLinesWhenTheLineIsEvaluatedAgain)
{
    for (const QString& line : {QStringLiteral("fee := 2,500+120"), QStringLiteral("-3^2"),
                                QStringLiteral("sqr(fixP(x/2 + 2; x; 0))")}) {
        SCOPED_TRACE(line.toStdString());
        editor.clear();
        type(line);
        enter();
        const QString first = text();
        ASSERT_TRUE(first.contains("\r\n'")) << first.toStdString(); // a comment line
        while (editor.textCursor().blockNumber() > 0)
            press(Qt::Key_Up);
        press(Qt::Key_End);
        enter();
        type("2*5");
        enter();
        const QString sheet = text();
        SCOPED_TRACE(sheet.toStdString());
        // The line's two results, each with its comment lines, then 2*5 and its result alone.
        EXPECT_TRUE(sheet.startsWith(first.left(first.size() - 2)));
        const QStringList lines = sheet.split("\r\n");
        ASSERT_GE(lines.size(), 4);
        EXPECT_EQ(lines[lines.size() - 2], " 10");
        EXPECT_EQ(lines.back(), "");
        EXPECT_FALSE(lines[lines.size() - 3].startsWith(u'\'')); // the line 2*5 itself
        EXPECT_TRUE(lines[lines.size() - 4].startsWith(u'\''));  // the old comment above it
    }
}
