// A name that a call binds means the bound value in every term it reaches, whatever the user
// gave that name: each binding call (create's row and column, the loops, int, diff, fixP, the
// plots, animate, a local) around each call that takes a term of its own, with a user variable
// of the bound name, in both languages. The expected values are worked out by hand from the
// inner term a*v^p.

#include "tests/driver/evaldriver.h"
#include "tests/driver/tests/driverhome.h"
#include "tests/e2e/linerows.h"

#include "diagram/model/diagrammodel.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

using linerows::kNoValue;

// A term-taking call whose term reads v, and its value as a*v^p.
struct Inner {
    const char* term;
    double a;
    int p;
};
const Inner kInner[] = {
    {"sum(v; k; 1; 2)", 2, 1},       {"prod(v; k; 1; 2)", 1, 2},       {"SUM1(v; k; 1; 2)", 2, 1},
    {"PROD1(v; k; 1; 2)", 1, 2},     {"int(v; t; 0; 2)", 2, 1},        {"diff(v*t; t; 1)", 1, 1},
    {"fixP(t/2 + v/2; t; 0)", 1, 1}, {"max(create(2; 1; v*m))", 2, 1},
};

double power(double v, int p)
{
    return std::pow(v, p);
}

// A call that binds v around the inner term {T}, and the value it gives.
struct Binder {
    const char* line;
    std::function<double(double a, int p)> value;
};
const Binder kBinders[] = {
    {"max(create(3; 1; {T}; v; w))", [](double a, int p) { return a * power(3, p); }},
    {"max(create(1; 3; {T}; w; v))", [](double a, int p) { return a * power(3, p); }},
    {"sum({T}; v; 1; 3)", [](double a, int p) { return a * (1 + power(2, p) + power(3, p)); }},
    {"prod({T}; v; 1; 2)", [](double a, int p) { return a * a * power(2, p); }},
    {"SUM1({T}; v; 1; 3)", [](double a, int p) { return a * (1 + power(2, p) + power(3, p)); }},
    {"PROD1({T}; v; 1; 2)", [](double a, int p) { return a * a * power(2, p); }},
    {"int({T}; v; 0; 3)", [](double a, int p) { return a * power(3, p + 1) / (p + 1); }},
    {"diff({T}; v; 3)", [](double a, int p) { return a * p * power(3, p - 1); }},
    // the fixed point of a*v^p/8 + 1
    {"fixP(({T})/8 + 1; v; 0)",
     [](double a, int p) { return p == 1 ? 1 / (1 - a / 8) : 4 - 2 * std::sqrt(2.0); }},
    {"{T} _$ v=3", [](double a, int p) { return a * power(3, p); }},
};

// The number the first line of an outcome shows (a comment line may follow), or the value of
// a fixed point's comment ("'Fixed point: v=1.33333 after 10 iterations").
double firstValue(const QString& shown)
{
    const QString first = shown.section(QStringLiteral("\\n"), 0, 0);
    static const QRegularExpression point(QStringLiteral(R"(^ '.*=(-?[0-9.,]+) )"));
    if (const QRegularExpressionMatch m = point.match(first); m.hasMatch())
        return m.captured(1).replace(u',', u'.').toDouble();
    return linerows::valueOf(first);
}

class NameBinding : public DriverHome {};

