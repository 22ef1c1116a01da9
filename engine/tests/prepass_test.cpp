#include "engine/tests/rewritefixture.h"

#include "engine/textargs.h"
#include "platform/core/runtime.h"

namespace {

struct RewriteCase {
    const char* formula;
    const char* rewritten;
};

class PrepassTest : public RewriteTest {
protected:
    PrepassTest()
    {
        vars = {{"a", 1}, {"b", 2}, {"x", 3}};
        // M, a named 3 x 3 matrix.
        MatrixField m;
        for (int c = 0; c < 3; ++c)
            m.columns.push_back(FieldColumn{QString(), {1.0 + c, 4.0 + c, 7.0 + c}});
        state.matrices.storeMatrix(state.matrices.getFreeDataSlot(0), m, true,
                                   QStringLiteral("M"));
        state.matrices.refreshDataNameList();
    }

    void expectRewrites(std::initializer_list<RewriteCase> cases)
    {
        for (const RewriteCase& c : cases) {
            EXPECT_EQ(rewrite(QString::fromUtf8(c.formula)), QString::fromUtf8(c.rewritten))
                << c.formula;
            EXPECT_EQ(state.evalErrorText, QString()) << c.formula;
        }
    }
};

TEST_F(PrepassTest, WrapsEveryArgumentAndAppendsCounts)
{
    expectRewrites({
        {"sin(x)", "sin((x))"},
        {"SIN(x)+Sin(x)", "SIN((x))+Sin((x))"},
        {"max(1;2;3)", "max((1)¬(2)¬(3)¬(3))"},
        {"max(a;sin(b))", "max((a)¬(sin((b)))¬(2))"},
        // An inner call keeps its own semicolons and is handled after the outer one.
        {"max(max(1;2);3)", "max((max((1)¬(2)¬(2)))¬(3)¬(2))"},
        {"legendre(x;2)", "legendre((x)¬(2)¬(0)¬(0))"},
        {"polynom(x;;1;2)", "polynom((x)¬(0)¬(1)¬(2)¬(4))"},
        {"Airy(x)", "Airy((x)¬(0))"},
        {"lspace(0;1)", "lspace((0)¬(1)¬(100))"},
        {"f_FD(x)", "f_FD((x)¬(0)¬(300)¬(0))"},
        {"lbincoeff(5;2)", "lbincoeff((5)¬(2))"},
        {"xlimit()", "xlimit((0)¬(0))"},
        {"fillCurve()", "fillCurve((-1)¬(1)¬(-1)¬(1))"},
        {"sin (x)", "sin(x)"}, // a blank hides the call
        {"a(2)", "a(2)"},      // a variable before a bracket is no call
        {"f2c(100)", "f2c(100)"},
        {"now()", "now()"},
    });
}

TEST_F(PrepassTest, TooFewArgumentsEndTheCompile)
{
    const struct {
        const char* formula;
        const char* shownName;
    } cases[] = {
        {"1+sin()", "SIN"}, // an empty list names the function as its group lists it
        {"m()", "M"},
        {"Legendre(x)", "Legendre"}, // too few arguments: as written
        {"polynom(x;1)", "polynom"},
        {"ROUND(2.5)", "ROUND"},
        {"lbincoeff(5)", "lbincoeff"},
        {"fixP(cos(x))", "fixP"},
        {"DateAdd(1;2)", "DateAdd"},
    };
    for (const auto& c : cases) {
        CParser parser(state);
        state.evalErrorText.clear();
        parser.ParseInfix(QStringLiteral("1+1"));
        EXPECT_EQ(parser.ParseInfix(QString::fromUtf8(c.formula)), 0);
        EXPECT_EQ(state.evalErrorText, text(3952, {c.shownName})) << c.formula;
        EXPECT_EQ(parser.postfix().size(), 3u) << "the earlier list stays: " << c.formula;
    }
}

TEST_F(PrepassTest, NamedMatrixCallsCarryTheirIndexTexts)
{
    record(QStringLiteral("M"), 2, 5);
    const struct {
        const char* formula;
        const char* rows;
        const char* columns;
    } cases[] = {
        {"M(2;3)", "2", "3"},
        {"M(end;1)", "end", "1"},
        {"M(1:2;1)", "1:2", "1"},
        {"m(2)", "2", "1"},
        {"M(;end-1)", "1", "end-1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(eval(QString::fromUtf8(c.formula)), 5.0) << c.formula;
        ASSERT_EQ(taken.size(), 2u) << c.formula;
        EXPECT_EQ(left, 0) << c.formula;
        EXPECT_EQ(texts.value(int(taken[0])), c.rows) << c.formula;
        EXPECT_EQ(texts.value(int(taken[1])), c.columns) << c.formula;
    }
}

TEST_F(PrepassTest, CallsTakeTheValuesTheDispatcherExpects)
{
    record(QStringLiteral("NOW"), 0, 45000);
    EXPECT_EQ(eval("2*now()"), 90000.0);
    EXPECT_EQ(left, 1); // only the 2 lies below

    record(QStringLiteral("LBINCOEFF"), 2);
    eval("lbincoeff(5;2)");
    EXPECT_EQ(takenText(), "5 2");
    EXPECT_EQ(left, 0);

    record(QStringLiteral("MATRIX"), -1);
    eval("matrix(rand;3)");
    EXPECT_EQ(takenText(), "1 0 2"); // the first row gets the highest index
    EXPECT_EQ(texts, QStringList({"3", "rand"}));
    eval("matrix()");
    EXPECT_EQ(takenText(), "0 1");
    EXPECT_EQ(texts, QStringList({"rand"}));
}

TEST_F(PrepassTest, LiteralArgumentsBecomeNumbers)
{
    expectRewrites({
        {"bin2num(101)", "bin2num(5)"},
        {"bin2num(-101)", "bin2num(-5)"},
        {"hex2num(FFFF)", "hex2num(-1)"},
        {"hex2num(1F)", "hex2num(31)"}, // as typed, no "1*F"
        {"hex2num(10000)", "hex2num(65536)"},
        {"oct2num(17)", "oct2num(15)"},
        {"oct2num(177777)", "oct2num(-1)"},
        {"roman2num(MCMXCIV)", "roman2num(1994)"},
        {"time2num(2000-01-01)", "time2num(36526)"},
    });
    // Beyond 32 bits: the message names the limit; no date: the argument stays for the
    // tokenizer to judge.
    rewrite(QStringLiteral("hex2num(1FFFFFFFF)"));
    EXPECT_EQ(state.evalErrorText, text(3543, {"hex2num", "1FFFFFFFF"}));
    EXPECT_EQ(rewrite(QStringLiteral("date2num(abc)")), "date2num(abc)");
    EXPECT_EQ(state.evalErrorText, text(3942, {"abc"}));
    // A text that is no binary number is named, as typed.
    for (const char* arg : {"abc", "1e3", "\"1e3\""}) {
        const QString formula = QStringLiteral("bin2num(%1)").arg(QString::fromUtf8(arg));
        EXPECT_EQ(rewrite(formula), formula) << arg;
        EXPECT_EQ(state.evalErrorText, text(3425, {"bin2num", arg})) << arg;
    }
    // No argument at all: too few, as for sin().
    rewrite(QStringLiteral("bin2num()"));
    EXPECT_EQ(state.evalErrorText, text(3952, {"bin2num"}));
    rewrite(QStringLiteral("roman2num(MCMXCIQ)"));
    // in the language of the interface ("Roman number contains invalid characters")
    EXPECT_TRUE(state.evalErrorText.contains(ComBas::resText(3368)));
    EXPECT_FALSE(state.evalErrorText.contains(QStringLiteral("Römische Zahl")));
}

TEST_F(PrepassTest, DatesFollowTheSystemLocale)
{
    rt::setLocale(QLocale(QLocale::German, QLocale::Germany));
    expectRewrites({
        {"date2num(1.1.2000)", "date2num(36526)"},
        {"date2num(1.1.2000 12:30)", "date2num(36526.5208333333)"},
        {"day(24.12.2020)+year(x)", "day(44189)+year(x)"},
        // A tiny serial in exponent form, as the tokenizer reads it.
        {"time2num(0:00:01)", "time2num(1.15740740740741ª-05)"},
    });
    record(QStringLiteral("TIME2NUM"), 1);
    eval("time2num(0:00:01)");
    EXPECT_NEAR(taken.at(0), 1.0 / 86400, 1e-18);

    // A plain number is no date: the message shows an input example and the compile goes on.
    EXPECT_EQ(rewrite(QStringLiteral("date2num(5)")), "date2num(5)");
    const QString head = text(3953, {"date2num", "5"});
    ASSERT_TRUE(state.evalErrorText.startsWith(head));
    ASSERT_TRUE(state.evalErrorText.endsWith(QStringLiteral(" \\cf0 ")));
    const QString example = state.evalErrorText.mid(head.size()).chopped(5);
    // ... that reads back as a date under the interface language.
    EXPECT_TRUE(callargs::dateSerialOf(example).has_value()) << example.toStdString();
}

TEST_F(PrepassTest, PlainTextsMoveIntoTheTable)
{
    EXPECT_EQ(rewrite(QStringLiteral("len(Hello)+len(x)")), "len(0)+len(1)");
    EXPECT_EQ(table(), QStringList({"Hello", "x"}));
    EXPECT_EQ(rewrite(QStringLiteral("len()")), "len(0)");
    EXPECT_EQ(table(), QStringList({""}));

    // A nested compile appends, so the indices of the outer formula stay valid.
    rewrite(QStringLiteral("xlabel(time)"));
    CParser nested(state);
    nested.ParseInfix(QStringLiteral("ylabel(way)"), QString(), 0, 0, QString(), true);
    EXPECT_EQ(nested.rewrittenText(), "ylabel(1)");
    EXPECT_EQ(table(), QStringList({"time", "way"}));
}

TEST_F(PrepassTest, OverlongTextIsRefusedBeforeRewriting)
{
    const QString formula = QStringLiteral("sin(1)") + QStringLiteral("+1").repeated(5997);
    ASSERT_EQ(formula.size(), 12000);
    rewrite(formula);
    EXPECT_EQ(state.evalErrorText, text(3941)); // rewriting makes it longer than the limit
    rewrite(formula + QLatin1Char('1'));
    EXPECT_EQ(state.evalErrorText, text(3941));
}

} // namespace
