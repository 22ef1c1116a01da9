#include "engine/tests/rewritefixture.h"

namespace {

class SumExpansionTest : public RewriteTest {};

TEST_F(SumExpansionTest, ExpandsTheTermForEveryValue)
{
    vars = {{"n", 3}, {"kx", 10}};
    const struct {
        const char* formula;
        const char* rewritten;
    } cases[] = {
        {"SUM1(k^2;k;1;3)", "(((1)^2)+((2)^2)+((3)^2))"},
        {"prod1(k;k;1;4)", "(((1))*((2))*((3))*((4)))"},
        {"SUM1(k;k;3;1)", "(((3))+((2))+((1)))"},
        {"SUM1(k;k;2;2)", "(((2)))"},
        {"SUM1(k^2;k;-2;-2)", "(((-2)^2))"}, // each value in brackets
        {"SUM1(k+kx;k;1;2)", "(((1)+kx)+((2)+kx))"}, // only a free k is replaced
        {"SUM1(k;k;1;n)", "(((1))+((2))+((3)))"},
        {"SUM1(k;k;2.5;3.5)", "(((2))+((3))+((4)))"}, // bounds rounded half to even
        {"2*SUM1(max(k;1);k;1;2)", "2*((max(((1))¬(1)¬(2)))+(max(((2))¬(1)¬(2))))"},
        // The outermost form first; one inside its term is expanded in every copy, with the
        // bounds the copy gives it.
        {"PROD1(SUM1(k;k;1;2)*j;j;1;2)", "(((((1))+((2)))*(1))*((((1))+((2)))*(2)))"},
        {"SUM1(SUM1(j;j;1;k);k;1;2)", "(((((1))))+((((1))+((2)))))"},
        {"PROD1(SUM1(j;j;k;k+1);k;1;2)", "(((((1))+((2))))*((((2))+((3)))))"},
        // An inner form that runs a variable of the same name keeps it in its term; its
        // bounds take the outer value.
        {"SUM1(SUM1(k;k;1;k);k;1;2)", "(((((1))))+((((1))+((2)))))"},
        {"SUM1(k*PROD1(K+1;K;1;k);k;1;2)", "(((1)*(((1)+1)))+((2)*(((1)+1)*((2)+1))))"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rewrite(QString::fromUtf8(c.formula)), QString::fromUtf8(c.rewritten))
            << c.formula;
        EXPECT_EQ(compileResult, 1) << c.formula;
    }
    // A sign or a number in front of the variable keeps its meaning (values by hand).
    const struct {
        const char* formula;
        double value;
    } values[] = {
        {"SUM1(k^2;k;1;3)", 14.0},  {"SUM1(-k^2;k;2;2)", -4.0}, {"SUM1(-k^2;k;1;3)", -14.0},
        {"SUM1(2 k;k;1;2)", 6.0},   {"SUM1(k^2;k;-2;-1)", 5.0}, {"PROD1(-k;k;1;3)", -6.0},
        {"SUM1(2^k;k;-1;1)", 3.5},  {"SUM1(k!;k;1;3)", 9.0},    {"SUM1(1/k;k;-2;-1)", -1.5},
        // The same running variable inside and outside: 1 + (1+2) + (1+2+3); 1 + (1+2);
        // (1 + 3) + (2 + 3 + 3).
        {"SUM1(SUM1(k;k;1;k);k;1;3)", 10.0}, {"SUM1(SUM1(k;k;1;k)+k*0;k;1;2)", 4.0},
        {"SUM1(k+SUM1(SUM1(k;k;1;2);j;1;k);k;1;2)", 12.0},
    };
    for (const auto& v : values) {
        EXPECT_DOUBLE_EQ(eval(v.formula), v.value) << v.formula;
        EXPECT_EQ(state.evalErrorText, QString()) << v.formula;
    }
    EXPECT_EQ(state.evalErrorText, QString());
    rewrite(QStringLiteral("sum(k)"));
    EXPECT_EQ(compileResult, 0);
}

TEST_F(SumExpansionTest, TheVariableIsTheNameTypedWithoutItsBlanks)
{
    EXPECT_EQ(rewrite(QStringLiteral("SUM1(k; k;1;2)")), "(((1))+((2)))");
    EXPECT_EQ(rewrite(QStringLiteral("SUM1(k ; k ; 1 ; 2 )")), "(((1))+((2)))");
    // A longer name is replaced whole, and only where it stands as a whole name.
    EXPECT_EQ(rewrite(QStringLiteral("PROD1(kk+k+kkk;kk;1;2)")), "(((1)+k+kkk)*((2)+k+kkk))");
    // A number or a term is no name: the message names the argument.
    for (const char* formula : {"SUM1(1;1;-1;-1)", "SUM1(k;2k;1;2)", "PROD1(k;k+1;1;2)"}) {
        rewrite(QString::fromUtf8(formula));
        EXPECT_TRUE(state.evalErrorText.contains(QStringLiteral("argument 2")) ||
                    state.evalErrorText.contains(QStringLiteral("Argument 2")))
            << formula;
    }
}

TEST_F(SumExpansionTest, FailuresEndTheCompile)
{
    const struct {
        const char* formula;
        int textId;
    } cases[] = {
        {"SUM1(k;k;1)", 3938},
        {"SUM1(;k;1;2)", 3938},
        {"SUM1(k;k;0;12000)", 3941},
        {"SUM1(k;k;1;40000)", 3941},       // beyond 16 bits: still a bound
        {"SUM1(k;k;1;10000000000)", 3941}, // beyond 32 bits
        {"SUM1(k;k;12000;1)", 3941},       // fewer steps, but the text grows too long
        {"SUM1(1/k^2;k;1;10000)", 3941},   // a short formula that grows too long
        {"2*PROD1(1+1/k;k;1;3000)", 3941},
    };
    for (const auto& c : cases) {
        CParser parser(state);
        state.evalErrorText.clear();
        parser.ParseInfix(QStringLiteral("1+1"));
        EXPECT_EQ(parser.ParseInfix(QString::fromUtf8(c.formula)), 1) << c.formula;
        // Too long written out: the message says that sum and prod take any number of values.
        const QString expected = c.textId == 3938
                                     ? text(3938, {text(3939)})
                                     : text(3941) + QStringLiteral(" \\par\\par ") + text(3796);
        EXPECT_EQ(state.evalErrorText, expected) << c.formula;
        EXPECT_EQ(parser.postfix().size(), 3u) << "the earlier list stays: " << c.formula;
    }

    ComBas::langOffset = 0;
    rewrite(QStringLiteral("PROD1(k;k;1)"));
    EXPECT_EQ(state.evalErrorText, text(3938, {"dem Produkt"}));
    rewrite(QStringLiteral("SUM1(k;k;1)"));
    EXPECT_TRUE(state.evalErrorText.contains(QStringLiteral("der Summe")));
}

// A bound is a term as the bounds of sum are: names, brackets, a sign with a blank. A name
// nothing holds is refused as in any term, and a fifth part gets what the form takes.
TEST_F(SumExpansionTest, ABoundIsATerm)
{
    vars = {{"n", 3}};
    const struct {
        const char* formula;
        const char* rewritten;
    } cases[] = {
        {"SUM1(k;k;1;n+1)", "(((1))+((2))+((3))+((4)))"},
        {"SUM1(k;k;1;(2))", "(((1))+((2)))"},
        {"SUM1(k;k;- 1;1)", "(((-1))+((0))+((1)))"},
        {"SUM1(k;k;n-1;2*n-4)", "(((2)))"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rewrite(QString::fromUtf8(c.formula)), QString::fromUtf8(c.rewritten))
            << c.formula;
        EXPECT_EQ(state.evalErrorText, QString()) << c.formula;
    }
    rewrite(QStringLiteral("SUM1(k;k;1;q)"));
    EXPECT_EQ(compileResult, 1);
    EXPECT_EQ(state.evalErrorText, text(3942, {"q"}));
    rewrite(QStringLiteral("PROD1(k;k;1;3;1)"));
    EXPECT_EQ(compileResult, 1);
    EXPECT_EQ(state.evalErrorText, text(3835, {"PROD1", "PROD"}));
}

} // namespace
