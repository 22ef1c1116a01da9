#include "math/adaptiveintegration.h"

#include "math/mathfailure.h"
#include "platform/core/checked.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

using namespace modMathNumerical;

namespace {

TEST(AdaptiveSimpson, IntegratesToTheAskedDigits)
{
    const struct {
        double (*f)(double);
        double a, b;
        int digits;
        double value, tolerance;
    } cases[] = {
        {[](double x) { return x * x; }, 0, 3, 8, 9, 1e-12},
        {[](double x) { return x; }, 1, 0, 8, -0.5, 1e-15}, // backwards
        {[](double x) { return std::sin(x); }, 0, 3.141592653589793, 12, 2, 1e-11},
        {[](double x) { return std::exp(-x * x / 2); }, -1e10, 0, 12, 1.2533141373155003, 1e-8},
        {[](double x) { return 1 / (1 + x * x); }, -50, 50, 10, 2 * std::atan(50.0), 1e-8},
    };
    for (const auto& c : cases) {
        const Integration r = adaptiveSimpson(c.f, c.a, c.b, c.digits);
        EXPECT_NEAR(r.value, c.value, c.tolerance) << c.a << " " << c.b;
        EXPECT_GE(r.iterations, 20);
        EXPECT_FALSE(r.canceled);
    }
}

TEST(AdaptiveSimpson, ZeroTermsAreSplitUntilFiftyOneNodes)
{
    const Integration r = adaptiveSimpson([](double) { return 0.0; }, 0, 1, 8);
    EXPECT_EQ(r.value, 0.0);
    EXPECT_EQ(r.iterations, 51);
}

TEST(AdaptiveSimpson, SamplesStartEndThenMidpointsFromTheLeft)
{
    std::vector<double> xs;
    IntegrationHooks hooks;
    hooks.sample = [&](double x, double) { xs.push_back(x); };
    const Integration r = adaptiveSimpson([](double x) { return x; }, 0, 1, 8, hooks);
    ASSERT_GE(xs.size(), 4u);
    EXPECT_EQ((std::vector<double>(xs.begin(), xs.begin() + 4)),
              (std::vector<double>{0, 1, 0.5, 0.25}));
    // One midpoint per pass: every split adds a node, every accepted interval is a leaf.
    EXPECT_EQ(int(xs.size()), 2 * r.iterations + 1);
}

TEST(AdaptiveSimpson, EscapeAndFailuresEndTheIntegration)
{
    int polls = 0;
    IntegrationHooks hooks;
    hooks.escapePressed = [&] { return ++polls == 5; };
    const Integration canceled = adaptiveSimpson([](double x) { return x; }, 0, 1, 8, hooks);
    EXPECT_TRUE(canceled.canceled);
    EXPECT_EQ(canceled.value, 0.0);
    EXPECT_EQ(polls, 5);

    struct Bad {};
    EXPECT_THROW(adaptiveSimpson(
                     [](double x) {
                         if (x > 0.7) throw Bad{};
                         return x;
                     },
                     0, 1, 8),
                 Bad);
}

TEST(AdaptiveSimpson, ATermThatNeverSettlesStopsAtTheNodeCap)
{
    // Values that never agree keep every interval splitting.
    try {
        adaptiveSimpson([n = 0](double) mutable { return (++n % 3) * 1e6; }, 0, 1, 15);
        FAIL() << "no failure";
    } catch (const MathFailure& f) {
        EXPECT_EQ(f.textId(), MathText::NodeLimit);
        EXPECT_EQ(f.values(), QStringList{"10000000"});
    }
}

// A staircase of a million steps (values with six digits) asked for twelve digits: once the
// effort is spent no interval is split any more, and the estimate covers the error of the value
// it ends with. The exact integral of round(x, 6) over [0, 1] is 0.5.
TEST(AdaptiveSimpson, ASpentEffortEndsWithAnEstimateThatCoversTheError)
{
    const auto sixDigits = [](double x) { return std::nearbyint(x * 1e6) / 1e6; };
    for (const int passes : {50, 2000, 20000}) {
        IntegrationHooks hooks;
        hooks.enoughSpent = [n = 0, passes]() mutable { return ++n > passes; };
        const Integration r = adaptiveSimpson(sixDigits, 0, 1, 12, hooks);
        EXPECT_FALSE(r.canceled);
        EXPECT_LE(r.iterations, passes + 64) << passes; // the pending intervals, no more
        EXPECT_LE(std::fabs(r.value - 0.5), r.errorEstimate) << passes;
        EXPECT_LT(r.errorEstimate, 0.5) << passes;
    }
}

TEST(AdaptiveSimpson, AWidthBeyondTheRangeOverflowsBeforeAnyStep)
{
    for (const auto& [a, b] : {std::pair{-1e308, 1e308}, std::pair{1e308, -1e308},
                               std::pair{-DBL_MAX, DBL_MAX}}) {
        int calls = 0;
        try {
            adaptiveSimpson([&](double x) { ++calls; return 1e308 * x; }, a, b, 8);
            FAIL() << a << " " << b;
        } catch (const checked::ArithmeticError& e) {
            EXPECT_EQ(e.kind(), checked::ArithmeticError::Kind::Overflow);
        }
        EXPECT_EQ(calls, 0);
    }
}

TEST(TrapezoidSum, CompositeRule)
{
    EXPECT_DOUBLE_EQ(trapezoidSum([](double x) { return x * x; }, 0, 1, 2), 0.375);
    EXPECT_DOUBLE_EQ(trapezoidSum([](double x) { return x; }, 0, 2, 0), 2.0); // n below 1 is 1
}

} // namespace

