/*
 * Tests the text work done before a formula is compiled: tidying typed text, turning it back into
 * what was typed, checking brackets and splitting arguments. Normalising resolves signs, decimal
 * commas and implied products, and can mark the "e" of a number so that it is not taken for a
 * name; typedText undoes those marks. Arguments that some functions take as text, such as file
 * names, must pass through unchanged. Long texts can be interrupted by Escape during an
 * evaluation.
 */
#include "engine/tests/enginefixture.h"

#include "platform/core/keystate.h"
#include "platform/core/stopped.h"

namespace {

TEST(NormalizeFormula, TidiesTypedText)
{
    const struct {
        const char* in;
        bool join;
        const char* out;
    } cases[] = {
        {"", false, "0"},
        {"   ", true, "0"},
        {"3--2", false, "3+2"},
        {"3+-+-2", false, "3+2"},
        {"*5", false, "5"},
        {"2\u00B73", false, "2*3"},
        {"1,5", false, "1.5"},
        {"2 ^  -3", false, "2 ^-3"},
        {"2e3+e", true, "2\u00AA3+e"},
        {"2.5e-3", true, "2.5\u00AA-3"},
        {"1E6", true, "1\uE0006"}, // the capital letter's mark, "ª" once compiled
        {"run2e5x.txt", true, "run2\u00AA5x.txt"}, // one word: no product inside
        {"2e3x", true, "2\u00AA3*x"},
        {"exp(1)+sec(x)", true, "exp(1)+sec(x)"},
        {"x2e3", true, "x2\u00AA3"},
        {"2e3", false, "2e3"},
        {"2a", false, "2*a"},
        {"3sin(x)", true, "3*sin(x)"},
        {"x2y", true, "x2y"},
        {"2\u00DC", false, "2*\u00DC"},
        {"  2x  ", false, "2*x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(modParser::normalizeFormula(QString::fromUtf8(c.in), c.join),
                  QString::fromUtf8(c.out))
            << c.in;
}

// Reading a long text polls Escape while an evaluation runs, every 65536 characters, and leaves
// when it is seen; outside an evaluation (typing, highlighting) it never polls.
TEST(NormalizeFormula, ALongTextAnswersEscapeOnlyWhileAnEvaluationRuns)
{
    const QString line = QStringLiteral("len(\"%1\")+2x").arg(QString(300000, u'x'));
    keystate::ScriptedEscapePoller escape;
    keystate::setEscapePoller(&escape);
    // The press is armed before an evaluation exists. With no polls made it goes unseen, and the
    // text is read to its end.
    escape.pressAt(1);
    EXPECT_TRUE(modParser::normalizeFormula(line, true).endsWith(QStringLiteral("+2*x")));
    EXPECT_EQ(escape.polls(), 0);
    {
        const keystate::EvaluationScope evaluation;
        // Set after the scope is opened, so that the press meets the reading of the text and not
        // the scope's own poll.
        escape.pressAt(1);
        EXPECT_THROW(modParser::normalizeFormula(line, true), stoppable::Stopped);
        EXPECT_EQ(escape.polls(), 2); // the scope's own, then the first at 65536 characters
    }
    {
        const keystate::EvaluationScope evaluation;
        escape.pressAt(100);
        EXPECT_TRUE(modParser::normalizeFormula(line, true).endsWith(QStringLiteral("+2*x")));
        // One pass over 300000 characters polls four times at steps of 65536; the bound leaves
        // room for several passes but not for a poll at each character.
        EXPECT_LT(escape.polls(), 60);
    }
    keystate::setEscapePoller(nullptr);
}

TEST(NormalizeFormula, TypedTextGivesBackTheExponentLetters)
{
    const struct {
        const char* typed;
    } cases[] = {{"run2e5.txt"}, {"Run2E5x.txt"}, {"#0:0.1:1e-3"}, {"2.5E+3"}, {"e2e3E"}};
    for (const auto& c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        // Capital and small exponent letters have different marks, so 2.5E+3 comes back with its
        // capital E.
        EXPECT_EQ(modParser::typedText(modParser::normalizeFormula(typed, true)), typed) << c.typed;
    }
    // An "ª" the user typed outside a number stays.
    EXPECT_EQ(modParser::typedText(QString::fromUtf8("1\u00AA_Fall")), QString::fromUtf8("1\u00AA_Fall"));
}

TEST(NormalizeFormula, TextArgumentsStayAsTyped)
{
    // The position of an argument decides. In "save(2x;a,b.txt)+3--2" the first argument gains its
    // product sign, the file name keeps its comma, and after the closing bracket the signs are
    // resolved again. An open bracket at the end of the line still counts as a call.
    const struct {
        const char* in;
        const char* out; // released
    } cases[] = {
        {"save(A;/d/x--y.txt)", "save(A;/d/x--y.txt)"},
        {"save(2x;a,b.txt)+3--2", "save(2*x;a,b.txt)+3+2"},
        {"2size(load(2020-01-05report.txt;all);all)", "2*size(load(2020-01-05report.txt;all);all)"},
        {"norm(c;1e1x)*2e3", "norm(c;1e1x)*2e3"},
        {"3len(a  b)", "3*len(a  b)"},
        {"conv(1,5;m\u00B2;c\u00B7m)", "conv(1.5;m\u00B2;c\u00B7m)"},
        {"save(A;p+-q.txt", "save(A;p+-q.txt"}, // not closed yet
        {"xsave(2x)", "xsave(2*x)"},             // no function of that name
    };
    for (const auto& c : cases)
        EXPECT_EQ(modParser::typedText(modParser::normalizeFormula(QString::fromUtf8(c.in), true)),
                  QString::fromUtf8(c.out))
            << c.in;

    // The position counts QString characters, not bytes: the middle dot is one, so 22 is the end
    // of the last line. A bracket inside a text argument, as in "load(x(1", does not end it.
    const struct {
        const char* line;
        qsizetype position;
        bool text;
    } places[] = {
        {"save(M;", 7, true}, {"save(M", 6, false}, {"save(M;a.b;", 11, true},
        {"save(M;a)+", 10, false}, {"load(x(1", 8, true}, {"len(", 4, true},
        {"sin(", 4, false}, {"2,5\u00B7save(M;a.b*c.txt;0", 22, true},
    };
    for (const auto& p : places)
        EXPECT_EQ(modParser::isTextArgumentAt(QString::fromUtf8(p.line), p.position), p.text)
            << p.line << " " << p.position;
}

TEST_F(EngineTest, CheckBracketsNamesTheMissingCharacter)
{
    // Brackets are checked from left to right, not just counted: "1)+(2" has one of each but lacks
    // an opening one. After "^" a sign may stand before a plain number, while a signed name or
    // bracket is refused unless the whole exponent is in brackets.
    const struct {
        const char* formula;
        QString message;
    } cases[] = {
        {"(1+2", text(3932, {")"})},   {"1+2)", text(3932, {"("})}, {"[1", text(3932, {"]"})},
        {"1]", text(3932, {"["})},     {"2^ -x", text(3933)},       {"2^-(t)", text(3933)},
        {"1)+(2", text(3932, {"("})},  {"3+4)*2", text(3932, {"("})},
        {"1)+SUM1(k;k;1;2", text(3932, {"("})},
        {"2^-", text(3933)},           {"2^-1.5", QString()},       {"2^(-t)", QString()},
        {"(1)^+2*[3]", QString()},
    };
    for (const auto& c : cases) {
        QString msg;
        EXPECT_EQ(modParser::checkBrackets(QString::fromUtf8(c.formula), msg), c.message.isEmpty())
            << c.formula;
        EXPECT_EQ(msg, c.message) << c.formula;
    }
}

TEST(GetBracketArgs, SplitsTopLevelArguments)
{
    const QString sep = QStringLiteral("_#\u00A7&_");
    QString pieces;
    EXPECT_EQ(modParser::getBracketArgs(QStringLiteral("f(a;g(b;c);d)"), 2, u'(', u')', pieces, 1),
              "a;g(b;c);d");
    // The ";" inside g(b;c) does not split, because it lies in an inner bracket.
    EXPECT_EQ(pieces, "a" + sep + "g(b;c)" + sep + "d");

    // Without a closing bracket the result is empty, but the pieces are still filled. The last
    // argument decides about the unfinished one: 1 leaves b out, 2 keeps it.
    EXPECT_EQ(modParser::getBracketArgs(QStringLiteral("f(a;b"), 2, u'(', u')', pieces, 1), "");
    EXPECT_EQ(pieces, "a" + sep);
    EXPECT_EQ(modParser::getBracketArgs(QStringLiteral("f(a;b"), 2, u'(', u')', pieces, 2), "");
    EXPECT_EQ(pieces, "a" + sep + "b");
    EXPECT_EQ(modParser::getBracketArgs(QStringLiteral("f()"), 2, u'(', u')', pieces, 1), "");
    EXPECT_EQ(pieces, "");
}

} // namespace
