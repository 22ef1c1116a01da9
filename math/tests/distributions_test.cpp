/*
 * Checks distribution functions against closed forms, high-precision references and required
 * failures. For most families one function serves both purposes, and its last argument selects the
 * density (true) or the cumulative value (false). Small cases are worked out by hand in one table,
 * while the large and extreme ones come from reference rows compared through expectReference. The
 * remaining tests fix the behaviour at degenerate parameters and the kinds of exception that reach
 * the caller.
 */
#include "math/distributions.h"

#include "math/mathfailure.h"
#include "math/tests/mathreference.h"
#include "platform/core/checked.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace modMathStatistics;

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(Distributions, ClosedFormsAndSums)
{
    // The values are computed while this array is initialised, before the first comparison, so an
    // exception from one row ends the whole test. A tolerance of 0 demands the exact double.
    const struct {
        const char* what;
        // The cumulative value of a discrete family excludes k itself: dist_pois(1;l) is just the
        // term for 0, exp(-l), and dist_bin(0;n;p) is 0. Likewise dist_nbin at 252 with n = 250
        // sums two terms, 0.5^250 * (1 + 250 * 0.5) = 0.5^250 * 126. In hypergeomDist(2, 1, 3, 2,
        // false) two are drawn from 1 + 3, so a count of 0 is impossible and the count 1 gives 1 *
        // 3 / 6 = 0.5.
        double value, expected, tolerance;
    } cases[] = {
        {"dens_bin(2;4;0.5)", binomialDist(2, 4, 0.5, true), 0.375, 1e-15},
        {"dist_bin(0;n;p)", binomialDist(0, 7, 0.3, false), 0, 0},
        {"dist_bin(n+1;n;p)", binomialDist(8, 7, 0.3, false), 1, 1e-15},
        {"dens_bin(3;3;1)", binomialDist(3, 3, 1, true), 1, 0},
        {"dens_bin(2;3;1)", binomialDist(2, 3, 1, true), 0, 0},
        {"dist_bin(4;3;1)", binomialDist(4, 3, 1, false), 1, 0},
        {"dens_bin p beyond 1", binomialDist(1, 3, 1.5, true), 0, 0},
        {"dens_bin log form", binomialDist(100, 300, 0.3, true), 0.0224204447745481, 1e-13},
        {"dens_bin log form p=1", binomialDist(300, 300, 1, true), 1, 0},
        {"dist_bin log form p=1", binomialDist(300, 300, 1, false), 0, 0},
        {"dens_bin direct 200", binomialDist(100, 200, 0.5, true), 0.0563484790092564, 1e-13},
        {"dens_nbin", negBinomialDist(5, 2, 0.5, true), 4 * std::pow(0.5, 5), 1e-16},
        {"dens_nbin below n", negBinomialDist(1, 2, 0.5, true), 0, 0},
        {"dens_nbin p=1", negBinomialDist(2, 2, 1, true), 1, 0},
        {"dist_nbin p=1", negBinomialDist(3, 2, 1, false), 1, 0},
        {"dens_nbin log form", negBinomialDist(250, 250, 0.5, true), std::pow(0.5, 250), 1e-88},
        {"dist_nbin log form", negBinomialDist(252, 250, 0.5, false), std::pow(0.5, 250) * 126,
         1e-86},
        {"dens_hg", hypergeomDist(1, 3, 2, 2, true), 0.6, 1e-15},
        {"dist_hg n>N starts at n-N", hypergeomDist(1, 1, 3, 2, false), 0, 0},
        {"dist_hg n>N", hypergeomDist(2, 1, 3, 2, false), 0.5, 1e-15},
        {"dist_pois(1;l)", poissonDist(1, 2.5, false), std::exp(-2.5), 1e-16},
        {"dist_pois large", poissonDist(1100, 1000, false), 0.999037369594133, 1e-12},
        {"dens_pois(3;0)", poissonDist(3, 0, true), 0, 0},
        {"dens_pois log form", poissonDist(12, 4, true), 0.000641512324414560, 1e-17},
        {"dens_uni(a;a;b)", uniformDist(1, 1, 3, true), 0, 0},
        {"dens_uni(b;a;b)", uniformDist(3, 1, 3, true), 0.5, 0},
        {"dist_uni(b+1;a;b)", uniformDist(4, 1, 3, false), 1, 0},
        {"dist_exp(0;a)", exponentialDist(0, 2, false), 0, 0},
        {"dens_exp(-1;a)", exponentialDist(-1, 2, true), 0, 0},
        {"dist_erl n=1 is exponential", erlangDist(1.5, 2, 1, false), 1 - std::exp(-3.0), 1e-15},
        {"dens_erl", erlangDist(1, 2, 3, true), 4 * std::exp(-2.0), 1e-15},
        {"dens_norm(0;0;1)", normalDist(0, 0, 1, true), 0.398942280401433, 1e-14},
        {"dens_norm sigma 0", normalDist(0.3, 0, 0, true), normalDist(0.3, 0, 1, true), 0},
        {"dens_lnorm(0)", logNormalDist(0, 0, 1, true), logNormalDist(1e-10, 0, 1, true), 0},
        {"dist_lnorm(-1)", logNormalDist(-1, 0, 1, false), 0, 0},
        {"dist_wei", weibullDist(2, 0.5, 2, false), 1 - std::exp(-2.0), 1e-15},
        {"dist_laplace(mu)", laplaceDist(1, 1, 7, false), 0.5, 0},
        {"dist_laplace left", laplaceDist(0, 1, 1, false), 0.5 * std::exp(-1.0), 1e-16},
        {"dist_bw(x0)", breitWignerDist(2, 2, 3, false), 0.5, 0},
        {"dens_bw", breitWignerDist(0, 0, 1, true), 1 / kPi, 1e-16},
        {"dist_kum", kumaraswamyDist(0.5, 2, 3, false), 1 - std::pow(0.75, 3), 1e-15},
        {"dens_simpson(c;a;b;c)", simpsonDist(2, 1, 5, 2, true), 0.5, 1e-16},
        {"dist_simpson(c;a;b;c)", simpsonDist(2, 1, 5, 2, false), 0.25, 1e-16},
        {"dist_simpson beyond b", simpsonDist(6, 1, 5, 2, false), 1, 0},
        {"dens_mises(mu;mu;0)", vonMisesDens(1, 1, 0), 1 / (2 * kPi), 1e-14},
        {"dens_beta", betaDens(0.5, 2, 2), 1.5, 1e-14},
        {"dens_mb", maxwellBoltzmannDens(1, 1), std::sqrt(2 / kPi) * std::exp(-0.5), 1e-14},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.value, c.expected, c.tolerance) << c.what;
}

