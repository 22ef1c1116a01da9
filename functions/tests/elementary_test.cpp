/*
 * Checks the elementary functions for accuracy, angle modes, complex results, domain failures and
 * matrix arguments. Most tests push values through call(), which returns the result and leaves any
 * message in state.evalErrorText; others use the library's real shortcuts or a compiled parser
 * term and hold them to the same values. The angle mode is shared state: degrees() switches it,
 * and setting state.angleFactor to 1.0 returns to radians, so the order of the calls within a test
 * matters.
 */
#include "functions/tests/functionsfixture.h"

#include "math/tests/mathreference.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <cmath>
#include <map>

namespace {

using ElementaryTest = FunctionsTest;

struct Reference {
    const char* name;
    double x;
    double value;
};

const Reference kReferences[] = {
#include "tests/data/mpmath/elementary.inc"
};

// Error bounds against the 30-digit references. Relative 1e-15 where libm does the work (the
// trigonometric and hyperbolic functions, exponential, logarithms, roots, inverse sine, cosine
// and tangent); the reciprocal and inverse hyperbolic formulas add their own rounding, relative
// also next to their zeros and branch points.
struct Bound {
    // The table in boundFor sets only the first member, so its entries keep an absolute part of 0.
    double relative = 1e-15;
    double absolute = 0.0;
};

Bound boundFor(const QString& name)
{
    static const std::map<QString, Bound> bounds = {
        {"ARCSEC", {3e-15}},        {"ARCCOSEC", {3e-15}},        {"ARCCOT", {2e-15}},
        {"SECH", {3e-15}},          {"COSECH", {3e-15}},          {"COTH", {3e-15}},
        {"ARSINH", {3e-15}},        {"ARCOSH", {3e-15}},          {"ARTANH", {3e-15}},
        {"ARSECH", {3e-15}},        {"ARCOSECH", {3e-15}},        {"ARCOTH", {3e-15}},
    };
    // The lookup is exact, in upper case. A name without an entry gets the strict default of
    // 1e-15, so a misspelled entry tightens the bound instead of loosening it.
    const auto it = bounds.find(name);
    return it == bounds.end() ? Bound{} : it->second;
}

TEST_F(ElementaryTest, RealValuesMatchTheReferenceInRadianMode)
{
    for (const Reference& r : kReferences) {
        const StackValue v = call(r.name, {num(r.x)});
        ASSERT_EQ(state.evalErrorText, QString()) << r.name << "(" << r.x << ")";
        EXPECT_EQ(v.complexPart, 0.0);
        const Bound b = boundFor(r.name);
        // The tiny addend keeps the bound above zero for a reference of 0, where the result must
        // then be practically exact. For a reference of 2 at the default it vanishes in 2e-15.
        const double bound = std::max(b.relative * std::fabs(r.value), b.absolute) + 1e-300;
        EXPECT_NEAR(v.item, r.value, bound) << r.name << "(" << r.x << ")";
    }
}

// The shortcuts that loops and plots evaluate by give what the full call gives, bit for bit,
// or leave the value to it; in both angle modes, the radian form only in radians.
TEST_F(ElementaryTest, ShortcutsGiveTheFullCallsValues)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Besides ordinary values the list holds both zeros, multiples of 90, a subnormal, infinities
    // and NaN. The values around 710 and -745 straddle the limits of e^x: 709.7 stays in range,
    // 710 overflows, and -745.2 falls below the least subnormal.
    const double arguments[] = {0.0,    -0.0,     0.5,     -0.75,  1.0,      3.0,     -3.0,
                                90.0,   180.0,    270.0,   100.0,  709.7,    710.0,   -745.2,
                                -800.0, 1e-310,   1e300,   -1e300, inf,      -inf,    1e22,
                                1.5707963267948966,   std::numeric_limits<double>::quiet_NaN()};
    // Radians have to come first, because nothing in the loop switches back from degrees.
    for (const bool inDegrees : {false, true}) {
        if (inDegrees) degrees();
        for (const char* name : {"SIN", "COS", "TAN", "ATN", "EXP", "LN", "LOG", "SQR", "ABS",
                                 "SGN", "COT", "SINH"}) {
            const RealFunction shortcut = library.realFunction(library.functionId(name));
            ASSERT_NE(shortcut.apply, nullptr) << name;
            // The radian form is optional; without one, or in degrees, the general form is used,
            // which reads the mode from the state.
            const RealFunctionApply apply =
                shortcut.radians && !inDegrees ? shortcut.radians : shortcut.apply;
            int taken = 0;
            for (const double x : arguments) {
                double value = 0.0;
                // A false return means that the shortcut declines this argument and value is not
                // to be used.
                if (!apply(state, shortcut.code, x, value)) continue;
                ++taken;
                const StackValue full = call(name, {num(x)});
                ASSERT_EQ(state.evalErrorText, QString()) << name << "(" << x << ")";
                EXPECT_EQ(full.complexPart, 0.0) << name << "(" << x << ")";
                // Comparing bits tells 0.0 from -0.0, which == treats as equal, and lets a NaN
                // match an identical NaN, which == never does.
                EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(full.item))
                    << name << "(" << x << ") " << inDegrees;
            }
            // Without this count a shortcut that declined everything would pass unnoticed; at
            // least four arguments must be taken in each mode.
            EXPECT_GT(taken, 3) << name;
        }
    }
}