TEST_F(NameBinding, EveryBindingCallAroundEveryTermCallHidesTheUsersVariable)
{
    for (const auto& [lang, decimal] : {std::pair{"de", "comma"}, std::pair{"en", "point"}}) {
        SCOPED_TRACE(lang);
        EvalDriver driver({lang, "rad", decimal, {}});
        driver.evaluateLine(lang == std::string("de") ? "v := 0,145" : "v := 0.145");
        for (const Binder& binder : kBinders) {
            for (const Inner& inner : kInner) {
                // A derivative of a derivative finds no settled quotients, with or without a
                // user variable; the integral of a fixed point's rounded values runs to its
                // time limit.
                const std::string outer = binder.line, term = inner.term;
                if ((outer.starts_with("diff") && term.starts_with("diff")) ||
                    (outer.starts_with("int") && term.starts_with("fixP")))
                    continue;
                const QString line =
                    QString::fromUtf8(binder.line).replace("{T}", QString::fromUtf8(inner.term));
                const QString shown = driver.evaluateLine(line);
                SCOPED_TRACE(line.toStdString() + " -> " + shown.toStdString());
                const double want = binder.value(inner.a, inner.p);
                EXPECT_NEAR(firstValue(shown), want, 1e-5 * std::max(1.0, std::fabs(want)));
            }
        }
        // The plots sample at v = 1, 2, 3; animate's last frame is at v = 2.
        for (const Inner& inner : kInner) {
            for (const char* plot : {"plot({T}; v; 1; 3; m~; 2)",
                                     "animate(plot({T} + 0*x; x; 0; 1; m~; 2); v; 1; 2)"}) {
                const QString line =
                    QString::fromUtf8(plot).replace("{T}", QString::fromUtf8(inner.term));
                const QString shown = driver.evaluateLine(line);
                SCOPED_TRACE(line.toStdString() + " -> " + shown.toStdString());
                EXPECT_FALSE(shown.startsWith(u"! "));
                const DiagramModel* diagram = driver.diagrams().current();
                ASSERT_TRUE(diagram);
                ASSERT_GE(diagram->plotCount, 1);
                const PlotData& curve = diagram->plots[size_t(diagram->plotCount - 1)];
                ASSERT_EQ(curve.pointUBound, 2);
                for (int k = 0; k < 3; ++k) {
                    const double v = line.startsWith(u"plot") ? k + 1 : 2;
                    const double want = inner.a * power(v, inner.p);
                    EXPECT_NEAR(curve.yValues[size_t(k)], want, 1e-5 * want);
                }
            }
        }
        // The user's variable is as it was.
        EXPECT_NEAR(firstValue(driver.evaluateLine("v")), 0.145, 1e-15);
    }
}

// create's row index is the row inside an inner sum too, beside the user's variable m.
TEST_F(NameBinding, CreatesRowInAnInnerSum)
{
    for (const char* lang : {"de", "en"}) {
        SCOPED_TRACE(lang);
        EvalDriver driver({lang, "rad", "point", {}});
        driver.evaluateLine("m := 0.145");
        for (const auto& [formula, factor] :
             {std::pair{"sum(m; k; 1; 2)", 2}, std::pair{"m + sum(m; k; 1; 2)", 3}}) {
            SCOPED_TRACE(formula);
            driver.evaluateLine(QString("A := create(3; 1; %1)").arg(formula));
            for (int row = 1; row <= 3; ++row)
                EXPECT_NEAR(firstValue(driver.evaluateLine(QString("A(%1; 1)").arg(row))),
                            factor * row, 1e-12);
        }
        EXPECT_NEAR(firstValue(driver.evaluateLine("m")), 0.145, 1e-15);
    }
}

