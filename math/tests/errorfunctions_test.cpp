#include "math/errorfunctions.h"

#include "math/tests/mathreference.h"
#include "platform/core/checked.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace modMathStatistics;

namespace {

TEST(ErrorFunction, MatchesTheReferenceOnTheWholeLine)
{
    // Both relative to 1e-14, erfc in its tail as well.
    for (const MathReference& r : referencesOf("erf"))
        EXPECT_NEAR(erf(r.a, false, 8), r.value, 1e-15 * std::fabs(r.value) + 1e-300) << r.a;
    for (const MathReference& r : referencesOf("erfc"))
        EXPECT_NEAR(erf(r.a, true, 8), r.value, 1e-14 * std::fabs(r.value)) << r.a;
}

TEST(ErrorFunction, SpecialCasesAndResultForm)
{
    EXPECT_EQ(erf(0, false, 8), 0.0);
    EXPECT_EQ(erf(0, true, 8), 1.0);
    EXPECT_EQ(erf(1000, false, 8), 1.0);
    EXPECT_EQ(erf(1000.5, false, 8), 1.0);
    EXPECT_EQ(erf(-1000.5, false, 8), -1.0);
    EXPECT_EQ(erf(1e300, true, 8), 0.0);
    for (double x : {0.3, 1.7, 2.2, 3.9, 5.0}) {
        EXPECT_EQ(erf(-x, false, 8), -erf(x, false, 8)) << x;
        EXPECT_NEAR(erf(x, true, 8), 1.0 - erf(x, false, 8), 1e-15) << x;
    }
    EXPECT_EQ(erf(30, true, 8), 0.0); // below the smallest double
    EXPECT_NEAR(erf(5, false, 8), 0.99999999999846254, 1e-16);
}

TEST(Occupation, FermiDirac)
{
    for (double t : {1.0, 300.0, 1e4})
        EXPECT_EQ(f_FD(0.2, 0.2, t, 0), 0.5) << t;
    EXPECT_EQ(f_FD(0.1, 0.1, 0, 1), 0.0);
    EXPECT_EQ(f_FD(0.05, 0.1, 0, 1), 1.0);
    EXPECT_EQ(f_FD(0.1, 0, 1, 0), 0.0);  // e^-1160 is below the range
    EXPECT_EQ(f_FD(-0.1, 0, 1, 0), 1.0); // e^-1160 is 0
    // k_B T as the energy (in joules) gives 1 / (e + 1).
    EXPECT_NEAR(f_FD(1.3806503e-23 * 300, 0, 300, 1), 1 / (std::exp(1.0) + 1), 1e-15);
    EXPECT_NEAR(f_FD(0.05, 0, 300, 0),
                1 / (std::exp(0.05 / (300 * 1.3806503e-23 * 6.241509744511525e18)) + 1), 1e-15);
}

TEST(Occupation, BoseEinstein)
{
    EXPECT_EQ(f_BE(0, 300, 0), 1e50);
    EXPECT_EQ(f_BE(0, 0, 1), 1e50);
    const double kT = 300 * 1.3806503e-23 * 6.241509744511525e18;
    EXPECT_NEAR(f_BE(0.05, 300, 0), 1 / (std::exp(0.05 / kT) - 1), 1e-14);
    EXPECT_NEAR(f_BE(1e-9, 300, 0), kT / 1e-9 - 0.5, 1e-6); // no cancellation for small E
    EXPECT_LT(f_BE(-0.05, 300, 0), -1.0);
    // Far above k_B T the value is e^-y below the range: 0, not an overflow.
    EXPECT_EQ(f_BE(1, 1, 0), 0.0);
    EXPECT_EQ(f_BE(1e-30, 0, 1), 0.0); // T = 0 counts as 1E-20
    EXPECT_THROW(f_BE(1e-320, 1e-5, 0), checked::ArithmeticError); // 1 / y beyond the range
}

} // namespace
