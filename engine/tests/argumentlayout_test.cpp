/*
 * Checks how calls are compiled: which values a function takes, in which order, which defaults
 * fill left-out arguments, and which texts go to the text table. Most tests pass a list of cases
 * to expectLayouts, which records the named function, evaluates the formula and compares values
 * and table as joined strings. The rest look at the rewritten formula, the plot description or
 * single values.
 */
#include "engine/tests/rewritefixture.h"

#include "platform/core/runtime.h"

namespace {

// A call, the values its function takes off the stack (text arguments as indices) and the
// text table the compile wrote (entry 0 first).
struct LayoutCase {
    const char* formula;
    const char* function;
    // With -1 the number of arguments varies and stands last among the values: max(a;b;7) gives 1
    // 2 7 and then 3.
    int valueCount;
    // A text argument shows as its index in the table: SUM(k^2;k;1;10) starts with 1 0 because the
    // table is k|k^2, so 1 is the term and 0 the variable.
    const char* values;
    const char* table;
};

class ArgumentLayoutTest : public RewriteTest {
protected:
    // With these values an a or b in a case shows up as 1 or 2 in its value list.
    ArgumentLayoutTest() { vars = {{"a", 1}, {"b", 2}}; }

    void expectLayouts(std::initializer_list<LayoutCase> cases)
    {
        for (const LayoutCase& c : cases) {
            record(QString::fromLatin1(c.function), c.valueCount);
            taken.clear();
            eval(QString::fromUtf8(c.formula));
            EXPECT_EQ(state.evalErrorText, QString()) << c.formula;
            EXPECT_EQ(takenText(), c.values) << c.formula;
            EXPECT_EQ(left, 0) << c.formula;
            EXPECT_EQ(texts.join(QLatin1Char('|')), QString::fromUtf8(c.table)) << c.formula;
        }
    }
};

TEST_F(ArgumentLayoutTest, TermsNamesAndOptionsBecomeTextArguments)
{
    EXPECT_EQ(rewrite(QStringLiteral("SUM(k^2;k;1;10)")), "SUM((1)¬(0)¬(1)¬(10)¬(1))");
    // The table order is not the argument order: SUM enters its variable before its term, fixP the
    // term first, and matrix(1;2;3) its last argument first. A changed order must change the
    // indices with it. The fourth argument of fixP is held to 2 .. 15: 20 becomes 15, 1 becomes 2,
    // and a left-out one is 6.
    expectLayouts({
        {"SUM(k^2;k;1;10)", "SUM", 5, "1 0 1 10 1", "k|k^2"},
        {"prod(k)", "PROD", 5, "1 0 0 0 1", "|k"},
        {"animate(plot(t);t)", "ANIMATE", 7, "1 0 0 0 1 0.01 0", "t|plot(t)"},
        {"diff(x^2;x;2)", "DIFF", 4, "1 0 2 1", "x|x^2"},
        {"fixP(cos(x);x)", "FIXP", 6, "0 1 1 6 1000 1", "cos(x)|x"},
        {"fixP(cos(x);x;1;20)", "FIXP", 6, "0 1 1 15 1000 1", "cos(x)|x"},
        {"fixP(cos(x);x;1;1)", "FIXP", 6, "0 1 1 2 1000 1", "cos(x)|x"},
        {"prefix(a;k;M)", "PREFIX", 3, "1 0 1", "k|M"},
        {"create()", "CREATE", 6, "100 2 3 2 1 0", "yy|n|m|m"},
        {"ChooseColorTable(gray)", "CHOOSECOLORTABLE", 3, "1 1000 0", "0|gray"},
        {"load()", "LOAD", 5, "3 2 0 1 0", "tab|point|all|"},
        {"save(a)", "SAVE", 5, "1 3 2 1 0", "tab|point|default|"},
        {"size(a)", "SIZE", 2, "1 0", "all"},
        {"flip(a)", "FLIP", 2, "1 0", "ud"},
        {"norm(a)", "NORM", 2, "1 0", "1"},
        {"decomp(a)", "DECOMP", 2, "1 0", "QR"},
        {"setdatatype(a)", "SETDATATYPE", 2, "1 0", "yy"},
        {"edit(a)", "EDIT", 2, "1 0", ""},
        {"rename(A;B)", "RENAME", 2, "0 1", "A|B"},
        {"viewCurveLegend()", "VIEWCURVELEGEND", 2, "0 1", "lower center|column"},
        {"merge(a;b)", "MERGE", -1, "1 2 0 3", "left"},
        {"merge(a;b;Bottom)", "MERGE", -1, "1 2 0 3", "Bottom"},
        {"matrix(1;2;3)", "MATRIX", -1, "2 1 0 3", "3|2|1"},
        {"max(a;b;7)", "MAX", -1, "1 2 7 3", ""},
    });
}

// An interval given as a number is passed as it is, while a word is passed as the complement of
// its table index: entry 0 becomes -1. That keeps the word in entry 0 apart from the interval
// number 0, as DatePart(a; 0 ) shows.
TEST_F(ArgumentLayoutTest, DateIntervalsAreNumbersOrComplementedTexts)
{
    // The German locale reads the day first, so 2.1.2000 is 2 January, 36527, one day after 36526.
    rt::setLocale(QLocale(QLocale::German, QLocale::Germany));
    expectLayouts({
        {"DateAdd(1.1.2000;3;3)", "DATEADD", 3, "36526 3 3", ""},
        {"DateAdd(1.1.2000;3;9)", "DATEADD", 3, "36526 3 9", ""},
        {"DateAdd(1.1.2000;3;d)", "DATEADD", 3, "36526 3 -1", "d"},
        {"DateDiff(1.1.2000;2.1.2000;yyyy)", "DATEDIFF", 3, "36526 36527 -1", "yyyy"},
        {"DatePart(1.1.2000;m)", "DATEPART", 2, "36526 -1", "m"},
        {"DatePart(a; 0 )", "DATEPART", 2, "1 0", ""},
        // The word without the blanks and the quotes around it.
        {"DateAdd(1.1.2000; 3; ww )", "DATEADD", 3, "36526 3 -1", "ww"},
        {"DateDiff(1.1.2000;2.1.2000; \"q\")", "DATEDIFF", 3, "36526 36527 -1", "q"},
    });
    // A type number is one of 0 .. 9, whole: any other is refused, never read as seconds.
    for (const char* formula : {"DateAdd(1.1.2000;3;12)", "DatePart(a;10)", "DatePart(a;-1)",
                                "DateDiff(a;b;2.5)", "DatePart(a;\"dd\")"}) {
        // Letting -1 through would be the worst case, since it is also the form a word in entry 0
        // takes.
        eval(QString::fromUtf8(formula));
        EXPECT_TRUE(state.evalErrorText.contains(QStringLiteral("y (9)"))) << formula;
    }
}

TEST_F(ArgumentLayoutTest, PlotCommandsGetTheirDrawingDefaults)
{
    // In the plot, hist and plotlogy cases the last value, 0, points at the dash pattern in entry
    // 0, and the fifth, 3, at the text after the variable. An empty variable becomes x, but the
    // term stays as typed, so hist keeps sin(t). In fillCurve the words all and curveColor become
    // the numbers -2 and -1 and leave the table empty.
    expectLayouts({
        {"plot(sin(x);x;0;10)", "PLOT", 9, "1 2 0 10 3 100 255 1 0", "-|sin(x)|x|m~"},
        {"hist(sin(t);;0;6)", "HIST", 9, "1 2 0 6 3 100 255 1 0", "-|sin(t)|x|m~"},
        // Eleven arguments: the first nine count; the style name becomes its dash pattern.
        {"plotlogy(x;x;1;2;0:1;50;0;2;dash;7;8)", "PLOTLOGY", 9, "1 2 1 2 3 50 0 2 0",
         "---...|x|x|0:1"},
        {"plotxy(cos(t);sin(t);t;0;6.28)", "PLOTXY", 9, "1 2 3 0 6.28 100 255 1 0",
         "-|cos(t)|sin(t)|t"},
        {"plotPC(x*y;x;y;#0:1:10;#0:1:10;current)", "PLOTPC", 6, "4 3 2 1 0 0",
         "#0:1:10|#0:1:10|y|x|x*y"},
        {"fillCurve(all;1;curveColor;0.5)", "FILLCURVE", 4, "-2 1 -1 0.5", ""},
    });

    eval("plot(sin(x);x;0;10)");
    EXPECT_EQ(state.plotFormulaText, "plot: f(x) = sin(x)");
    eval("plotxy(cos(t);sin(t);t;0;6.28)");
    EXPECT_EQ(state.plotFormulaText, "plotxy: X(t) = cos(t), Y(t) = sin(t)");
    eval("plotpolar(1;t;t;0;6)");
    EXPECT_EQ(state.plotFormulaText, "plotpolar: R(t) = 1, PHI(t) = t");

    // The word last takes its curve number from the state, hence 7 here; the other three arguments
    // are defaults.
    state.lastPlotCurve = 7;
    expectLayouts({{"fillCurve(last)", "FILLCURVE", 4, "7 1 -1 1", ""}});
}

TEST_F(ArgumentLayoutTest, IntegrationDrawsInOneRandomColour)
{
    // The colour is random, so the first six values are compared exactly and the colour only by
    // its range. The upper limit is 250 in each of three bytes, 16448250.
    record(QStringLiteral("INT"), 9);
    eval("int(x^2;x;0;1)");
    ASSERT_EQ(taken.size(), 9u);
    EXPECT_EQ(texts, QStringList({"x^2", "x"}));
    EXPECT_EQ(std::vector<double>(taken.begin(), taken.begin() + 6),
              std::vector<double>({0, 1, 0, 1, 8, 0}));
    EXPECT_EQ(taken[7], taken[6]); // the fill takes the line colour
    EXPECT_GE(taken[6], 0);
    EXPECT_LE(taken[6], 250 * (1 + 256 + 65536));
    EXPECT_EQ(taken[8], 0.5);

    // The fifth value is 8 when left out, as above, and a typed 20 is cut to 15.
    eval("int(x^2;x;0;1;20)");
    EXPECT_EQ(taken.at(4), 15);
}

// Words, file names, numbers of an option and ranges reach their function as typed; a term
// keeps the engine's exponent mark, since it is compiled again.
TEST_F(ArgumentLayoutTest, TextArgumentsAreWhatTheUserTyped)
{
    // The typed letter decides the mark in a term: e becomes U+00AA and E becomes U+E000. The
    // plotPC case shows both rules in one call, the term x*1e3 with the mark and the range
    // #0:1:1e3 without it. The blank before run2e5.txt stays, unlike the blanks around a date
    // interval.
    expectLayouts({
        {"save(a; run2e5.txt)", "SAVE", 5, "1 3 2 1 0", "tab|point|default| run2e5.txt"},
        {"save(a;Run2E5x.txt;1e3)", "SAVE", 5, "1 3 2 1 0", "tab|point|1e3|Run2E5x.txt"},
        {"load(real1e3.txt)", "LOAD", 5, "3 2 0 1 0", "tab|point|all|real1e3.txt"},
        {"norm(a;1E1)", "NORM", 2, "1 0", "1E1"},
        {"size(a;1e10)", "SIZE", 2, "1 0", "1e10"},
        {"unitvec(2;1e1)", "UNITVEC", 2, "0 1", "2|1e1"},
        {"prefix(a;1e3;k)", "PREFIX", 3, "1 0 1", "1e3|k"},
        {"identity(1e2)", "IDENTITY", 1, "0", "1e2"},
        {"xlabel(run 2E5)", "XLABEL", 1, "0", "run 2E5"},
        {"SUM(k*2e3;k;1;2)", "SUM", 5, "1 0 1 2 1", "k|k*2\u00AA3"},
        {"SUM(k*2E3;k;1;2)", "SUM", 5, "1 0 1 2 1", "k|k*2\uE0003"},
        {"plotPC(x*1e3;x;y;#0:1:1e3;#1E1:1:20)", "PLOTPC", 6, "4 3 2 1 0 0",
         "#1E1:1:20|#0:1:1e3|y|x|x*1\u00AA3"},
    });
    // Outside the text arguments the number is one number, whichever letter was typed.
    EXPECT_EQ(eval("2E3+1e1"), 2010.0);
    // Here e is a hexadecimal digit and no exponent: 1*256 + 14*16 + 3 = 483.
    EXPECT_EQ(rewrite(QStringLiteral("hex2num(1e3)")), "hex2num(483)");
}

} // namespace