// An inner create binds the running name of the call around it (n, its column index, or m):
// after it the term reads its own name again, with and without a user variable of that name;
// the values by hand from mean(1; 2; 3) = 2 and max(1; 2) = 2.
TEST_F(NameBinding, AnInnerCreateGivesTheRunningNameBack)
{
    const std::pair<const char*, double> rows[] = {
        {"sum(mean(create(3;1;m))*n; n; 1; 3)", 12},
        {"prod(mean(create(3;1;m))*n; n; 1; 2)", 8},
        {"SUM1(mean(create(3;1;m))*n; n; 1; 3)", 12},
        {"PROD1(mean(create(3;1;m))*n; n; 1; 2)", 8},
        {"int(mean(create(3;1;m))*n; n; 0; 2)", 4},
        {"diff(max(create(2;1;m))*n^2; n; 3)", 12},
        {"fixP(max(create(2;1;m)) + n/2; n; 0)", 4},
        {"max(create(2;1;m)) + m _$ m=10", 12},
        {"max(create(2;1;m)) + n _$ n=10", 12},
        {"sum(max(create(2;1;m)) + m; m; 1; 3)", 12},
        {"min(create(3;1;max(create(2;2;m+n)) + m))", 5},
        {"max(create(3;1;max(create(2;2;m+n)) + m))", 7},
        {"min(create(1;3;max(create(2;1;m))*n))", 2},
        {"max(create(1;3;max(create(2;1;m))*n))", 6},
    };
    for (const bool userVariables : {false, true}) {
        SCOPED_TRACE(userVariables ? "user m and n" : "no user variables");
        EvalDriver driver({"en", "rad", "point", {}});
        if (userVariables) {
            driver.evaluateLine("m := 0.145");
            driver.evaluateLine("n := 0.145");
        }
        for (const auto& [line, want] : rows) {
            const QString shown = driver.evaluateLine(QString::fromUtf8(line));
            SCOPED_TRACE(std::string(line) + " -> " + shown.toStdString());
            EXPECT_NEAR(firstValue(shown), want, 1e-6 * want);
        }
        // The plot samples n = 1, 2, 3: y = 2n.
        const QString shown = driver.evaluateLine("plot(mean(create(3;1;m))*n; n; 1; 3; m~; 2)");
        EXPECT_FALSE(shown.startsWith(u"! ")) << shown.toStdString();
        const DiagramModel* diagram = driver.diagrams().current();
        ASSERT_TRUE(diagram);
        ASSERT_GE(diagram->plotCount, 1);
        const PlotData& curve = diagram->plots[size_t(diagram->plotCount - 1)];
        ASSERT_EQ(curve.pointUBound, 2);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(curve.yValues[size_t(k)], 2.0 * (k + 1), 1e-12);
        if (userVariables) {
            EXPECT_NEAR(firstValue(driver.evaluateLine("m")), 0.145, 1e-15);
            EXPECT_NEAR(firstValue(driver.evaluateLine("n")), 0.145, 1e-15);
        }
    }
}

// A running variable of a constant's name (after its assignment was refused) is the loop's:
// no note calls it the constant. Where the line reads the constant, the note stays.
TEST_F(NameBinding, ARunningVariableOfARefusedNameGetsNoNote)
{
    struct Row {
        const char* line;
        double value;
    };
    const Row rows[] = {
        {"sum(E; E; 1; 3)", 6},     {"prod(E; E; 1; 3)", 6},  {"SUM1(E; E; 1; 3)", 6},
        {"PROD1(E; E; 1; 3)", 6},   {"int(E; E; 0; 2)", 2},   {"diff(E^2; E; 3)", 6},
        {"fixP(E/2 + 1; E; 0)", 2}, {"sum(pi; pi; 1; 3)", 6}, {"sum(c_e*2; c_e; 1; 2)", 6},
        {"E*0 + 1 _$ E=2", 1},
    };
    for (const char* lang : {"de", "en"}) {
        SCOPED_TRACE(lang);
        EvalDriver driver({lang, "rad", "point", {}});
        for (const char* refused : {"E := 5", "pi := 3", "c_e := 2"})
            EXPECT_TRUE(driver.evaluateLine(refused).startsWith(u"! ")) << refused;
        for (const Row& row : rows) {
            const QString shown = driver.evaluateLine(row.line);
            SCOPED_TRACE(std::string(row.line) + " -> " + shown.toStdString());
            EXPECT_NEAR(firstValue(shown), row.value, 1e-6);
            EXPECT_FALSE(shown.contains("E := 5") || shown.contains("pi := 3") ||
                         shown.contains("c_e := 2"));
        }
        EXPECT_TRUE(driver.evaluateLine("E*2").contains("E := 5"));
        EXPECT_TRUE(driver.evaluateLine("sum(E*k; k; 1; 2)").contains("E := 5"));
    }
}

} // namespace
