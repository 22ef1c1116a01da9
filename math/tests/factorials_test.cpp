#include "math/factorials.h"

#include "math/tests/mathreference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace modMathStatistics;

namespace {

TEST(Factorials, ProductsOfRoundedCounts)
{
    const struct {
        double n;
        double value;
    } cases[] = {{0, 1}, {1, 1}, {-3, 1}, {2.5, 2}, {3.5, 24}, {10, 3628800}};
    for (const auto& c : cases)
        EXPECT_EQ(factorial(c.n), c.value) << c.n;
    EXPECT_NEAR(factorial(170), 7.257415615307994e306, 7.26e306 * 1e-15);
    // Beyond the double range the product is +infinity, which no caller passes on.
    EXPECT_EQ(factorial(171), std::numeric_limits<double>::infinity());
    EXPECT_EQ(factorial(1e6), std::numeric_limits<double>::infinity());

    EXPECT_EQ(doubleFactorial(7), 105.0);
    EXPECT_EQ(doubleFactorial(1), 1.0);
    EXPECT_EQ(doubleFactorial(2), 1.0);
    EXPECT_EQ(doubleFactorial(1e12), std::numeric_limits<double>::infinity()); // stops early
}

TEST(Factorials, LogarithmOfTheFactorial)
{
    for (double n : {0.0, 1.0, -5.0, 1.4})
        EXPECT_EQ(lfac(n), 0.0) << n;
    EXPECT_NEAR(lfac(151) - lfac(150), std::log(151.0), 1e-12);
    EXPECT_EQ(lfac(9999.6), lfac(10000)); // counts are rounded
    // Relative 1e-15 against ln Gamma(n + 1), also beyond 10000.
    for (const MathReference& r : referencesOf("lfac"))
        EXPECT_NEAR(lfac(r.a), r.value, 1e-15 * std::fabs(r.value)) << r.a;
}

TEST(Factorials, BinomialCoefficients)
{
    const struct {
        double n;
        double k;
        double value;
    } cases[] = {{5, 2, 10}, {5, 6, 0}, {-1, 0, 0}, {5, -1, 0}, {2.5, 1, 2}, {3.5, 1, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(bincoeff(c.n, c.k), c.value) << c.n << ";" << c.k;
    EXPECT_EQ(bincoeff(1100, 550), std::numeric_limits<double>::infinity()); // no failure
    EXPECT_EQ(lbincoeff(3, 5), -1e150);
    EXPECT_NEAR(lbincoeff(10, 3), std::log(120.0), 1e-14);

    // A product of at most a few hundred quotients, each rounded once; for n up to 1e15.
    for (const MathReference& r : referencesOf("bincoeff"))
        EXPECT_NEAR(bincoeff(r.a, r.b), r.value, 1e-13 * r.value) << r.a << ";" << r.b;
    EXPECT_EQ(bincoeff(60, 30), 118264581564861424.0); // beyond 2^53 still the nearest double
    EXPECT_EQ(bincoeff(50, 25), 126410606437752.0);    // below 2^53 exact
    for (const MathReference& r : referencesOf("lbincoeff"))
        EXPECT_NEAR(lbincoeff(r.a, r.b), r.value, 1e-14 * std::max(1.0, std::fabs(r.value)))
            << r.a << ";" << r.b;
}

} // namespace
