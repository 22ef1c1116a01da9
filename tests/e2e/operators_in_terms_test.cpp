// Every operator of the language inside every kind of term: typed at the top level, in the term
// of a running variable at one to three depths, in a plot, a _$ local, a matrix cell and index,
// beside a user constant, in a data cell and in a dialog field. The values of each operator at
// k = 1, 2, 3 are worked out by hand; each place turns them into its own expected value.

#include "tests/driver/evaldriver.h"
#include "tests/driver/tests/driverhome.h"

#include "diagram/model/diagrammodel.h"
#include "toolwindows/frmops.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>

namespace {

constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

struct OperatorRow {
    const char* term; // in the running variable k
    double at[3];     // its value at k = 1, 2, 3
};

// clang-format off
const OperatorRow kOperators[] = {
    {"k>=2", {0, 1, 1}},       {"k=>2", {0, 1, 1}},        {"k<=2", {1, 1, 0}},
    {"k=<2", {1, 1, 0}},       {"k=2", {0, 1, 0}},         {"k<2", {1, 0, 0}},
    {"k>2", {0, 0, 1}},        {"k^^6", {7, 4, 5}},        {"k&&6", {0, 2, 2}},
    {"k&6", {0, 2, 2}},        {"k||4", {5, 6, 7}},        {"k|4", {5, 6, 7}},
    {"k^2", {1, 4, 9}},        {"k\u00B2", {1, 4, 9}},     {"k\u00B3", {1, 8, 27}},
    {"2e-3*k", {0.002, 0.004, 0.006}},                     {"1E3+k", {1001, 1002, 1003}},
    {"k*1e+1", {10, 20, 30}},  {"-k^2", {-1, -4, -9}},     {"-k", {-1, -2, -3}},
    {"7\\k", {7, 3, 2}},       {"7%k", {0, 1, 1}},         {"k!", {1, 2, 6}},
    {"8?k", {8, 2.8284271247461903, 2}},                   {"k*3/2", {1.5, 3, 4.5}},
    {"k-1", {0, 1, 2}},        {"k+1", {2, 3, 4}},         {"2 k", {2, 4, 6}},
    {"(k>=2)*(k<=2)", {0, 1, 0}},                          {"if(k>=2;k;-k)", {-1, 2, 3}},
    {"(k>=2)^^(k<=2)", {1, 0, 1}},
};
// clang-format on

// The term with the running variable written as another name or as a value in brackets.
QString with(const char* term, const QString& variable)
{
    return QString::fromUtf8(term).replace(QLatin1Char('k'), variable);
}

double sum(const OperatorRow& row)
{
    return row.at[0] + row.at[1] + row.at[2];
}

// The value a result line shows: a number, or a truth value; NaN for anything else.
double valueOf(const QString& shown)
{
    if (shown == u" True")
        return 1;
    if (shown == u" False")
        return 0;
    static const QRegularExpression number(QStringLiteral(R"(^ (-?[0-9.]+(?:E[+-]?[0-9]+)?)$)"));
    const QRegularExpressionMatch m = number.match(shown);
    return m.hasMatch() ? m.captured(1).toDouble() : kNoValue;
}

// The display keeps nine significant digits; integrals and derivatives are numerical.
void expectValue(double got, double expected, double relative = 1e-8)
{
    EXPECT_NEAR(got, expected, relative * std::max(1.0, std::fabs(expected)));
}

class OperatorsInTerms : public DriverHome {
protected:
    // The value of a worksheet line, with the line and its outcome in a failure.
    double line(const QString& text)
    {
        const QString shown = driver.evaluateLine(text);
        lastShown = shown;
        return valueOf(shown);
    }