// Beside a jump the trapezoid and Simpson values may agree by chance; the check of every
// accepted interval keeps the error below the asked digits, and its bound covers the error.
TEST(AdaptiveSimpson, StepsAreRightToTheirDigits)
{
    const struct {
        double (*f)(double);
        double a, b, value;
    } cases[] = {
        {[](double x) { return x >= 2 ? x : 0.0; }, 0, 3, 2.5},
        {[](double x) { return x <= 2 ? 1.0 : 0.0; }, 0, 3, 2.0},
        {[](double x) { return x >= 0.7 ? std::sin(x) : 0.0; }, 0, 1, std::cos(0.7) - std::cos(1.0)},
        {[](double x) { return std::floor(x) * 3 + x * x; }, -1.3, 4.1, 0.0},
    };
    for (const auto& c : cases) {
        double value = c.value;
        if (value == 0.0) // 3 floor(x) + x^2 from -1.3 to 4.1
            value = 14.4 + (4.1 * 4.1 * 4.1 + 1.3 * 1.3 * 1.3) / 3;
        const Integration r = adaptiveSimpson(c.f, c.a, c.b, 8);
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << r.value << " bound "
                                        << r.errorEstimate);
        EXPECT_LE(std::fabs(r.value - value), 1e-9 * std::fabs(value));
        EXPECT_LE(std::fabs(r.value - value), 2 * r.errorEstimate + 1e-15);
    }
}

// A staircase of many steps: samples on both sides of the midpoint that lie symmetric on the
// steps make every symmetric rule see a straight line; the unequal parts do not.
TEST(AdaptiveSimpson, DenseStaircasesAreNotTakenForLines)
{
    const auto tenths = [](double x) { return std::nearbyint(x * 10) / 10; };
    const struct {
        double a, b, value;
    } cases[] = {{0, 1, 0.5}, {11, 11.91, 10.424}, {3.9, 11.91, 63.319}};
    for (const auto& c : cases) {
        const Integration r = adaptiveSimpson(tenths, c.a, c.b, 8);
        EXPECT_NEAR(r.value, c.value, 1e-8 * c.value) << c.a << " " << c.b;
    }
}