// Relative agreement with the 30-digit reference where the value is a normal double; in the
// subnormal range the spacing of the doubles is the limit.
void expectReference(double value, const MathReference& r, double relative)
{
    // The floor is about 16 steps of the smallest subnormal double. Without it a reference of
    // 1e-320 with a relative bound of 1e-13 would allow 0, and a last-digit difference would fail.
    const double allowed = std::max(relative * std::fabs(r.value), 8e-323);
    EXPECT_NEAR(value, r.value, allowed) << r.routine << "(" << r.a << "; " << r.b << "; " << r.c
                                         << ")";
}

// The string given to referencesOf must match the routine column exactly: an unknown name yields
// an empty list, and its loop then checks nothing. The columns a, b and c are passed on in the
// order of the function's parameters.
TEST(Distributions, ContinuousFunctionsMatchTheReferencesInBothTails)
{
    for (const MathReference& r : referencesOf("normalDist"))
        expectReference(normalDist(r.a, r.b, r.c, false), r, 1e-13);
    for (const MathReference& r : referencesOf("logNormalDist"))
        expectReference(logNormalDist(r.a, r.b, r.c, false), r, 1e-13);
    // Beyond a million degrees of freedom the continued fraction keeps about 12 digits.
    for (const MathReference& r : referencesOf("studentDist"))
        expectReference(studentDist(r.a, r.b, false), r, r.b <= 1e6 ? 1e-13 : 1e-12);
    // Densities have a routine name of their own in the reference table, but call the same
    // function with the flag set to true.
    for (const MathReference& r : referencesOf("studentDens"))
        expectReference(studentDist(r.a, r.b, true), r, 1e-13);
    // Two-parameter families leave column c unused.
    for (const MathReference& r : referencesOf("exponentialDist"))
        expectReference(exponentialDist(r.a, r.b, false), r, 1e-14);
    for (const MathReference& r : referencesOf("weibullDist"))
        expectReference(weibullDist(r.a, r.b, r.c, false), r, 1e-14);
    for (const MathReference& r : referencesOf("kumaraswamyDist"))
        expectReference(kumaraswamyDist(r.a, r.b, r.c, false), r, 1e-14);
    for (const MathReference& r : referencesOf("breitWignerDist"))
        expectReference(breitWignerDist(r.a, r.b, r.c, false), r, 1e-14);
    for (const MathReference& r : referencesOf("erlangDist"))
        expectReference(erlangDist(r.a, r.b, r.c, false), r, 1e-13);
    // Densities whose powers, exponentials and I0 leave the double range on their own.
    for (const MathReference& r : referencesOf("erlangDens"))
        expectReference(erlangDist(r.a, r.b, r.c, true), r, 1e-13);
    for (const MathReference& r : referencesOf("vonMisesDens"))
        expectReference(vonMisesDens(r.a, r.b, r.c), r, 1e-13);
}

