/*
 * Checks the 2F1 and 1F1 series against references, special cases and divergent input. The two
 * report trouble differently: hypergeometric2F1 returns 1e300 where it has no finite value and
 * sets a loss flag through its last argument, while hypergeometric1F1 throws.
 */
#include "math/hypergeometric.h"

#include "math/mathfailure.h"
#include "math/tests/mathreference.h"
#include "platform/core/checked.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace algLibSpecialFuncs;

namespace {

TEST(Hypergeometric2F1, MatchesTheReferences)
{
    for (const MathReference4& r : references4Of("hypergeometric2F1")) {
        // Preset to true, so the routine has to clear the flag itself.
        bool loss = true;
        const double v = hypergeometric2F1(r.a, r.b, r.c, r.d, loss);
        EXPECT_NEAR(v, r.value, 1e-12 * std::fabs(r.value))
            << r.a << " " << r.b << " " << r.c << " " << r.d;
        EXPECT_FALSE(loss) << r.a << " " << r.b << " " << r.c << " " << r.d;
    }
}

TEST(Hypergeometric2F1, SpecialCasesAndDivergence)
{
    // 1e300 marks divergence, but loss is set only in the rows where c is a pole. With a = -2 the
    // series ends before c = -5 reaches zero: 1 + 0.2 + 0.025 = 1.225.
    const struct {
        double a, b, c, x, value;
        bool loss;
    } cases[] = {
        {1, 1, 2, 0.5, 2 * std::log(2.0), false},
        {3.5, -1.2, 0.7, 0, 1, false},
        {1, 1, -2, 0, 1e300, true},
        {1, 1, -2, 0.5, 1e300, true},
        {-2, 1, -5, 0.5, 1.225, false},
        {1, 1, 3, 1, 2, false},
        {1, 1, 2, 1, 1e300, false},
        {0.5, 1.5, 1.5, 0.3, std::pow(0.7, -0.5), false},
        {0.5, 0.5, 1.5, 1.5, 1e300, false}, // beyond the circle
        {0.5, 0.5, -0.2, -1, 1e300, false}, // c - a - b <= -1 at x = -1
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected flag, so a flag left unwritten fails in each row.
        bool loss = !c.loss;
        EXPECT_NEAR(hypergeometric2F1(c.a, c.b, c.c, c.x, loss), c.value, 1e-14 * c.value)
            << c.a << " " << c.b << " " << c.c << " " << c.x;
        EXPECT_EQ(loss, c.loss) << c.a << " " << c.b << " " << c.c << " " << c.x;
    }
}

TEST(Hypergeometric1F1, MatchesTheReferencesWithTheTrueValue)
{
    for (const MathReference& r : referencesOf("hypergeometric1F1"))
        EXPECT_NEAR(hypergeometric1F1(r.a, r.b, r.c), r.value, 1e-12 * std::fabs(r.value))
            << r.a << " " << r.b << " " << r.c;
    // The closed form here is (exp(x) - 1) / x.
    EXPECT_NEAR(hypergeometric1F1(1, 2, 10), 2202.54657948067, 1e-10);
    // With a = -1 the series stops after the linear term, 1 + (-1 / -2) * x, before b = -2 can
    // cause a division by zero.
    for (double x : {-3.0, 0.0, 2.5})
        EXPECT_NEAR(hypergeometric1F1(-1, -2, x), 1 + x / 2, 1e-15) << x;
    for (double a : {-2.5, 0.0, 7.0})
        EXPECT_EQ(hypergeometric1F1(a, 1.5, 0), 1.0) << a;
}

TEST(Hypergeometric1F1, FailuresInsteadOfWrongDigits)
{
    using Kind = checked::ArithmeticError::Kind;
    const struct {
        double a, b, x;
        Kind kind;
    } cases[] = {
        {1, -1, 1, Kind::DivisionByZero},
        {1, -300, 10, Kind::DivisionByZero}, // the terms are small long before the pole
        {-6, -5, 2, Kind::DivisionByZero},   // a ends the series one term after the pole
        {1e6, 1, 1, Kind::Overflow},         // 5.7E+866
        {1e10, 1, 1, Kind::Overflow},
    };
    for (const auto& c : cases) {
        try {
            hypergeometric1F1(c.a, c.b, c.x);
            ADD_FAILURE() << "no failure for " << c.a << " " << c.b << " " << c.x;
        } catch (const checked::ArithmeticError& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.a << " " << c.b << " " << c.x;
        }
    }
    // A whole a from b to 0 ends the series before the pole: a polynomial.
    EXPECT_NEAR(hypergeometric1F1(-3, -5, 2), 1 + 1.2 + 0.6 + 2.0 / 15, 1e-15);
    // A series that cancels from terms near 1E+43 and an expansion that does not hold.
    EXPECT_THROW(hypergeometric1F1(-60.5, 0.25, 80), MathFailure);
}

} // namespace