// A compiled term run again after the angle mode changed takes the new mode.
TEST_F(ElementaryTest, CompiledTermFollowsTheAngleMode)
{
    CParser parser(state);
    parser.Variables().Add(QStringLiteral("x"), 90.0);
    // The term is parsed once and only executed afterwards. Had it kept the radian mode, the run
    // in degrees would give about 0.446 instead of sin(90°) + cos(90°) = 1.
    parser.ParseInfix(QStringLiteral("sin(x)+cos(x)"), QString(), 0, 0, QString(), true);
    ASSERT_EQ(state.evalErrorText, QString());
    double im = 0.0;
    EXPECT_EQ(parser.Execute(im), std::sin(90.0) + std::cos(90.0));
    degrees();
    EXPECT_EQ(parser.Execute(im), 1.0);
    state.angleFactor = 1.0;
    EXPECT_EQ(parser.Execute(im), std::sin(90.0) + std::cos(90.0));
}

TEST_F(ElementaryTest, DegreeModeAppliesToRealTrigonometry)
{
    degrees();
    // The angle is reduced in degrees: multiples of 90 and 45 are exact.
    EXPECT_EQ(call("COS", {num(90)}).item, 0.0);
    EXPECT_EQ(call("SIN", {num(180)}).item, 0.0);
    EXPECT_EQ(call("SIN", {num(-540)}).item, 0.0);
    // 3.6e15 is a multiple of 360 and the sum is below 2^53, so the argument is held exactly and
    // reduces to 90.
    EXPECT_EQ(call("COS", {num(3.6e15 + 90)}).item, 0.0);
    EXPECT_EQ(call("TAN", {num(45)}).item, 1.0);
    EXPECT_EQ(call("TAN", {num(-135)}).item, 1.0);
    EXPECT_EQ(call("COT", {num(225)}).item, 1.0);
    EXPECT_EQ(call("ATN", {num(1)}).item, 45.0);
    EXPECT_EQ(call("ARCTAN", {num(1)}).item, 45.0);
    EXPECT_EQ(call("ARCSIN", {num(1)}).item, 90.0);
    EXPECT_NEAR(call("ARCCOS", {num(0.5)}).item, 60.0, 1e-13);
    // tan(90) and sec(90) do not exist.
    call("TAN", {num(90)});
    EXPECT_FALSE(state.evalErrorText.isEmpty());
    call("SEC", {num(-270)});
    EXPECT_FALSE(state.evalErrorText.isEmpty());
    for (const MathReference& r : mathReferences()) {
        const QString routine = QString::fromLatin1(r.routine);
        // The reference table also serves other routines. Rows for this test carry the prefix
        // "degrees:", and mid(8) drops its eight characters to leave the function name.
        if (!routine.startsWith("degrees:")) continue;
        const double v = call(routine.mid(8), {num(r.a)}).item;
        EXPECT_NEAR(v, r.value, 2e-15 * std::fabs(r.value)) << r.routine << "(" << r.a << ")";
    }
    EXPECT_NEAR(call("SINH", {num(1)}).item, std::sinh(1.0), 1e-15); // no angle here

    // Complex arguments are radians in either mode.
    const StackValue degreeSine = call("SIN", {num(1, 1)});
    // Back to radians: the complex sine must not change, while the real ATN(1) below turns from 45
    // into pi/4.
    state.angleFactor = 1.0;
    const StackValue radianSine = call("SIN", {num(1, 1)});
    EXPECT_EQ(degreeSine.item, radianSine.item);
    EXPECT_EQ(degreeSine.complexPart, radianSine.complexPart);
    EXPECT_NEAR(radianSine.item, std::sin(1.0) * std::cosh(1.0), 1e-15);
    EXPECT_NEAR(call("ATN", {num(1)}).item, 0.785398163397448, 1e-15);
}

