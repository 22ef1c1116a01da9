/*
 * Checks how a formula becomes a postfix list and how that list runs. ParseInfix fills the list of
 * a CParser or puts a message in state.evalErrorText; Execute then works the list off and reports
 * through LastError. Parser and test share one EvalState, so an error text or plot name left by
 * one step is still there for the next. The last argument of ParseInfix tells a nested compile
 * from a top-level one, which also resets the evaluation state.
 */
#include "engine/tests/enginefixture.h"

namespace {

// Joins the list into one string that a test can compare. Fifteen significant digits print pi as
// 3.14159265358979, and "()" marks a function. An empty list gives an empty string, which is how a
// stopped compile shows up.
QString describe(const std::vector<CFormItem>& items)
{
    QStringList parts;
    for (const CFormItem& item : items) {
        switch (item.ItemType) {
        case ItemKind::Number:
            parts << QString::number(item.RealValue, 'g', 15) +
                         (item.ComplexValue ? QStringLiteral("%1i").arg(item.ComplexValue) : QString());
            break;
        case ItemKind::Function:
            parts << item.Op + QStringLiteral("()");
            break;
        default:
            parts << item.Op;
        }
    }
    return parts.join(QLatin1Char(' '));
}

class CompileTest : public EngineTest {
protected:
    // Takes a new parser for each call, so the list cannot stem from an earlier formula, and
    // clears the error text, so what a test reads afterwards belongs to this compile. Nothing is
    // executed.
    QString postfixOf(const QString& formula, bool subParsing = false)
    {
        CParser parser(state);
        state.evalErrorText.clear();
        parser.ParseInfix(formula, QString(), 0, 0, QString(), subParsing);
        return describe(parser.postfix());
    }
};

TEST_F(CompileTest, BuildsThePostfixList)
{
    // A leading minus becomes a factor -1. After an operator that factor is multiplied in at once:
    // "2*-x" with x = 3 runs as 2 * -1 = -2, then -2 * 3 = -6.
    const struct {
        const char* formula;
        const char* postfix;
    } cases[] = {
        {"2*sin(pi/4)", "2 3.14159265358979 4 / SIN() *"},
        {"3-4i", "3 4 i * -"},
        {"-x", "-1 x *"},
        {"+x", "x"},
        {"2*-x", "2 -1 * x *"},
        {"-i", "-1 i *"},
        {"", "0"},
        {"x2", "x2"},
        {"2x", "2 x *"},
        {"sin (x)", "x SIN()"},
    };
    vars.clear();
    // Makes x2 a known plot name, so that it compiles as one name; "2x", with the digit first,
    // becomes a product.
    state.tables.plotVarNames << QStringLiteral("x2");
    for (const auto& c : cases)
        EXPECT_EQ(postfixOf(QString::fromUtf8(c.formula)), QString::fromUtf8(c.postfix)) << c.formula;
}

TEST_F(CompileTest, DeepNestingEvaluatesOrHitsTheLengthLimit)
{
    auto nested = [](int depth, const QString& opening) {
        return opening.repeated(depth) + QStringLiteral("2") + QString(depth, QLatin1Char(')'));
    };
    // 5999 bracket pairs around one digit make 11999 characters, just inside the limit of 12000.
    EXPECT_EQ(eval(nested(5999, QStringLiteral("("))), 2.0);
    EXPECT_EQ(state.evalErrorText, QString());
    // 3999 is odd, so the signs leave one minus. The typed text has 3 * 3999 + 1 = 11998
    // characters.
    EXPECT_EQ(eval(nested(3999, QStringLiteral("-("))), -2.0);
    EXPECT_EQ(state.evalErrorText, QString());
    EXPECT_EQ(eval(nested(10000, QStringLiteral("("))), 0.0);
    EXPECT_EQ(state.evalErrorText, text(3941));
}

TEST_F(CompileTest, LimitsTheRewrittenTextToTwelveThousandCharacters)
{
    // 1 + 2 * 5999 characters and a blank make exactly 12000, holding 6000 ones to add.
    QString formula = QStringLiteral("1") + QStringLiteral("+1").repeated(5999) + QStringLiteral(" ");
    ASSERT_EQ(formula.size(), 12000);
    CParser parser(state);
    parser.ParseInfix(formula, QString(), 0, 0, QString(), false);
    EXPECT_EQ(state.evalErrorText, QString());
    EXPECT_EQ(parser.Execute(), 6000.0);

    // One character more is too many. This error empties the list of the reused parser, where a
    // bracket error leaves it standing.
    parser.ParseInfix(formula + QLatin1Char('+'), QString(), 0, 0, QString(), false);
    EXPECT_EQ(state.evalErrorText, text(3941));
    EXPECT_TRUE(parser.postfix().empty());
}

TEST_F(CompileTest, BracketErrorsKeepTheEarlierList)
{
    CParser parser(state);
    parser.ParseInfix(QStringLiteral("1+2"), QString(), 0, 0, QString(), false);
    // The list of the first compile survives this failure, so a filled list does not prove that
    // the last compile worked: read the error text.
    parser.ParseInfix(QStringLiteral("(1+2"), QString(), 0, 0, QString(), false);
    EXPECT_EQ(state.evalErrorText, text(3932, {")"}));
    EXPECT_EQ(describe(parser.postfix()), "1 2 +");
    parser.ParseInfix(QStringLiteral("2^-x"), QString(), 0, 0, QString(), false);
    EXPECT_EQ(state.evalErrorText, text(3933));
}

TEST_F(CompileTest, RefusesAReferenceToTheFormulasOwnResult)
{
    // The check ignores case: X1 and x1 are both refused, while x2[1] and y1[1] below pass it.
    for (const char* formula : {"X1[1]+1", "2*x1[3]"}) {
        postfixOf(QString::fromUtf8(formula));
        EXPECT_TRUE(state.evalErrorText.contains(QStringLiteral("Zirkelverweis"))) << formula;
    }
    CParser parser(state);
    state.evalErrorText.clear();
    parser.ParseInfix(QStringLiteral("x2[1]+y1[1]"), QString(), 0, 0, QString(), false);
    EXPECT_FALSE(state.evalErrorText.contains(QStringLiteral("Zirkelverweis")));
}

TEST_F(CompileTest, UnknownNamesStopTheCompile)
{
    EXPECT_EQ(postfixOf(QStringLiteral("1+foo*2")), QString());
    EXPECT_EQ(state.evalErrorText, text(3942, {"foo"}));
    postfixOf(QStringLiteral("c_em"));
    EXPECT_EQ(state.evalErrorText, text(3942, {"c_em"}));
    // Messages are rich text with codes such as \b and \par, so braces from the formula come back
    // escaped.
    postfixOf(QStringLiteral("a{b}"));
    EXPECT_EQ(state.evalErrorText, text(3942, {"a\\{b\\}"}));
}

TEST_F(CompileTest, TopLevelCompileOpensANewEvaluation)
{
    // Fills the state with leftovers, so that the checks can tell a reset from a value left alone
    // by the nested compile.
    state.resultType = 3;
    state.textArgCount = 4;
    state.holdFlags = {true, false};
    state.plotFormulaText = QStringLiteral("plot");
    state.plotSuppressed = true;
    state.complexResultFlag = true;
    state.busyLevel = 2;
    state.resultComment = QStringLiteral("'old message");

    postfixOf(QStringLiteral("1"), true);
    EXPECT_EQ(state.resultType, 3);
    EXPECT_EQ(state.textArgCount, 4);
    EXPECT_FALSE(state.holdFlags[1]);
    EXPECT_EQ(state.plotFormulaText, "plot");
    EXPECT_TRUE(state.plotSuppressed && state.complexResultFlag);

    postfixOf(QStringLiteral("1"), false);
    EXPECT_EQ(state.resultType, 0);
    EXPECT_EQ(state.textArgCount, -1);
    EXPECT_TRUE(state.holdFlags[0] && state.holdFlags[1]);
    EXPECT_EQ(state.plotFormulaText, QString());
    EXPECT_FALSE(state.plotSuppressed || state.complexResultFlag);
    EXPECT_EQ(state.busyLevel, 0);
    EXPECT_EQ(state.resultComment, QString());
    EXPECT_EQ(state.matrices.tempFieldCounter(), -1);

    // A compile that continues the plot evaluation keeps its hold state once.
    state.holdFlags[1] = false;
    // The compile that honours this flag also clears it, so the next one is an ordinary top-level
    // compile and raises the hold flag again.
    state.continuePlotEvaluation = true;
    postfixOf(QStringLiteral("1"), false);
    EXPECT_FALSE(state.holdFlags[1] || state.continuePlotEvaluation);
    postfixOf(QStringLiteral("1"), false);
    EXPECT_TRUE(state.holdFlags[1]);
}

TEST_F(CompileTest, LocalAndExtraPlotNamesAreReadAtEveryRun)
{
    CVariables table;
    table.Add(QStringLiteral("t"), 1);
    table.Add(QStringLiteral("s"), 2);
    table.Add(QStringLiteral("k"), 10);
    CParser parser(state);
    parser.setVariables(table);
    parser.ParseInfix(QStringLiteral("t*s+k"), QStringLiteral(" t; s "), -10, 0, QString(), true);
    EXPECT_EQ(parser.localNames(), QStringList({"t", "s"}));
    // 1*2+10 = 12. After T, which replaces t, becomes 3, the same list gives 3*2+10 = 16; a k read
    // anew would have given 106.
    EXPECT_EQ(parser.Execute(), 12.0);
    table.Add(QStringLiteral("T"), 3);
    table.Add(QStringLiteral("k"), 100); // fixed at compile time: not a local name
    EXPECT_EQ(parser.Execute(), 16.0);

    // u is not in the table yet, but as an extra plot name it compiles. Its value is looked up at
    // the run, so removing it later makes Execute fail, not the compile.
    parser.ParseInfix(QStringLiteral("k+u"), QString(), 0, -1, QStringLiteral("k| |u"), true);
    EXPECT_EQ(state.tables.plotVarNames.mid(5), QStringList({"k", "Phi", "u"}));
    table.Add(QStringLiteral("u"), 1);
    EXPECT_EQ(parser.Execute(), 101.0);
    table.Remove(QStringLiteral("u"));
    EXPECT_EQ(parser.Execute(), 0.0);
    EXPECT_EQ(parser.LastError(), 4);
    EXPECT_EQ(state.evalErrorText, text(3943, {"u"}));
}

TEST_F(CompileTest, ExecuteWithoutACompiledListFails)
{
    CParser parser(state);
    double im = 5;
    EXPECT_EQ(parser.Execute(im), 0.0);
    EXPECT_EQ(parser.LastError(), 4);
    EXPECT_EQ(state.evalErrorText, text(3934));
    // A failed run leaves the caller's imaginary part untouched.
    EXPECT_EQ(im, 5);

    state.evalErrorText.clear();
    parser.ParseInfix(QStringLiteral("1+1"));
    EXPECT_EQ(parser.Execute(im), 2.0);
    EXPECT_EQ(parser.LastError(), 0);
    parser.Reset();
    EXPECT_EQ(parser.Execute(im), 0.0);
    EXPECT_EQ(state.evalErrorText, text(3934));
}

TEST_F(CompileTest, FunctionNamesGoToTheDispatcherUpperCased)
{
    EXPECT_NEAR(eval("Sin(0.5)+sqr(4)"), std::sin(0.5) + 2, 1e-15);
    EXPECT_EQ(functions.lastName, "SQR");
    // The compile knows HOLD but the dispatcher does not, so this fails at the run; "nosuch"
    // already fails in the compile and is quoted as typed.
    eval("hold(1)");
    EXPECT_EQ(state.evalErrorText, "no function HOLD");
    eval("nosuch(1)");
    EXPECT_EQ(state.evalErrorText, text(3942, {"nosuch"}));

    state.dispatcher = nullptr; // without a function library every name is unknown to it
    eval("sin(2.5)");
    EXPECT_EQ(state.evalErrorText, text(3950, {"SIN", "2.5"}));
}

} // namespace
