/*
 * Checks probability densities and distributions in three ways: formulas evaluated as text against
 * references, direct calls with unusable arguments against the exact failure text, and calls
 * watched for progress reports and Escape polls. Both routes leave their message in the shared
 * state, so values are checked together with state.evalErrorText. The progress display and the
 * poller are locals attached by pointer, and are detached before the test returns.
 */
#include "functions/tests/functionsfixture.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using DistributionsTest = FunctionsTest;

// Formulas beside mpmath at 50 digits (tests/data/mpmath/probability.inc).
struct ProbabilityReference {
    const char* formula;
    double value;
};

const ProbabilityReference kProbability[] = {
#include "tests/data/mpmath/probability.inc"
};

// Far tails, large parameters and values below the least normal double: each value is the
// reference within two units of the double's last place.
TEST_F(DistributionsTest, EveryValueIsWithinTwoUnitsOfItsLastPlace)
{
    for (const ProbabilityReference& r : kProbability) {
        const double v = eval(r.formula);
        EXPECT_EQ(state.evalErrorText, QString()) << r.formula;
        // A double in [2^e, 2^(e+1)) has the spacing 2^(e-52): 0.375 has e = -2, so its unit is
        // 2^-54. Below the normal range the spacing stops shrinking, and for 1e-310 the power
        // would underflow to 0, so the least subnormal is the floor.
        const double unit = std::max(std::ldexp(1.0, std::ilogb(r.value) - 52),
                                     std::numeric_limits<double>::denorm_min());
        EXPECT_LE(std::fabs(v - r.value), 2 * unit) << r.formula << " gives " << v;
    }
}

TEST_F(DistributionsTest, FormulasGiveTheFamiliesValues)
{
    const double pi = 3.14159265358979323846;
    const struct {
        const char* formula;
        // A tolerance of 0 demands the exact double. dens_bin(2;4;0.5) is 6 / 16 = 0.375, and
        // dist_pois(1;2.5) is e^-2.5, the probability of count 0 alone, so the bound 1 itself is
        // not counted.
        double value, tolerance;
    } cases[] = {
        {"dens_bin(2;4;0.5)", 0.375, 1e-15},
        {"dens_bin(3;3;1)", 1, 0},
        {"dist_norm(1.5;1.5;2)", 0.5, 0},
        {"dist_stud(0;3)", 0.5, 0},
        {"dens_norm(0;0;1)", 1 / std::sqrt(2 * pi), 1e-14},
        {"dist_pois(1;2.5)", std::exp(-2.5), 1e-16},
        {"dens_pois(3;0)", 0, 0},
        {"dens_mises(1;1;0)", 1 / (2 * pi), 1e-14},
        {"dens_simpson(2;1;5;2)", 0.5, 1e-16},
        {"dist_lnorm(1;0;1)", 0.5, 0},
        {"dens_mb(1;1)", std::sqrt(2 / pi) * std::exp(-0.5), 1e-15},
        {"dist_exp(1;2)", 1 - std::exp(-2.0), 1e-15},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(eval(c.formula), c.value, c.tolerance) << c.formula;
        EXPECT_EQ(state.evalErrorText, QString()) << c.formula;
    }
}

TEST_F(DistributionsTest, RefusalsAndFailuresShowTheCall)
{
    const int m = namedMatrix("M", {{1, 2}}); // a 1 x 1 matrix would count as a number
    // Every argument is examined, and the call shows each as it was given.
    call("DIST_NORM", {num(0), num(0), num(1, 1)});
    EXPECT_EQ(state.evalErrorText,
              failure(refusal(3973, "DIST_NORM"), "DIST_NORM", QStringLiteral("0;0;1 + i\u00B71")));
    stack.clear();
    call("DIST_NORM", {num(0, 5), num(0), num(1)});
    EXPECT_EQ(state.evalErrorText,
              failure(refusal(3973, "DIST_NORM"), "DIST_NORM", QStringLiteral("0 + i\u00B75;0;1")));
    stack.clear();
    call("DENS_MB", {num(1), mat(m)});
    EXPECT_EQ(state.evalErrorText, failure(refusal(3974, "DENS_MB"), "DENS_MB", "1;M"));
    stack.clear();
    call("DENS_MB", {mat(m), num(1)});
    EXPECT_EQ(state.evalErrorText, failure(refusal(3974, "DENS_MB"), "DENS_MB", "M;1"));
    stack.clear();
    // A zero second argument is not refused as such: dens_pois(3;0) gives 0 in the table above,
    // while a first argument of 11 fails.
    call("DENS_POIS", {num(11), num(0)});
    EXPECT_EQ(state.evalErrorText, failure(ComBas::resText(3452), "DENS_POIS", "11;0"));
}

class RecordedProgress : public ProgressDisplay {
public:
    void showProgress(const QString& text, int percentMode, bool reset) override
    {
        calls.append(QStringLiteral("%1|%2|%3").arg(text).arg(percentMode).arg(reset));
    }
    QStringList calls;
};

TEST_F(DistributionsTest, ClosedFormsAnswerAtOnceWithoutProgressOrRemark)
{
    RecordedProgress progress;
    state.progress = &progress;
    keystate::ScriptedEscapePoller poller;
    // The very first poll would report Escape and cancel the evaluation, so these calls succeed
    // only if they never poll.
    poller.pressAt(1);
    keystate::setEscapePoller(&poller);
    EXPECT_NEAR(call("DIST_NORM", {num(8), num(0), num(1)}).item, 0.9999999999999994, 2e-16);
    EXPECT_NEAR(call("DIST_STUD", {num(9), num(30)}).item, 0.99999999975, 1e-11);
    EXPECT_NEAR(call("DIST_LNORM", {num(1e6), num(0), num(1)}).item, 1, 1e-16);
    EXPECT_EQ(state.evalErrorText, QString());
    EXPECT_EQ(progress.calls, QStringList());
    keystate::setEscapePoller(nullptr);
    state.progress = nullptr;
}

} // namespace