TEST_F(ElementaryTest, NegativeArgumentsOfRootAndLogarithmsGiveComplexResults)
{
    const StackValue root = call("SQR", {num(-4)});
    EXPECT_EQ(root.item, 0.0);
    EXPECT_EQ(root.complexPart, 2.0);
    const StackValue ln = call("LN", {num(-1)});
    EXPECT_EQ(ln.item, 0.0);
    // The comparison is exact and the literal has 15 digits, so it is a different double from the
    // closest one to pi, 3.141592653589793. Putting a full pi constant here would make the test
    // fail.
    EXPECT_EQ(ln.complexPart, 3.14159265358979);
    const StackValue log = call("LOG", {num(-10)});
    EXPECT_NEAR(log.item, 1.0, 1e-15);
    EXPECT_NEAR(log.complexPart, 1.36437635384184, 1e-14);
    const StackValue abs = call("ABS", {num(3, 4)});
    EXPECT_EQ(abs.item, 5.0);
    EXPECT_EQ(abs.complexPart, 0.0);
    EXPECT_EQ(call("LOG", {num(1000)}).item, 3.0);
    EXPECT_EQ(call("SGN", {num(-2.5)}).item, -1.0);
    EXPECT_EQ(call("SGN", {num(0)}).item, 0.0);
}

TEST_F(ElementaryTest, ArgumentsOutsideTheDomainFail)
{
    constexpr int division = 3450, overflow = 3451, invalid = 3452;
    // The text depends on the step that fails. ARCSEC(0) divides by zero, while ARCSEC(0.5) needs
    // the arc cosine of 2. The ends of ARTANH differ too: in (1 + x) / (1 - x) the divisor is 0 at
    // 1, but at -1 the quotient is 0 and has no logarithm. SINH and COSH overflow at 710 in size,
    // where e^710, about 2.2e308, passes the greatest double.
    const struct {
        const char* name;
        double x;
        int text;
    } cases[] = {
        {"LN", 0, invalid},         {"LOG", 0, invalid},      {"ARCSIN", 2, invalid},
        {"ARCCOS", -1.5, invalid},  {"ARCSEC", 0.5, invalid}, {"ARCSEC", 0, division},
        {"ARCCOSEC", 0.2, invalid}, {"COT", 0, division},     {"COSEC", 0, division},
        {"COSECH", 0, division},    {"COTH", 0, division},    {"ARCCOT", 0, division},
        {"ARCOSH", 0.5, invalid},   {"ARTANH", 1, division},  {"ARTANH", 2, invalid},
        {"ARTANH", -1, invalid},    {"SINH", 710, overflow},  {"COSH", -710, overflow},
        {"ARCOTH", 0, division},
    };
    for (const auto& c : cases) {
        call(c.name, {num(c.x)});
        EXPECT_EQ(state.evalErrorText, failure(ComBas::resText(c.text), c.name, rt::cstr(c.x)))
            << c.name << "(" << c.x << ")";
    }
    // The complex routines fail the same way.
    call("ATN", {num(0, 1)});
    // The arctangent has a pole at i, since 1 + i² = 0, yet the message is the one for an invalid
    // argument, not for a division.
    EXPECT_EQ(state.evalErrorText, failure(ComBas::resText(invalid), "ATN", "0 + i\u00B71"));
}

// tanh and coth stay at -1 or 1, sech and cosech fall below the range, where e^|x| leaves it:
// no overflow there.
TEST_F(ElementaryTest, BoundedHyperbolicFunctionsKeepTheirValueWhereTheExponentialLeavesTheRange)
{
    const struct {
        const char* name;
        double x, value;
    } cases[] = {{"TANH", 800, 1.0}, {"TANH", -1e300, -1.0}, {"COTH", 710, 1.0},
                 {"COTH", -1e308, -1.0},
                 // sech and cosech fall below the range there: 2 e^-|x| at 50 digits
                 {"SECH", 710, 8.95257245135025991216632140458e-309},
                 {"COSECH", -720, -4.06446160484858630573326753283e-313},
                 {"SECH", 1e300, 0.0}};
    // The tolerance is relative, so SECH(1e300) must be exactly 0. For COSECH(-720) it comes to
    // about 4e-324, which rounds to the least subnormal and allows a single step.
    for (const auto& c : cases) {
        const StackValue v = call(c.name, {num(c.x)});
        EXPECT_EQ(state.evalErrorText, QString()) << c.name << "(" << c.x << ")";
        // (A subnormal value keeps fewer digits.)
        EXPECT_NEAR(v.item, c.value, 1e-11 * std::fabs(c.value)) << c.name << "(" << c.x << ")";
    }
}

TEST_F(ElementaryTest, MatrixArgumentsAreEvaluatedElementByElement)
{
    // Each inner list is a column, so this is one column with the rows 1 and 2.
    const int m = namedMatrix("M", {{1, 2}});
    for (const char* name : {"COS", "ARCTAN", "EXP"}) {
        const StackValue v = call(name, {mat(m)});
        EXPECT_EQ(state.evalErrorText, QString()) << name;
        ASSERT_TRUE(v.isMatrix) << name;
        const StackValue one = call(name, {num(2)});
        // For a matrix result, item is the id of the matrix in the store. [0][1] is the first
        // column's second row, computed from 2, and must equal the scalar call exactly.
        EXPECT_EQ(valuesOf(int(v.item))[0][1], one.item) << name;
    }
}

} // namespace
