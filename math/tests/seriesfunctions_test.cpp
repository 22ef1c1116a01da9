#include "math/seriesfunctions.h"

#include "math/tests/mathreference.h"
#include "platform/core/checked.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace modMathSpecialFuncs;
using checked::ArithmeticError;

namespace {

void expectRelative(const char* routine, double (*f)(const MathReference&), double bound)
{
    for (const MathReference& r : referencesOf(routine))
        EXPECT_NEAR(f(r), r.value, bound * std::fabs(r.value) + 1e-300)
            << routine << "(" << r.a << ";" << r.b << ";" << r.c << ")";
}

TEST(Ord, DecimalOrderOfMagnitude)
{
    const struct {
        double x;
        double order;
    } cases[] = {{0, 0},
                 {1, 1},
                 {9.99, 1},
                 {10, 2},
                 {99.9999999999999, 3},
                 {0.5, -1},
                 {0.1, -1},
                 {0.05, -2},
                 {1e-300, -300},
                 {-0.5, -1},
                 {-100, 2},
                 {-1, -1},
                 {-0.1, -2},
                 {1e300, 301},
                 {-10, 1},
                 {1000, 4},
                 {999.9999999999999, 4},
                 {1.7976931348623157e308, 309}};
    for (const auto& c : cases)
        EXPECT_EQ(ord(c.x), c.order) << c.x;
    // Every power of ten starts its decade.
    for (int k = -300; k <= 300; ++k) {
        const double x = std::pow(10.0, k);
        EXPECT_EQ(ord(x), k >= 0 ? k + 1 : k) << x;
        EXPECT_EQ(ord(-x), k >= 1 ? k : k - 1) << -x; // one order lower when negative
    }
}

TEST(SeriesDrivers, AgreementToSignificantDigits)
{
    // 10^digits scaled by 10^(ord(r) + 1): 7 significant digits for digits = 8.
    EXPECT_TRUE(agreesToDigits(1.2345678, 1.2345679, 8));
    EXPECT_FALSE(agreesToDigits(1.234567, 1.234568, 8));
    EXPECT_TRUE(agreesToDigits(-0.00012345678, -0.000123456781, 8));
    EXPECT_FALSE(agreesToDigits(1.0, 0.0, 8)); // the first block compares with 0
}

TEST(GammaFamily, MatchesTheReference)
{
    // The library documents 2.3e-15 for Gamma.
    expectRelative(
        "gamma", [](const MathReference& r) { return gamma(r.a, 8); }, 3e-15);
    // Beyond a + b = 171 the exponent of the Stirling form is hundreds: its rounding costs the
    // 14th digit.
    for (const MathReference& r : referencesOf("beta"))
        EXPECT_NEAR(beta(r.a, r.b), r.value, (r.a + r.b > 171 ? 1e-13 : 1e-14) * std::fabs(r.value))
            << "beta(" << r.a << ";" << r.b << ")";
    expectRelative(
        "psi", [](const MathReference& r) { return psi(r.a); }, 2e-15);
    expectRelative(
        "dawson", [](const MathReference& r) { return dawson(r.a); }, 2e-15);
}

TEST(GammaFamily, PolesAndOverflowFail)
{
    for (double x : {0.0, -1.0, -7.0, -1e20})
        EXPECT_THROW(gamma(x, 8), ArithmeticError) << x;
    EXPECT_THROW(gamma(172, 8), ArithmeticError);
    // Below the normal range the value keeps its subnormal digits (mpmath, 50 digits).
    const struct {
        double x, value;
    } subnormal[] = {{-171.16436035162036, 2.201097234142846982e-309},
                     {-171.5, 1.9316265431711996005e-310},
                     {-172.25, -5.7422520725949395095e-312},
                     {-173.9, 2.6511406042262952265e-315},
                     {-176.5, -1.1940357341527994435e-321},
                     {-177.3, 2.3436708673603408921e-323},
                     {-170.5, -3.3127395215386073148e-308}};
    for (const auto& c : subnormal)
        EXPECT_NEAR(gamma(c.x, 8), c.value,
                    std::max(3e-15 * std::fabs(c.value), std::numeric_limits<double>::denorm_min()))
            << c.x;
    EXPECT_EQ(gamma(-180.5, 8), 0.0); // underflows, without a sign
    EXPECT_FALSE(std::signbit(gamma(-180.5, 8)));
    EXPECT_THROW(psi(-2), ArithmeticError);
    EXPECT_THROW(beta(0, 1), ArithmeticError);
}

TEST(Zeta, TrueValuesOnTheRealLine)
{
    // Relative 1e-15 from s = 0 on; below, the reflection multiplies five factors, and beyond
    // s = -169 it takes the exponential of their summed logarithms (|log| up to 710).
    for (const MathReference& r : referencesOf("zeta")) {
        const double bound = r.a >= 0 ? 1e-15 : r.a > -169 ? 5e-15 : 2e-13;
        EXPECT_NEAR(zeta(r.a, 8), r.value, bound * std::fabs(r.value)) << r.a;
    }
    EXPECT_EQ(zeta(-2, 8), 0.0);
    EXPECT_EQ(zeta(-100, 8), 0.0);
    EXPECT_THROW(zeta(1, 8), ArithmeticError);
    EXPECT_THROW(zeta(-300.5, 8), ArithmeticError); // beyond the double range
}

TEST(BesselSeries, IntegerOrders)
{
    double n = 0;
    EXPECT_EQ(BesselJ(0, n, 8), 1.0);
    n = 3;
    EXPECT_EQ(BesselJ(0, n, 8), 0.0);
    n = 0;
    EXPECT_NEAR(BesselJ(1, n, 8), 0.76519768655797, 1e-14);
    n = 1;
    EXPECT_NEAR(BesselJ(2.5, n, 8), 0.49709410246427, 1e-14);
    // The order is rounded in place, halves to even.
    double order = 1.5;
    const double j2 = BesselJ(2, order, 8);
    EXPECT_EQ(order, 2.0);
    order = 2.5;
    EXPECT_EQ(BesselJ(2, order, 8), j2);
    EXPECT_EQ(order, 2.0);
    // Far beyond the range of the power series too (x up to 1e4; near a zero the error is
    // absolute); a negative order follows
    // J_-n = (-1)^n J_n, a negative x J_n(-x) = (-1)^n J_n(x).
    for (const MathReference& r : referencesOf("BesselJ")) {
        double k = r.b;
        EXPECT_NEAR(BesselJ(r.a, k, 8), r.value, 1e-12 * std::fabs(r.value) + 1e-15)
            << r.a << ";" << r.b;
    }
}

TEST(Laguerre, GeneralisedPolynomials)
{
    for (double x : {0.0, 1.5, -2.0}) {
        EXPECT_EQ(LaguerreG(x, 0, 2), 1.0) << x;
        EXPECT_NEAR(LaguerreG(x, 1, 2), 1 + 2 - x, 1e-15) << x;
        EXPECT_NEAR(LaguerreG(x, 2, 0), (x * x - 4 * x + 2) / 2, 1e-15) << x;
    }
    // Fractional and negative l; 1 + l - x is the first degree for every l.
    EXPECT_EQ(LaguerreG(1, 1, 0.5), 0.5);
    EXPECT_EQ(LaguerreG(2, 1, -3), -4.0);
    EXPECT_EQ(LaguerreG(2, -1, 0.5), 0.0);
    for (const MathReference& r : referencesOf("LaguerreG"))
        EXPECT_NEAR(LaguerreG(r.a, r.b, r.c), r.value, 1e-13 * std::max(1.0, std::fabs(r.value)))
            << r.a << ";" << r.b << ";" << r.c;
    EXPECT_THROW(LaguerreG(1e5, 200, 0), checked::ArithmeticError); // about 1e1000 / 200!
}

} // namespace