// Poisson and binomial up to 1e7: densities in the saddle-point form, the Poisson sum as the
// incomplete gamma function, the binomial one from the densities that count.
TEST(Distributions, LargeDiscreteFamiliesMatchTheReferences)
{
    for (const MathReference& r : referencesOf("poissonDens"))
        expectReference(poissonDist(r.a, r.b, true), r, 1e-12);
    for (const MathReference& r : referencesOf("poissonDist"))
        expectReference(poissonDist(r.a, r.b, false), r, 1e-12);
    for (const MathReference& r : referencesOf("binomialDens"))
        expectReference(binomialDist(r.a, r.b, r.c, true), r, 1e-12);
    for (const MathReference& r : referencesOf("binomialDist"))
        expectReference(binomialDist(r.a, r.b, r.c, false), r, 1e-12);
    // Squares beyond the range in the Breit-Wigner density.
    EXPECT_NEAR(breitWignerDist(2.5e-9, 2.5e-9, 1e-300, true), 3.18309886183791e299, 1e286);
    // The density is g / (pi * ((x - x0)^2 + g^2)), here 4e200 / (pi * 25e400) = 5.09e-202. The
    // squares overflow by themselves although the result is an ordinary double, so they must be
    // scaled first.
    EXPECT_NEAR(breitWignerDist(3e200, 0, 4e200, true), 5.09295817894065e-202, 1e-215);
}

TEST(Distributions, SymmetryAndTheGuardsOfTheClosedForms)
{
    for (double x : {0.5, 2.0, 9.0})
        EXPECT_NEAR(studentDist(-x, 4, false), 1 - studentDist(x, 4, false), 1e-16) << x;
    // At the centre the result must be exactly one half, hence EXPECT_EQ.
    EXPECT_EQ(studentDist(0, 3, false), 0.5);
    EXPECT_EQ(normalDist(3, 3, 2, false), 0.5);
    EXPECT_EQ(normalDist(0.4, 0, 0, false), normalDist(0.4, 0, 1, false)); // sigma 0 counts as 1
    EXPECT_EQ(normalDist(0.4, 0, -1, false), -normalDist(0.4, 0, 1, false));
    // x - mu is 2e308 and overflows to infinity; the result must still be the limit 1, and 0 in
    // the mirrored case below.
    EXPECT_EQ(normalDist(1e308, -1e308, 1, false), 1.0);
    EXPECT_EQ(normalDist(-1e308, 1e308, 1, false), 0.0);
    EXPECT_EQ(logNormalDist(0, 0, 1, false), 0.0);
    EXPECT_EQ(logNormalDist(5e-324, 0, 1, false), 0.0);
    // With n = 0 the sum that is subtracted from 1 is empty.
    EXPECT_EQ(erlangDist(2, 1, 0, false), 1.0);
    // Zero or negative degrees of freedom are refused, not replaced by a default as sigma 0 is.
    EXPECT_THROW(studentDist(1, 0, false), checked::ArithmeticError);
    EXPECT_THROW(studentDist(1, -2, false), checked::ArithmeticError);
}

TEST(Distributions, FailuresTravelToTheCaller)
{
    using Kind = checked::ArithmeticError::Kind;
    // Turns the outcome into an int so that -1 can stand for a call that returned normally.
    // Exceptions of other types pass through and fail the test.
    const auto kindOf = [](auto f) {
        try {
            f();
        } catch (const checked::ArithmeticError& e) {
            return int(e.kind());
        }
        return -1;
    };
    // The table above expects a density of 0 for k = 3 and l = 0. At k = 11 the same l must fail,
    // so the outcome at l = 0 depends on k.
    EXPECT_EQ(kindOf([] { poissonDist(11, 0, true); }), int(Kind::InvalidArgument));
    EXPECT_NE(kindOf([] { hypergeomDist(1, 1, 1, 3, true); }), -1); // sample beyond population
    // The lower end and the peak coincide at x, so the quotient is 0/0, and the expected kind for
    // that is Overflow, not DivisionByZero.
    EXPECT_EQ(kindOf([] { simpsonDist(1, 1, 3, 1, true); }), int(Kind::Overflow)); // 0/0
    // A negative x raised to the power a - 1 = -0.5 has no real value.
    EXPECT_EQ(kindOf([] { betaDens(-0.5, 0.5, 2); }), int(Kind::InvalidArgument));
}

} // namespace
