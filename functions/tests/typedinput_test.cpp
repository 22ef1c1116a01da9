// What the user typed is what is computed: names inside loops, steps and direction words,
// numbers, argument counts and dates each give the value meant or a message, never another
// reading.
#include "functions/tests/functionsfixture.h"

#include "engine/enginetext.h"

namespace {

class TypedInputTest : public FunctionsTest {
protected:
    // A value or a message: the message is compared from its start (a function's failure
    // goes on with the picture of the call).
    struct Row {
        const char* formula;
        double value;
        QString message;
    };

    void check(const Row& row)
    {
        const double v = eval(QString::fromUtf8(row.formula));
        if (row.message.isEmpty()) {
            EXPECT_EQ(state.evalErrorText, QString()) << row.formula;
            EXPECT_NEAR(v, row.value, 1e-12 * std::max(1.0, std::fabs(row.value))) << row.formula;
        } else {
            EXPECT_TRUE(state.evalErrorText.startsWith(row.message))
                << row.formula << "\n" << state.evalErrorText.toStdString();
        }
    }

    // A statement with a "_$" list, as the worksheet hands it over.
    QString withLocals(const QString& formula, const QString& locals)
    {
        QString list = locals;
        double im = 0;
        return modParser::evalFormula(state, modParser::normalizeFormula(formula, true), list,
                                      false, im);
    }
};

TEST_F(TypedInputTest, NamesInsideLoopsHideMatricesConstantsAndVariables)
{
    namedMatrix("N", {{1, 2}});
    namedMatrix("C", {{3, 4}});
    namedMatrix("U", {{5}, {6}});
    state.userVars.Add("k", "100", 0, QString());
    const Row rows[] = {
        {"sum(1/n^2;n;1;100)", 1.63498390018489286, {}}, // mpmath nsum
        {"prod(n;n;1;5)", 120, {}},
        {"sum(sum(n*k;k;1;2);n;1;3)", 18, {}},
        {"sum(n(2);n;1;3)", 12, {}}, // a product, no index into the matrix N
        {"int(u^2;u;0;3)", 9, {}},
        {"sum(e;e;1;3)", 6, {}},
        {"sum(i;i;1;3)", 6, {}},
        {"sum(k;k;1;4)", 10, {}},
        {"sum(pi;k;1;2)", 2 * 3.14159265358979, {}},
        // Only inside its term: afterwards the names are the matrices again.
        {"max(N)+sum(n;n;1;2)", 5, {}},
        {"k", 100, {}},
    };
    for (const Row& row : rows)
        check(row);

    EXPECT_EQ(withLocals("c^2", "c=3"), "9");
    EXPECT_EQ(withLocals("c*n", "c=3; n=2"), "6");
    EXPECT_EQ(withLocals("e+1", "e=1"), "2");
}

TEST_F(TypedInputTest, LocalsTakeConstantsAndTermsAsTheirValues)
{
    namedMatrix("M", {{1, 2}});
    const struct {
        const char* formula;
        const char* locals;
        const char* result; // empty: the message
        QString message;
    } rows[] = {
        {"x^2", "x=pi", "9.86960440108936", {}},
        {"y+1", "y=2*3", "7", {}},
        {"a*b", "a=2; b=a+1", "6", {}},
        {"a", "a=max(1;4)", "4", {}},
        {"a", "a=2,5", "2.5", {}},
        {"x", "x=sqr(-1)", "", engineText(3380, {"x", "sqr(-1)"})},
        {"x", "x=M", "", engineText(3380, {"x", "M"})},
        {"x", "x=nothing", "", engineText(3942, {"nothing"})},
    };
    for (const auto& row : rows) {
        const QString got = withLocals(row.formula, row.locals);
        if (row.message.isEmpty()) {
            ASSERT_EQ(state.evalErrorText, QString()) << row.formula << " _$ " << row.locals;
            EXPECT_NEAR(got.toDouble(), QString(row.result).toDouble(), 1e-12) << row.locals;
        } else {
            EXPECT_EQ(got, QString()) << row.locals;
            EXPECT_EQ(state.evalErrorText, row.message) << row.locals;
        }
    }
}

TEST_F(TypedInputTest, StepsAndDirectionWords)
{
    namedMatrix("A", {{1, 2}, {3, 4}, {5, 6}}); // 2 rows, 3 columns
    const QString stepText = ComBas::resText(3381, QStringList{"SUM", engineText(1372)});
    const Row rows[] = {
        {"SUM(k;k;1;3;2)", 4, {}},
        {"PROD(k;k;1;3;2)", 3, {}},
        {"SUM(k;k;1;3;A)", 0, stepText},
        {"SUM(k;k;1;3;i)", 0, ComBas::resText(3381, QStringList{"SUM", "0 + i\u00B71"})},
        {"PROD(k;k;1;3;1+i)", 0, ComBas::resText(3381, QStringList{"PROD", "1 + i\u00B71"})},
        {"SUM(A;all)", 21, {}},
        {"max(SUM(A;col))", 12, {}}, // the row sums 9 and 12
        {"max(SUM(A;column))", 12, {}},
        {"max(SUM(A;row))", 11, {}}, // the column sums 3, 7 and 11
        {"max(PROD(A;col))", 48, {}},
        {"SUM(A;cols)", 0, ComBas::resText(3337, QStringList{"cols", "SUM"})},
        {"max(size(A;1+1))", 3, {}},
        {"max(size(A;3-2))", 2, {}},
        {"max(size(A;2))", 3, {}},
        {"size(A;nothing)", 0, engineText(3942, {"nothing"})},
    };
    for (const Row& row : rows)
        check(row);
}

TEST_F(TypedInputTest, NumbersAsTyped)
{
    const Row rows[] = {
        {"2*1.000.000", 0, engineText(3382, {"1.000.000"})},
        {"1.2.3", 0, engineText(3382, {"1.2.3"})},
        {"max(1,2,3)", 0, engineText(3383, {"1,2,3"})},
        {"max(1.5,2)", 0, engineText(3383, {"1.5,2"})},
        {"max(1;2;3)", 3, {}},
        {"2*1,5", 3, {}},
        {"x1.5", 0, engineText(3942, {"x1.5"})}, // a name, not a number
        {"\u22124+1", -3, {}},                  // the minus sign of typeset text
        {"2\u22121", 1, {}},
        {"2^\u2212x", 0, engineText(3933)}, // a signed exponent needs its brackets
    };
    for (const Row& row : rows)
        check(row);
}

TEST_F(TypedInputTest, SurplusArgumentsAreRefused)
{
    namedMatrix("M", {{1, 2}, {3, 4}});
    const auto tooMany = [](const char* name, int limit, int count) {
        return engineText(3384, {name, QString::number(limit), QString::number(count)});
    };
    const Row rows[] = {
        {"sin(1;2)", 0, tooMany("sin", 1, 2)},
        {"sin(1;)", 0, tooMany("sin", 1, 2)},
        {"ROUND(1.26;1;2)", 0, tooMany("ROUND", 2, 3)},
        {"bincoeff(5;2;1)", 0, tooMany("bincoeff", 2, 3)},
        {"SUM(k;k;1;3;1;7)", 0, tooMany("SUM", 5, 6)},
        {"M(1;2;1)", 0, tooMany("M", 2, 3)},
        {"ROUND(1.26;1)", 1.3, {}},
        {"M(2;2)", 4, {}},
        {"max(1;5;3;4)", 5, {}},
        {"mean(1;2;3;4;5;6)", 3.5, {}},
        {"min(4;2;3;5;6)", 2, {}},
    };
    for (const Row& row : rows)
        check(row);
}

TEST_F(TypedInputTest, DatesDoNotDependOnTheProcessLocale)
{
    // The fixture runs under the C locale, as a plain server does.
    const Row rows[] = {
        {"date2num(1.1.2000)", 36526, {}},
        {"date2num(31.12.1999)", 36525, {}},
        {"date2num(2000-01-01)", 36526, {}},
        {"day(15.3.2021)", 15, {}},
        {"month(15.3.2021)", 3, {}},
    };
    for (const Row& row : rows)
        check(row);
}

} // namespace