    EvalDriver driver{{"en", "rad", "point", {}}};
    QString lastShown;
};

// A place in the language where a term stands: the line(s) that put the operator's term there
// and the value they must give.
struct Place {
    const char* name;
    std::function<QString(const OperatorRow&)> line;
    std::function<double(const OperatorRow&)> expected;
    double relative = 1e-8;
};

const Place kPlaces[] = {
    {"top level", [](const OperatorRow& r) { return with(r.term, "(3)"); },
     [](const OperatorRow& r) { return r.at[2]; }},
    {"term after _$", [](const OperatorRow& r) { return QString::fromUtf8(r.term) + " _$ k=3"; },
     [](const OperatorRow& r) { return r.at[2]; }},
    {"value of a _$ local",
     [](const OperatorRow& r) { return "y*1 _$ y=" + with(r.term, "(3)"); },
     [](const OperatorRow& r) { return r.at[2]; }},
    {"value of a _$ local after another",
     [](const OperatorRow& r) { return "y*1 _$ k=3; y=" + QString::fromUtf8(r.term); },
     [](const OperatorRow& r) { return r.at[2]; }},
    {"sum", [](const OperatorRow& r) { return "sum(" + QString::fromUtf8(r.term) + ";k;1;3)"; },
     sum},
    {"prod",
     [](const OperatorRow& r) { return "prod((" + QString::fromUtf8(r.term) + ")+10;k;1;3)"; },
     [](const OperatorRow& r) { return (r.at[0] + 10) * (r.at[1] + 10) * (r.at[2] + 10); }},
    {"SUM1", [](const OperatorRow& r) { return "SUM1(" + QString::fromUtf8(r.term) + ";k;1;3)"; },
     sum},
    {"PROD1",
     [](const OperatorRow& r) { return "PROD1((" + QString::fromUtf8(r.term) + ")+10;k;1;3)"; },
     [](const OperatorRow& r) { return (r.at[0] + 10) * (r.at[1] + 10) * (r.at[2] + 10); }},
    {"int", [](const OperatorRow& r) { return "int(x*(" + QString::fromUtf8(r.term) + ");x;0;2) _$ k=3"; },
     [](const OperatorRow& r) { return 2 * r.at[2]; }, 1e-6},
    {"diff",
     [](const OperatorRow& r) { return "diff(x^2*(" + QString::fromUtf8(r.term) + ");x;3) _$ k=3"; },
     [](const OperatorRow& r) { return 6 * r.at[2]; }, 1e-6},
    {"sum in sum",
     [](const OperatorRow& r) { return "sum(sum(" + QString::fromUtf8(r.term) + ";k;1;3)*j;j;1;2)"; },
     [](const OperatorRow& r) { return 3 * sum(r); }},
    {"int in sum",
     [](const OperatorRow& r) { return "sum(int(x*(" + QString::fromUtf8(r.term) + ");x;0;2);k;3;3)"; },
     [](const OperatorRow& r) { return 2 * r.at[2]; }, 1e-6},
    {"diff in prod",
     [](const OperatorRow& r) {
         return "prod(diff(x^2*(" + QString::fromUtf8(r.term) + ");x;3)+0*j;j;1;1) _$ k=3";
     },
     [](const OperatorRow& r) { return 6 * r.at[2]; }, 1e-6},
    {"SUM1 in sum",
     [](const OperatorRow& r) { return "sum(SUM1(" + QString::fromUtf8(r.term) + ";k;1;3)*j;j;1;2)"; },
     [](const OperatorRow& r) { return 3 * sum(r); }},
    {"sum in sum in sum",
     [](const OperatorRow& r) {
         return "sum(sum(sum(" + QString::fromUtf8(r.term) + ";k;1;3);j;1;2)*m;m;1;2)";
     },
     [](const OperatorRow& r) { return 6 * sum(r); }},
    {"sum in prod in sum",
     [](const OperatorRow& r) {
         return "sum(prod(sum(" + QString::fromUtf8(r.term) + ";k;1;3)+0*j;j;1;1)*m;m;1;2)";
     },
     [](const OperatorRow& r) { return 3 * sum(r); }},
    {"int in sum in sum",
     [](const OperatorRow& r) {
         return "sum(sum(int(x*(" + QString::fromUtf8(r.term) + ");x;0;2);k;3;3);j;1;2)";
     },
     [](const OperatorRow& r) { return 4 * r.at[2]; }, 1e-6},
    {"matrix index",
     [](const OperatorRow& r) {
         return "V(1;1+(abs((" + with(r.term, "(3)") + ")-(" +
                QString::number(r.at[2], 'g', 17) + "))<1e-9))";
     },
     [](const OperatorRow&) { return 20.0; }},
    {"matrix index in sum",
     [](const OperatorRow& r) {
         return "sum(V(1;1+(abs((" + QString::fromUtf8(r.term) + ")-(" +
                QString::number(r.at[2], 'g', 17) + "))<1e-9));k;3;3)";
     },
     [](const OperatorRow&) { return 20.0; }},
    {"user constant", [](const OperatorRow& r) { return with(r.term, "uc"); },
     [](const OperatorRow& r) { return r.at[2]; }},
    {"user constant in sum",
     [](const OperatorRow& r) { return "sum((" + with(r.term, "uc") + ")*j;j;1;2)"; },
     [](const OperatorRow& r) { return 3 * r.at[2]; }},
};

TEST_F(OperatorsInTerms, EveryOperatorInEveryPlaceOfTheWorksheetLine)
{
    driver.state().userConsts.add({QStringLiteral("uc"), QString(), 3.0});
    ASSERT_EQ(driver.evaluateLine("V := matrix(10:20)"), " V := \\n 10 \t 20\\n");
    for (const Place& place : kPlaces) {
        for (const OperatorRow& row : kOperators) {
            const QString text = place.line(row);
            const double got = line(text);
            SCOPED_TRACE(std::string(place.name) + ": " + text.toStdString() + " -> " +
                         lastShown.toStdString());
            expectValue(got, place.expected(row), place.relative);
        }
    }
}

// fixP writes its fixed point as a comment; x = x/2 + c + 1 has the fixed point 2(c + 1).
TEST_F(OperatorsInTerms, FixedPointTerms)
{
    static const QRegularExpression point(QStringLiteral(R"(x=(-?[0-9.]+(?:E[+-]?[0-9]+)?))"));
    for (const OperatorRow& row : kOperators) {
        for (const QString& text :
             {"fixP(x/2+(" + QString::fromUtf8(row.term) + ")+1;x;1) _$ k=3",
              "sum(fixP(x/2+(" + QString::fromUtf8(row.term) + ")+1;x;1);k;3;3)"}) {
            const QString shown = driver.evaluateLine(text);
            SCOPED_TRACE(text.toStdString() + " -> " + shown.toStdString());
            if (text.startsWith(u"sum")) {
                // A comment is no number for the sum; what matters is that the term compiles.
                EXPECT_FALSE(shown.contains(u"Unknown term"));
                continue;
            }
            const QRegularExpressionMatch m = point.match(shown);
            ASSERT_TRUE(m.hasMatch());
            expectValue(m.captured(1).toDouble(), 2 * (row.at[2] + 1), 1e-5);
        }
    }
}

// create's term in the row and column variables m and n, also with a sum inside it. A "|"
// outside brackets parts the formulas of the columns, so the term stands in brackets.
TEST_F(OperatorsInTerms, CreateTerms)
{
    for (const OperatorRow& row : kOperators) {
        const QString term = "(" + with(row.term, "n") + ")";
        for (const auto& [text, factor] :
             {std::pair{"C := create(1;3;" + term + ")", 1.0},
              std::pair{"C := create(1;3;sum((" + term + ")*j;j;1;2))", 3.0},
              std::pair{"C := create(1;3;sum(sum((" + term + ")*j;j;1;2);q;1;2))", 6.0}}) {
            const QString shown = driver.evaluateLine(text);
            SCOPED_TRACE(text.toStdString() + " -> " + shown.toStdString());
            ASSERT_TRUE(shown.startsWith(u" C := ")) << "a matrix";
            for (int n = 1; n <= 3; ++n)
                expectValue(line(QStringLiteral("C(1;%1)").arg(n)), factor * row.at[n - 1]);
        }
    }
}

// Matrix cells are terms of their own.
TEST_F(OperatorsInTerms, MatrixCells)
{
    for (const OperatorRow& row : kOperators) {
        const QString text = "M := matrix(" + with(row.term, "(3)") + ":" +
                             with(row.term, "(2)") + ";sum(" + QString::fromUtf8(row.term) +
                             ";k;1;3):1)";
        const QString shown = driver.evaluateLine(text);
        SCOPED_TRACE(text.toStdString() + " -> " + shown.toStdString());
        ASSERT_TRUE(shown.startsWith(u" M := ")) << "a matrix";
        expectValue(line("M(1;1)"), row.at[2]);
        expectValue(line("M(1;2)"), row.at[1]);
        expectValue(line("M(2;1)"), sum(row));
    }
}

// The plot commands sample their term through the headless diagram host: at k = 1, 2, 3.
TEST_F(OperatorsInTerms, PlotAndHistogramTerms)
{
    for (const char* command : {"plot", "hist"}) {
        for (const OperatorRow& row : kOperators) {
            const QString text =
                QString::fromLatin1(command) + "(" + QString::fromUtf8(row.term) + ";k;1;3;m~;2)";
            const QString shown = driver.evaluateLine(text);
            SCOPED_TRACE(text.toStdString() + " -> " + shown.toStdString());
            EXPECT_FALSE(shown.startsWith(u"! "));
            const DiagramModel* diagram = driver.diagrams().current();
            ASSERT_TRUE(diagram);
            ASSERT_GE(diagram->plotCount, 1);
            const PlotData& curve = diagram->plots[0];
            ASSERT_EQ(curve.pointUBound, 2);
            for (int k = 0; k < 3; ++k) {
                EXPECT_DOUBLE_EQ(curve.xValues[size_t(k)], k + 1);
                expectValue(curve.yValues[size_t(k)], row.at[k], 1e-12);
            }
        }
    }
}

// A data cell that is no plain number is a formula evaluated on load (one that only calculates:
// no loops over a running variable).
TEST_F(OperatorsInTerms, DataCellFormulas)
{
    for (const OperatorRow& row : kOperators) {
        driver.clipboard() = with(row.term, "(3)") + "\t" + with(row.term, "(2)") + "\t" +
                             with(row.term, "(1)");
        const QString shown = driver.evaluateLine("d := load(#)");
        SCOPED_TRACE(driver.clipboard().toStdString() + " -> " + shown.toStdString());
        ASSERT_TRUE(shown.startsWith(u" d := ")) << "a matrix";
        for (int k = 1; k <= 3; ++k)
            expectValue(line(QStringLiteral("d(1;%1)").arg(k)), row.at[3 - k]);
    }
}

// The fields of the dialogs evaluate what is typed into them with the engine's field evaluator.
TEST_F(OperatorsInTerms, DialogFields)
{
    const frmOPs::FieldEvaluator field = frmOPs::engineEvaluator(driver.state());
    for (const OperatorRow& row : kOperators) {
        for (const auto& [text, expected] :
             {std::pair{with(row.term, "(3)"), row.at[2]},
              std::pair{"sum(" + QString::fromUtf8(row.term) + ";k;1;3)", sum(row)},
              std::pair{"sum(sum((" + QString::fromUtf8(row.term) + ")*j;j;1;2);k;1;3)",
                        3 * sum(row)}}) {
            const std::optional<QString> value = field(text);
            SCOPED_TRACE(text.toStdString());
            ASSERT_TRUE(value.has_value()) << driver.state().evalErrorText.toStdString();
            expectValue(value->toDouble(), expected);
        }
    }
}

// The message of a refused line without the place of the fault.
QString messageOf(const QString& shown)
{
    const qsizetype place = shown.indexOf(u" -  - Fault in line");
    return (place < 0 ? shown : shown.left(place)).trimmed();
}

// A malformed term gets the message it gets on a line of its own in every argument that takes a
// term or a number, whatever blanks stand around it; none is read as another term, and none
// takes the value of the argument beside it.
TEST_F(OperatorsInTerms, MalformedTermsInEveryArgumentGetTheTopLevelMessage)
{
    ASSERT_EQ(driver.evaluateLine("V := matrix(10:20)"), " V := \\n 10 \t 20\\n");
    const char* terms[] = {"3+",  " 3 +  ", "3*",   "3<>2", "3+*2", "(3-)",       "-",
                           "3%",  "()",     "2 3",  "3,5,2", "sin 30", " 1.6 e-19 "};
    const char* places[] = {
        "sum(k;k;1;{})",        "sum(k;k;{};3)",          "sum(k;k;1;9;{})",
        "prod(k;k;1;{})",
        "sum({};k;1;3)",        "sum(sum(j;j;1;{});k;1;2)", "int(x;x;0;{})",
        "int(x;x;{};1)",        "diff(x^2;x;{})",         "fixP(cos(x);x;{})",
        "create({};2;m)",       "create(2;{};m)",         "create(2;2;{})",
        "plot(x;x;0;{})",       "plot({};x;0;1)",         "hist(x;x;{};3)",
        "plotPC(x*y;x;y;0:{};0:1)", "plotPC(x*y;x;y;0:1;{}:1)",
        "animate(plot(x+p;x;0;2);p;1;{})", "lspace(0;{};4)", "matrix({}:1;2:3)",
        "V(1;{})",              "max(1;{})",              "y _$ y={}",
    };
    const frmOPs::FieldEvaluator field = frmOPs::engineEvaluator(driver.state());
    for (const char* term : terms) {
        const QString alone = driver.evaluateLine(QString::fromUtf8(term));
        ASSERT_TRUE(alone.startsWith(u"! ")) << term << " -> " << alone.toStdString();
        for (const char* place : places) {
            const QString text = QString::fromUtf8(place).replace(QStringLiteral("{}"), QString::fromUtf8(term));
            const QString shown = driver.evaluateLine(text);
            EXPECT_EQ(messageOf(shown).toStdString(), messageOf(alone).toStdString()) << text.toStdString();
        }
        // A dialog field reads its formula with the same compile.
        ASSERT_FALSE(field(QString::fromUtf8(term)).has_value()) << term;
        const QString fieldMessage = driver.state().evalErrorText;
        const QString inSum = "sum(k;k;1;" + QString::fromUtf8(term) + ")";
        EXPECT_FALSE(field(inSum).has_value()) << inSum.toStdString();
        EXPECT_EQ(driver.state().evalErrorText, fieldMessage) << inSum.toStdString();
    }
    // A data cell that is a formula goes through the same compile; its message names the cell.
    for (const char* term : {"3+", "3<>2", "(3-)", "3%"}) {
        const QString message = messageOf(driver.evaluateLine(QString::fromUtf8(term)));
        const QString core = message.mid(message.indexOf(u" -  - ") + 6);
        for (const QString& cell : {QString::fromUtf8(term), "max(1;" + QString::fromUtf8(term) + ")"}) {
            driver.clipboard() = cell + "\t1";
            const QString shown = driver.evaluateLine("d := load(#)");
            EXPECT_TRUE(shown.startsWith(u"! ") && shown.contains(core))
                << cell.toStdString() << " -> " << shown.toStdString();
        }
    }
}

// Valid terms stay valid in a bound, an index or a size: signs, exponents, factorials, the
// typed operators and implicit products keep the values worked out by hand.
TEST_F(OperatorsInTerms, ValidTermsInBoundsKeepTheirValues)
{
    ASSERT_EQ(driver.evaluateLine("V := matrix(10:20:30)"), " V := \\n 10 \t 20 \t 30\\n");
    const struct {
        const char* line;
        double value;
    } rows[] = {
        {"sum(k;k;1;3+-2)", 1},           {"sum(k;k;1;2^-1*8)", 10},
        {"sum(k;k;1;3!)", 21},            {"sum(k;k;1;2e1)", 210},
        {"sum(k;k;1;1E1)", 55},           {"sum(k;k;1;if(2>=1;3;4))", 6},
        {"sum(k;k;1;(2<=1)+3)", 6},       {"sum(k;k;1;(1&&1)+(1||0)+(1^^0))", 6},
        {"sum(k;k;1;2(1+1))", 10},        {"sum(k;k;1;17%5+1)", 6},
        {"sum(k;k;1;-(-3))", 6},          {"sum(k;k;-3;-1)", -6},
        {"sum(k;k;1;7;2^1)", 16},         {"prod(k;k;1;3!)", 720},
        {"SUM1(k;k;-3;-1)", -6},
        {"int(x;x;0;-pi)", std::numbers::pi * std::numbers::pi / 2},
        {"int(x^2;x;0;2^-1)", 1.0 / 24},  {"diff(x^3;x;-2)", 12},
        {"V(1;3-1)", 20},                 {"V(1;-(-3))", 30},
        {"sum(lspace(0;1;2^2);all)", 1.5}, {"sum(create(3!;2;m);all)", 42},
        {"y*2 _$ y=-3+-2", -10},          {"max(1;3+-2;-4)", 1},
    };
    for (const auto& row : rows) {
        const double got = line(QString::fromUtf8(row.line));
        SCOPED_TRACE(std::string(row.line) + " -> " + lastShown.toStdString());
        expectValue(got, row.value, 1e-7);
    }
}

// What is not an operator of the language, and the compile's own marks typed, are refused
// with a message, in a term as at the top level; never a number.
TEST_F(OperatorsInTerms, NoOperatorsAreRefused)
{
    for (const char* text :
         {"3<>2", "sum(k<>2;k;1;3)", "5\u00B03", "sum(k\u00B82;k;1;3)", "sum(k\u00B92;k;1;3)",
          "y _$ y=3\u00B82", "matrix(1\u00B80:2)", "plot(x\u00B81;x;0;2)"}) {
        const QString shown = driver.evaluateLine(QString::fromUtf8(text));
        EXPECT_TRUE(shown.startsWith(u"! ")) << text << " -> " << shown.toStdString();
    }
}

} // namespace
