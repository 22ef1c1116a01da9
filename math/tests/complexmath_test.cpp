/*
 * Checks the complex and real elementary functions against known values, in three ways. Fixed
 * tables compare results with an absolute tolerance, whole-number powers are compared exactly, and
 * a reference grid is compared with a relative tolerance for each part. Functions without a value
 * at a point must throw checked::ArithmeticError of a given kind instead of returning infinity or
 * NaN. The tests share no mutable state, so they can run in any order.
 */
#include "math/complexmath.h"

#include "math/tests/mathreference.h"
#include "platform/core/checked.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>

using namespace modMathGeneral;
using Kind = checked::ArithmeticError::Kind;

namespace {

// Absolute bound for the hand-written tables. Their literals carry about 15 significant digits, so
// the largest ones limit it: -690.428954307934 may be off by 5e-13 through its own rounding, which
// a much tighter bound would not tolerate.
constexpr double kTol = 1e-12;

// One table row. f wraps the call so that it runs inside the test body and not while the suite is
// being registered; an exception then fails this case alone.
struct ComplexCase {
    const char* name;
    std::function<Complex()> f;
    double re;
    double im;
};

class ComplexValues : public ::testing::TestWithParam<ComplexCase> {};

TEST_P(ComplexValues, MatchReference)
{
    const ComplexCase& c = GetParam();
    const Complex z = c.f();
    // Both parts are checked even if the first is wrong, because EXPECT_NEAR does not end the
    // test. A NaN fails too, since it compares false with the tolerance.
    EXPECT_NEAR(z.x, c.re, kTol) << c.name;
    EXPECT_NEAR(z.y, c.im, kTol) << c.name;
}

// Many rows fix the branch of a multi-valued function. cPow takes base and exponent as two pairs,
// so i^i is exp(i * i*pi/2) = exp(-pi/2) = 0.2079. The cube root of -8 is the principal 2 *
// exp(i*pi/3) = 1 + sqrt(3)i, not the real root -2, and the root of -4i is sqrt(2) - sqrt(2)i. The
// logarithms near 1e-300 and 1e300 need a modulus found without plain squares, which would leave
// the double range.
INSTANTIATE_TEST_SUITE_P(
    ElementaryFunctions, ComplexValues,
    ::testing::Values(
        ComplexCase{"ln(-2)", [] { return cLn(-2, 0); }, std::log(2.0), 3.14159265358979},
        ComplexCase{"sqr(-4)", [] { return cSqr(-4, 0); }, 0, 2},
        ComplexCase{"sqr(4)", [] { return cSqr(4, 0); }, 2, 0},
        ComplexCase{"sqr(-4i)", [] { return cSqr(0, -4); }, std::sqrt(2.0), -std::sqrt(2.0)},
        ComplexCase{"sgn(0)", [] { return cSgn(0, 0); }, 0, 0},
        ComplexCase{"sgn(3+4i)", [] { return cSgn(3, 4); }, 0.6, 0.8},
        ComplexCase{"arctan(1+i)", [] { return cArctan(1, 1); }, 1.01722196789785,
                    0.402359478108525},
        ComplexCase{"arctan(0.5i)", [] { return cArctan(0, 0.5); }, 0, std::atanh(0.5)},
        ComplexCase{"arctan(2i)", [] { return cArctan(0, 2); }, 3.14159265358979 / 2,
                    std::atanh(0.5)},
        // On a cut the value of the side counter-clockwise of it.
        ComplexCase{"arcsin(2)", [] { return cArcsin(2, 0); }, 1.5707963267948966,
                    -1.3169578969248167},
        ComplexCase{"arccos(-2)", [] { return cArccos(-2, 0); }, 3.14159265358979,
                    -1.3169578969248167},
        ComplexCase{"arcsin(0.5+i)", [] { return cArcsin(0.5, 1); }, 0.349439062857213,
                    0.926133031350183},
        ComplexCase{"arccos(0.5+i)", [] { return cArccos(0.5, 1); },
                    1.5707963267948966 - 0.349439062857213, -0.926133031350183},
        ComplexCase{"tan(1+i)", [] { return cTan(1, 1); }, 0.271752585319512, 1.08392332733869},
        ComplexCase{"sin(1+i)", [] { return cSin(1, 1); }, 1.29845758141598, 0.634963914784736},
        ComplexCase{"cos(1+i)", [] { return cCos(1, 1); }, 0.833730025131149, -0.988897705762865},
        ComplexCase{"exp(1+i)", [] { return cExp(1, 1); }, 1.46869393991589, 2.28735528717884},
        ComplexCase{"tanh(1+i)", [] { return cTanh(1, 1); }, 1.08392332733869, 0.271752585319512},
        // Far from the real axis tan is i, without an overflow on the way.
        ComplexCase{"tan(400i)", [] { return cTan(0, 400); }, 0, 1},
        ComplexCase{"tanh(-30+2i)", [] { return cTanh(-30, 2); }, -1, -1.32538983907989e-26},
        ComplexCase{"ln(-1e-300+1e-300i)", [] { return cLn(-1e-300, 1e-300); }, -690.428954307934,
                    2.35619449019234},
        ComplexCase{"ln(1e300-1e300i)", [] { return cLn(1e300, -1e300); }, 691.122101488494,
                    -0.785398163397448},
        ComplexCase{"arsinh(1+i)", [] { return cArsinh(1, 1); }, 1.06127506190504,
                    0.666239432492515},
        ComplexCase{"arcosh(1+i)", [] { return cArcosh(1, 1); }, 1.06127506190504,
                    0.904556894302381},
        ComplexCase{"artanh(0.5i)", [] { return cArtanh(0, 0.5); }, 0, std::atan(0.5)},
        ComplexCase{"cot(1+i)", [] { return cCot(1, 1); }, 0.217621561854403, -0.868014142895925},
        ComplexCase{"i^i", [] { return cPow(0, 1, 0, 1); }, 0.207879576350762, 0},
        ComplexCase{"(-1)^i", [] { return cPow(-1, 0, 0, 1); }, 0.0432139182637724, 0},
        ComplexCase{"(1+i)^2", [] { return cPow(1, 1, 2, 0); }, 0, 2},
        ComplexCase{"(-8)^(1/3)", [] { return cPow(-8, 0, 1.0 / 3, 0); }, 1, std::sqrt(3.0)}));

// Compares with EXPECT_EQ, so a whole exponent must not go through sine and cosine: those leave
// rounding residues near 1e-16 where the exact part is 0.
TEST(ComplexMath, WholeNumberPowersAreExact)
{
    // The rows with huge exponents follow from the remainder modulo 4. 2147483648 is divisible by
    // 4, so i to that power is 1. 2147483647 leaves 3, (-i)^3 is i, and the negative exponent
    // inverts it to -i. For the last row, (1+2i)^4 is -7-24i, and one more factor gives 41-38i.
    struct {
        double a, b, n, x, y;
    } cases[] = {
        {1, 1, 2, 0, 2},       {0, 1, 2, -1, 0},     {0, 1, 3, 0, -1},
        {1, 1, -2, 0, -0.5},   {0, 1, 2147483648.0, 1, 0}, {0, -1, -2147483647.0, 0, -1},
        {2, -3, 0, 1, 0},      {1, 2, 5, 41, -38},
    };
    for (const auto& c : cases) {
        const Complex z = cPow(c.a, c.b, c.n, 0);
        EXPECT_EQ(z.x, c.x) << c.a << "+" << c.b << "i ^ " << c.n;
        EXPECT_EQ(z.y, c.y) << c.a << "+" << c.b << "i ^ " << c.n;
    }
    // Past the squared range and for fractions the polar form holds.
    const Complex root = cPow(0, 1, 0.5, 0);
    EXPECT_NEAR(root.x, std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(root.y, std::sqrt(0.5), 1e-15);
    // The modulus would be 2^(2^30), far beyond the double range, so this must throw. The same
    // exponent works for i in the table above because its modulus is 1.
    EXPECT_THROW(cPow(1, 1, 2147483648.0, 0), checked::ArithmeticError);
}

// euler returns the modulus and writes the angle to its third argument. The angle is not the
// principal one throughout: 1-i gives 7*pi/4 and -1-i gives 5*pi/4, yet -2i gives -pi/2. The
// logarithm table, in contrast, expects -pi/4 for the direction of 1-i.
TEST(ComplexMath, PolarFormCoversEveryQuadrant)
{
    struct {
        double x, y, modulus, arg;
    } cases[] = {
        {1, -1, std::sqrt(2.0), 6.28318530717958 + std::atan(-1.0)},
        {0, -2, 2, -3.14159265358979 / 2},
        {-1, 0, 1, 3.14159265358979},
        {0, 0, 0, 0},
        {1, 1, std::sqrt(2.0), std::atan(1.0)},
        {-1, -1, std::sqrt(2.0), std::atan(1.0) + 3.14159265358979},
    };
    for (const auto& c : cases) {
        // Starts outside the expected angles, so that an argument left unwritten is noticed, also
        // at the origin where the expected angle is 0.
        double arg = -99;
        EXPECT_NEAR(euler(c.x, c.y, arg), c.modulus, kTol) << c.x << "," << c.y;
        EXPECT_NEAR(arg, c.arg, kTol) << c.x << "," << c.y;
    }
}

TEST(ComplexMath, RealFunctions)
{
    EXPECT_NEAR(artanhReal(0.5), std::log(3.0) / 2, kTol);
    EXPECT_NEAR(arsinhReal(2), std::asinh(2.0), kTol);
    // Odd symmetry keeps large negative arguments working.
    EXPECT_NEAR(arsinhReal(-1e8), -std::asinh(1e8), 1e-9);
    // The textbook form ln(x + sqrt(x*x + 1)) would subtract nearly equal numbers here, -10 +
    // 10.05, and lose digits. The bound is therefore tighter than kTol.
    EXPECT_NEAR(arsinhReal(-10), -std::asinh(10.0), 1e-14);
    EXPECT_NEAR(arcoshReal(2), std::acosh(2.0), kTol);
    // The expected values of the reciprocal functions come from the reciprocal argument or result:
    // arcsec(2) is arccos(1/2), and arsech(0.5) is arcosh(2).
    EXPECT_NEAR(arcsecReal(2), std::acos(0.5), kTol);
    EXPECT_NEAR(arccosecReal(2), std::asin(0.5), kTol);
    EXPECT_NEAR(arccotReal(2), std::atan(0.5), kTol);
    EXPECT_NEAR(sechReal(1), 1 / std::cosh(1.0), kTol);
    EXPECT_NEAR(cosechReal(1), 1 / std::sinh(1.0), kTol);
    EXPECT_NEAR(cothReal(1), 1 / std::tanh(1.0), kTol);
    EXPECT_NEAR(arsechReal(0.5), std::acosh(2.0), kTol);
    EXPECT_NEAR(arcosechReal(0.5), std::asinh(2.0), kTol);
    EXPECT_NEAR(arcothReal(2), std::atanh(0.5), kTol);
}

TEST(ComplexMath, FaultsAreFailuresNeverInfOrNaN)
{
    // The kind is part of the contract, and poles do not share one: ln(0) and arctan(i) are
    // InvalidArgument, while artanh(1) and cot(0) are DivisionByZero. The real artanh separates
    // its pole at 1 from 2, which lies outside its domain. The huge power has modulus 101^200,
    // about 1e401, hence Overflow.
    struct {
        const char* name;
        std::function<void()> f;
        Kind kind;
    } cases[] = {
        {"ln(0)", [] { cLn(0, 0); }, Kind::InvalidArgument},
        {"arctan(i)", [] { cArctan(0, 1); }, Kind::InvalidArgument},
        {"arctan(-i)", [] { cArctan(0, -1); }, Kind::InvalidArgument},
        {"0^(2+i)", [] { cPow(0, 0, 2, 1); }, Kind::InvalidArgument},
        {"artanh(1)", [] { cArtanh(1, 0); }, Kind::DivisionByZero},
        {"cot(0)", [] { cCot(0, 0); }, Kind::DivisionByZero},
        {"cosech(0)", [] { cCosech(0, 0); }, Kind::DivisionByZero},
        {"sin(1000i)", [] { cSin(0, 1000); }, Kind::Overflow},
        {"exp(1000)", [] { cExp(1000, 0); }, Kind::Overflow},
        {"cosh(1000)", [] { cCosh(1000, 0); }, Kind::Overflow},
        {"arcsec(0.5)", [] { arcsecReal(0.5); }, Kind::InvalidArgument},
        {"arccosec(0.5)", [] { arccosecReal(0.5); }, Kind::InvalidArgument},
        {"cosech(0) real", [] { cosechReal(0); }, Kind::DivisionByZero},
        {"coth(0)", [] { cothReal(0); }, Kind::DivisionByZero},
        {"arcosh(0.5)", [] { arcoshReal(0.5); }, Kind::InvalidArgument},
        {"artanh(2)", [] { artanhReal(2); }, Kind::InvalidArgument},
        {"artanh(1) real", [] { artanhReal(1); }, Kind::DivisionByZero},
        {"arccot(0)", [] { arccotReal(0); }, Kind::DivisionByZero},
        {"huge power", [] { cPow(10, 1, 400, 0); }, Kind::Overflow},
    };
    for (const auto& c : cases) {
        try {
            c.f();
            // Reached only when the call returned normally. The loop goes on after a failure, so
            // one run reports each wrong row; an exception of another type would leave the loop.
            ADD_FAILURE() << c.name << " did not fail";
        } catch (const checked::ArithmeticError& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.name;
        }
    }
}

TEST(ComplexMath, ArcsineStaysDefinedFarFromTheOrigin)
{
    // (r1 - r2) / 2 can round past 1 there; the value is still the principal arcsine.
    for (double x : {1e10, 3e12, -7e9}) {
        const Complex z = cArcsin(x, 1);
        // The real part misses pi/2 by about 1/|x|, which is 1e-10 for x = 1e10, so the bound of
        // 1e-9 covers the true difference. Its sign follows x.
        EXPECT_NEAR(z.x, x > 0 ? 1.5707963267948966 : -1.5707963267948966, 1e-9) << x;
        EXPECT_TRUE(std::isfinite(z.y));
    }
}

// The whole inverse family against the 30-digit references: moduli from 1e-8 to 1e8 in all
// four quadrants, next to the axes and the branch points, and on the cuts. Each part keeps its
// own relative accuracy, also where it is tiny beside the other.
TEST(ComplexMath, FunctionsMatchTheReferenceGrid)
{
    // The keys must equal the name column of the reference table. The pointer type admits only
    // routines that take the real and imaginary part as two doubles.
    const std::map<std::string, Complex (*)(double, double)> routines = {
        {"ARCSIN", cArcsin},   {"ARCCOS", cArccos},     {"ARCTAN", cArctan},
        {"ARCSEC", cArcsec},   {"ARCCOSEC", cArccosec}, {"ARCCOT", cArccot},
        {"ARSINH", cArsinh},   {"ARCOSH", cArcosh},     {"ARTANH", cArtanh},
        {"ARSECH", cArsech},   {"ARCOSECH", cArcosech}, {"ARCOTH", cArcoth},
        {"SIN", cSin},         {"COS", cCos},           {"TAN", cTan},
        {"COT", cCot},         {"SEC", cSec},           {"COSEC", cCosec},
        {"SINH", cSinh},       {"COSH", cCosh},         {"TANH", cTanh},
        {"COTH", cCoth},       {"SECH", cSech},         {"COSECH", cCosech}};
    for (const ComplexReference& r : complexReferences()) {
        const auto routine = routines.find(r.name);
        // ASSERT rather than EXPECT, because the iterator is dereferenced below and the end
        // iterator must not be.
        ASSERT_NE(routine, routines.end()) << r.name;
        try {
            const Complex z = routine->second(r.x, r.y);
            // The bound scales with this part alone: a reference of 1e-8 allows only about 1e-21,
            // whatever the size of the other part. The added 1e-300 keeps a nonzero bound where
            // the reference is 0.
            EXPECT_NEAR(z.x, r.re, 1e-13 * std::fabs(r.re) + 1e-300)
                << r.name << "(" << r.x << ", " << r.y << ")";
            EXPECT_NEAR(z.y, r.im, 1e-13 * std::fabs(r.im) + 1e-300)
                << r.name << "(" << r.x << ", " << r.y << ")";
        } catch (const checked::ArithmeticError& e) {
            // Each row has a reference value, so a throw is a failure here. Catching it inside the
            // loop lets the remaining rows run.
            ADD_FAILURE() << r.name << "(" << r.x << ", " << r.y << "): " << e.what();
        }
    }
}

TEST(ComplexMath, HelpersOfTheNumericalLibrary)
{
    // The plain squares, 9e400 and 16e400, would overflow although the result 5e200 is
    // representable.
    EXPECT_DOUBLE_EQ(Pythag2(3e200, 4e200), 5e200);
    EXPECT_DOUBLE_EQ(Pythag2(0, -7), 7);
    // (1+i)/(1-i) is (1+i)^2 / 2 = i.
    const Complex q = C_Div({1, 1}, {1, -1});
    EXPECT_NEAR(q.x, 0, kTol);
    EXPECT_NEAR(q.y, 1, kTol);
    // C_Sqr squares its argument, whereas cSqr in the first table takes the square root: (1+2i)^2
    // = 1 - 4 + 4i.
    const Complex s = C_Sqr({1, 2});
    EXPECT_DOUBLE_EQ(s.x, -3);
    EXPECT_DOUBLE_EQ(s.y, 4);
    EXPECT_DOUBLE_EQ(ArcCos(1), 0);
    const Complex p = polarToComplex(2, 3.14159265358979 / 2);
    EXPECT_NEAR(p.x, 0, kTol);
    EXPECT_NEAR(p.y, 2, kTol);
}

}  // namespace
