/*
 * Checks the polynomials against their written-out low degrees and the spherical harmonics against
 * a second calculation made here. The polynomials report bad input by throwing, which a small
 * lambda turns into comparable numbers, while Y_lm returns an empty optional for a pair it does
 * not accept. The values of Y_lm are squared magnitudes, so they do not depend on the sign of m.
 */
#include "math/orthogonalpolynomials.h"
#include "math/sphericalharmonics.h"

#include "math/mathfailure.h"
#include "platform/core/checked.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace modMathSpecialFuncs;

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(OrthogonalPolynomials, RecurrencesGiveTheClosedForms)
{
    for (double x : {-1.5, -0.3, 0.0, 0.5, 2.0}) {
        EXPECT_NEAR(hermitePoly(x, 2), 4 * x * x - 2, 1e-14) << x;
        EXPECT_NEAR(hermitePoly(x, 3), 8 * x * x * x - 12 * x, 1e-13) << x;
        EXPECT_EQ(hermitePoly(x, 2.5), hermitePoly(x, 2)) << x; // ties to even
        EXPECT_NEAR(legendrePoly(x, 2), (3 * x * x - 1) / 2, 1e-15) << x;
        EXPECT_EQ(laguerrePoly(x, 0), 1.0);
        EXPECT_NEAR(laguerrePoly(x, 2), (x * x - 4 * x + 2) / 2, 1e-15) << x;
    }
    // Every Legendre polynomial is 1 at x = 1, which checks high degrees without a closed form.
    for (double n : {0.0, 1.0, 5.0, 30.0})
        EXPECT_NEAR(legendrePoly(1, n), 1, 1e-14) << n;
    EXPECT_NEAR(chebyshevPoly(0.5, 2), -0.5, 1e-15);
    EXPECT_EQ(chebyshevPoly(1, 7), 1.0);
    // Chebyshev keeps a fractional degree, as cos(n * acos(x)), where Hermite above rounds it.
    EXPECT_NEAR(chebyshevPoly(0.3, 2.5), std::cos(2.5 * std::acos(0.3)), 1e-15);
    EXPECT_NEAR(hermitePoly(0.5, 3), -5, 1e-14);
    EXPECT_NEAR(laguerrePoly(0.5, 2), 0.125, 1e-15);
}

TEST(OrthogonalPolynomials, NegativeDegreesAndDomainsFail)
{
    // Gives the text id of a MathFailure, -2 for an arithmetic error and -1 when nothing is
    // thrown.
    const auto textOf = [](auto f) {
        try {
            f();
        } catch (const MathFailure& e) {
            return e.textId();
        } catch (const checked::ArithmeticError&) {
            return -2;
        }
        return -1;
    };
    EXPECT_EQ(textOf([] { hermitePoly(0.5, -1); }), MathText::NegativeDegree);
    EXPECT_EQ(textOf([] { legendrePoly(0.5, -1); }), MathText::NegativeDegree);
    EXPECT_EQ(textOf([] { laguerrePoly(0.5, -3); }), MathText::NegativeDegree);
    // The degree is not rounded here, so -0.5 counts as negative; rounded to even it would be 0
    // and pass.
    EXPECT_EQ(textOf([] { chebyshevPoly(0.5, -0.5); }), MathText::NegativeDegree);
    EXPECT_EQ(textOf([] { hermitePoly(0.5, -0.4); }), -1); // rounds to 0
    EXPECT_EQ(textOf([] { chebyshevPoly(1.5, 2); }), -2);
    EXPECT_EQ(textOf([] { hermitePoly(1e10, 200); }), -2); // beyond the double range
}

// |Y_l^m|^2 from the associated Legendre recurrence, independent of the closed forms.
double byRecurrence(int l, int m, double theta)
{
    const double x = std::cos(theta), s = std::sin(theta);
    // Starts at degree m and climbs to l. It needs 0 <= m <= l, so the caller passes the absolute
    // value of m.
    double pmm = 1.0;
    for (int k = 1; k <= m; ++k)
        pmm *= -(2.0 * k - 1.0) * s;
    double p = pmm;
    if (l > m) {
        double prev = pmm, cur = x * (2.0 * m + 1.0) * pmm;
        for (int k = m + 2; k <= l; ++k) {
            const double next = ((2.0 * k - 1.0) * x * cur - (k + m - 1.0) * prev) / (k - m);
            prev = cur;
            cur = next;
        }
        p = cur;
    }
    double ratio = 1.0; // (l - m)! / (l + m)!
    // Divides by the factors that do not cancel: l = 2, m = 1 gives 1 / (2 * 3) = 1! / 3!. For m =
    // 0 the loop is empty and the ratio stays 1.
    for (int k = l - m + 1; k <= l + m; ++k)
        ratio /= k;
    return (2.0 * l + 1.0) / (4.0 * kPi) * ratio * p * p;
}

TEST(SphericalHarmonics, EveryClosedFormAgreesWithTheRecurrence)
{
    for (int l = 1; l <= 10; ++l)
        for (int m = -l; m <= l; ++m)
            for (double theta : {0.0, 0.3, 1.0, 1.5707963267948966, 2.2, 3.0}) {
                const double expected = byRecurrence(l, std::abs(m), theta);
                const std::optional<double> v = Y_lm(l, m, theta);
                ASSERT_TRUE(v) << l << " " << m;
                // The absolute part covers values at or near zero, such as m != 0 at theta = 0,
                // where a relative bound alone allows no rounding error.
                EXPECT_NEAR(*v, expected, 1e-12 * expected + 1e-16)
                    << "l=" << l << " m=" << m << " theta=" << theta;
            }
}

TEST(SphericalHarmonics, SumRuleSpecialValuesAndInvalidPairs)
{
    for (int l = 1; l <= 10; ++l)
        for (double theta : {0.2, 1.1, 2.9}) {
            double sum = 0;
            // Over all m of one l the sum is the same at every angle, so a wrong weight in a
            // single closed form shows up here.
            for (int m = -l; m <= l; ++m)
                sum += *Y_lm(l, m, theta);
            EXPECT_NEAR(sum, (2.0 * l + 1) / (4 * kPi), 1e-14) << l << " " << theta;
        }
    EXPECT_NEAR(*Y_lm(1, 0, 0), 0.238732414637843, 1e-15);
    EXPECT_NEAR(*Y_lm(2, 0, 0), 5 / (4 * kPi), 1e-15);
    EXPECT_NEAR(*Y_lm(0, 0, 1.2), 1 / (4 * kPi), 1e-16);
    // Refused are m above l, l above 10, negative l, and a fractional l or m.
    for (auto [l, m] : {std::pair{1.0, 2.0}, {11.0, 0.0}, {-1.0, 0.0}, {1.5, 0.0}, {2.0, 0.5}})
        EXPECT_FALSE(Y_lm(l, m, 0)) << l << " " << m;
}

} // namespace
