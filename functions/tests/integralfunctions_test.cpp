/*
 * Checks the integral, inverse and hypergeometric functions along two paths. eval() compiles and
 * runs a formula as text, which covers omitted arguments and the choice of a type. call() goes
 * straight to the dispatcher with ready stack values, which allows complex and matrix arguments to
 * be refused. The last two tests build formulas from a table of reference values and bound the
 * error relative to each reference.
 */
#include "functions/tests/functionsfixture.h"

#include "math/tests/mathreference.h"

#include <QSet>

#include <map>

#include <cmath>
#include <limits>

namespace {

using IntegralFunctionsTest = FunctionsTest;

TEST_F(IntegralFunctionsTest, TypesSelectTheFunction)
{
    const double e = std::exp(1.0);
    // The last argument of most names is a type, and leaving it out selects a default. For
    // incgamma type 2 is the complement: 1 - 1/e and 1/e add up to 1. invincgamma(1;1) is the
    // reciprocal of incgamma(1;1), whereas with type 2 it solves for x: exp(-x) = 0.5 gives ln 2.
    const struct {
        const char* formula;
        double value, tolerance;
    } cases[] = {
        {"ellipticalint(0.5)", 0, 0},
        {"ellipticalint(0.5;0;2)", 1.8540746773013719, 1e-15},
        {"ellipticalint(0.5;0;4)", 1.3506438810476755, 1e-15},
        {"ellipticalint(0.5;1;1)", 1.0832167728451690, 1e-14},
        {"ellipticalint(0;1.2;3)", 1.2, 1e-15},
        {"expint(1;1;2)", 1.8951178163559368, 1e-15},
        {"expint(1;1)", 0.21938393439552029, 1e-15},
        {"fresnelint(1;2)", 0.77989340037682282, 1e-15},
        {"fresnelint(1)", 0.43825914739035477, 1e-15},
        {"trigint(1)", 0.33740392290096813, 1e-15},
        {"trigint(1;2)", 0.94608307036718301, 1e-15},
        {"trigint(1;3)", 0.83786694098020824, 1e-15},
        {"trigint(1;4)", 1.0572508753757286, 1e-15},
        {"incgamma(1;1)", 1 - 1 / e, 1e-15},
        {"incgamma(1;1;2)", 1 / e, 1e-15},
        {"invincgamma(1;1)", 1 / (1 - 1 / e), 1e-15},
        {"invincgamma(0.5;1;2)", std::log(2.0), 1e-15},
        {"IncBeta(0.5;2;2)", 0.5, 1e-15},
        {"invincbeta(0.5;2;2)", 0.5, 1e-15},
        {"hyper2f1(0.5;1;1;2)", 2 * std::log(2.0), 1e-15},
        {"hyper1f1(0.5;1;1)", std::exp(0.5), 1e-15},
        {"hyper1f1(1;2;10)", 1.2306214716549424, 1e-12},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(eval(c.formula), c.value, c.tolerance) << c.formula;
        // eval() returns 0 when a formula does not compile, so ellipticalint(0.5), whose value is
        // 0, would pass on the value alone.
        EXPECT_EQ(state.evalErrorText, QString()) << c.formula;
    }
}

TEST_F(IntegralFunctionsTest, EveryArgumentIsExaminedAndShown)
{
    const int m = namedMatrix("M", {{0.5, 0.5}}); // a 1 x 1 matrix would count as a number
    const QString range = ": Value out of range. X must be in x=[0...1]";
    // The shown text lists the arguments as the message prints them. EXPINT gets three, but its
    // last one, 0, is left out, while the type 2 of FRESNELINT appears.
    const struct {
        const char* name;
        std::initializer_list<StackValue> args;
        QString description;
        const char* shown;
    } cases[] = {
        {"INCBETA", {num(1.5), num(2), num(2)}, "INCBETA" + range, "1.5;2;2"},
        {"HYPER2F1", {num(-0.5), num(1), num(1), num(2)}, "HYPER2F1" + range, "-0.5;1;1;2"},
        {"HYPER1F1", {num(1.01), num(1), num(1)}, "HYPER1F1" + range, "1.01;1;1"},
        {"EXPINT", {num(1, -1), num(1), num(0)}, refusal(3973, "EXPINT"), "1 - i·1;1"},
        {"FRESNELINT", {mat(m), num(2)}, refusal(3974, "FRESNELINT"), "M;2"},
        {"HYPER1F1", {num(0.5), num(1, 1), num(1)}, refusal(3973, "HYPER1F1"), "0.5;1 + i·1;1"},
        {"INCGAMMA", {num(1), num(2), mat(m)}, refusal(3974, "INCGAMMA"), "1;2;M"},
    };
    for (const auto& c : cases) {
        stack.clear();
        call(c.name, c.args);
        EXPECT_EQ(state.evalErrorText, failure(c.description, c.name, c.shown)) << c.name;
    }
}

TEST_F(IntegralFunctionsTest, DivergentOrImpreciseHypergeometricValuesAreMessages)
{
    // call() empties the error text but not the comment, so it is cleared here to show that a good
    // value adds none.
    state.resultComment.clear();
    EXPECT_NEAR(call("HYPER2F1", {num(0.5), num(1), num(1), num(2)}).item, 2 * std::log(2.0),
                1e-15);
    EXPECT_EQ(state.resultComment, QString());
    // The arguments are x, a, b, c. With c = -2 the third term divides by (-2)(-1)(0). In the last
    // row the first term after 1 is already about -2.5e6 and the signs alternate.
    const struct {
        std::initializer_list<StackValue> args;
        int text;
    } cases[] = {
        {{num(0.5), num(1), num(1), num(-2)}, 3428}, // c a pole of the series
        {{num(0.5), num(1), num(1), num(0)}, 3428},
        {{num(1), num(1), num(1), num(1)}, 3428},     // c - a - b <= 0 at x = 1
        {{num(0.9), num(-2e5), num(20.5), num(1.5)}, 3489}, // cancels beyond the digits
    };
    for (const auto& c : cases) {
        call("HYPER2F1", c.args);
        EXPECT_TRUE(state.evalErrorText.startsWith(ComBas::resText(c.text)))
            << state.evalErrorText.toStdString();
    }
}

} // namespace

namespace {

// The built-in names that the numerical library computes, against the 30-digit references:
// each at the library's documented accuracy.
TEST_F(IntegralFunctionsTest, LibraryBackedNamesMatchTheReferences)
{
    // The bounds are relative. at() throws for a name without an entry, so a new builtin routine
    // in the references needs one here.
    const std::map<QString, double> bounds = {
        {"ellipticalint", 1e-14}, {"expint", 1e-14},     {"fresnelint", 1e-14},
        {"trigint", 1e-14},       {"incgamma", 1e-13},   {"invincgamma", 1e-13},
        {"IncBeta", 1e-13},       {"invincbeta", 1e-13}, {"Airy", 1e-14},
        {"bessel", 1e-13},        {"hermite", 1e-14},    {"legendre", 1e-14},
        {"chebyshev", 1e-14},     {"Laguerre", 1e-13}};
    const QSet<QString> twoArguments = {"fresnelint", "trigint", "Airy"};
    // 17 significant digits bring a double back unchanged when the formula text is read.
    const auto text = [](double v) { return QString::number(v, 'g', 17); };
    int checked = 0;
    for (const MathReference4& r : allReferences4()) {
        const QString routine = QString::fromLatin1(r.routine);
        // The prefix has eight characters, and mid(8) leaves the name used in the formula.
        if (!routine.startsWith("builtin:")) continue;
        const QString name = routine.mid(8);
        QString formula = name + "(" + text(r.a) + ";" + text(r.b);
        if (!twoArguments.contains(name)) formula += ";" + text(r.c);
        formula += ")";
        const double v = eval(formula);
        EXPECT_EQ(state.evalErrorText, QString()) << formula.toStdString();
        // The added 1e-300 keeps the tolerance above zero when the reference is 0.
        EXPECT_NEAR(v, r.value, bounds.at(name) * std::fabs(r.value) + 1e-300)
            << formula.toStdString();
        ++checked;
    }
    // Without a minimum count the test would pass if no reference carried the prefix.
    EXPECT_GT(checked, 100);
}

// Below an order of 1e-20 Q(a, x) is a E_1(x): rounded once, its last place is right too.
TEST_F(IntegralFunctionsTest, UpperTailOfAVanishingOrderIsRoundedOnce)
{
    int checked = 0;
    for (const MathReference4& r : allReferences4()) {
        // b holds the order and a holds x. The type is fixed at 2 below without reading c, so
        // references with an order this small must be for the upper tail.
        if (QLatin1String(r.routine) != QLatin1String("builtin:incgamma") || r.b >= 1e-20)
            continue;
        const auto text = [](double v) { return QString::number(v, 'g', 17); };
        const QString formula = QStringLiteral("incgamma(%1;%2;2)").arg(text(r.a), text(r.b));
        const double v = eval(formula);
        EXPECT_EQ(state.evalErrorText, QString()) << formula.toStdString();
        // The reference's own rounding and ours: one unit of the last place.
        EXPECT_LE(std::fabs(v - r.value),
                  std::numeric_limits<double>::epsilon() * std::fabs(r.value))
            << formula.toStdString() << " gives " << text(v).toStdString();
        ++checked;
    }
    EXPECT_GE(checked, 5);
}

} // namespace
