#include "math/adaptiveintegration.h"

#include "math/mathfailure.h"
#include "platform/core/checked.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace modMathNumerical {

namespace {

constexpr int kMagnitudeIntervals = 15;
constexpr int kMinimumNodes = 20;
constexpr int kZeroSplitNodes = 50;
constexpr int kPowerRange = 330;

// 10^n for a whole n, from a table made with std::pow once, since the digit test needs two
// or three powers on every pass.
double powerOfTen(double n)
{
    static const std::vector<double> table = [] {
        std::vector<double> t;
        for (int k = -kPowerRange; k <= kPowerRange; ++k)
            t.push_back(std::pow(10.0, k));
        return t;
    }();
    if (!(n >= -kPowerRange && n <= kPowerRange)) return std::pow(10.0, n); // also NaN
    return table[size_t(n + kPowerRange)];
}

// v rounded to digits decimal places, a tie going to the even neighbour; a value with more
// digits than a double holds stays as it is.
double roundToDecimals(double v, int digits)
{
    const double scale = powerOfTen(digits);
    const double scaled = v * scale;
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 4503599627370496.0) return v;
    return std::nearbyint(scaled) / scale;
}

// The power of ten that the digit test divides by, from the natural logarithm of the magnitude
// divided by 10.
double magnitudeScale(double X)
{
    if (X == 0.0) return 1.0;
    return powerOfTen(std::nearbyint(std::log(std::fabs(X)) / 10.0 + 1.0));
}

} // namespace

double trapezoidSum(const std::function<double(double)>& f, double a, double b, int n)
{
    n = std::max(n, 1);
    const double h = (b - a) / n;
    double sum = 0.0;
    for (int i = 1; i < n; ++i)
        sum += f(a + i * h);
    return h * (f(b) + (f(a) + 2.0 * sum)) / 2.0;
}

Integration adaptiveSimpson(const std::function<double(double)>& f, double a, double b, int digits,
                            const IntegrationHooks& hooks)
{
    const auto sample = [&](double x, double y) {
        if (hooks.sample) hooks.sample(x, y);
    };
    // Half widths and midpoints of a width beyond the range are no numbers.
    if (!std::isfinite(b - a))
        throw checked::ArithmeticError(checked::ArithmeticError::Kind::Overflow);
    Integration result;
    result.digits = digits;
    double S = trapezoidSum(f, a, b, kMagnitudeIntervals);
    if (S == 0.0) S = 1.0;

    // The pending intervals share their ends: a stack of nodes, whose top is the right end of
    // the current interval; finished nodes are dropped, so memory stays at the depth.
    struct Node {
        double x;
        double f;
    };
    Node left{a, f(a)};
    sample(a, left.f);
    std::vector<Node> stack{{b, f(b)}};
    sample(b, stack.back().f);
    Node right = stack.back();
    int c = 1;
    double total = 0.0, carry = 0.0; // compensated: millions of values may be summed
    double scaledFor = std::numeric_limits<double>::quiet_NaN();
    double M = 1.0;
    while (!stack.empty()) {
        const double w = right.x - left.x;
        const double m = (right.x + left.x) / 2.0;
        const double fm = f(m);
        sample(m, fm);
        const double T = (right.f + left.f) * w / 2.0;
        const double P = (2.0 * w * fm + T) / 3.0;
        double X = std::max(std::fabs(P), std::fabs(T));
        if (c > kMinimumNodes) {
            if (X < std::fabs(S))
                X = S;
            else
                S = X;
        }
        if (X != scaledFor) { // after the first splits X mostly stays at S
            scaledFor = X;
            M = magnitudeScale(X);
        }
        if (hooks.escapePressed && hooks.escapePressed()) {
            result.canceled = true;
            result.iterations = c;
            return result;
        }
        const bool split =
            roundToDecimals((S + T) / M, digits) != roundToDecimals((S + P) / M, digits) ||
            c < kMinimumNodes || (T == 0.0 && P == 0.0 && c <= kZeroSplitNodes);
        if (split) {
            if (c + 1 >= kMaxIntegrationNodes)
                throw MathFailure(MathText::NodeLimit, {QString::number(kMaxIntegrationNodes)});
            ++c;
            stack.push_back({m, fm});
            right = stack.back();
        } else {
            const double next = total + P;
            carry += std::fabs(total) >= std::fabs(P) ? (total - next) + P : (P - next) + total;
            total = next;
            left = stack.back();
            stack.pop_back();
            if (!stack.empty()) right = stack.back();
        }
    }
    total += carry;
    result.value = total;
    result.iterations = c;
    return result;
}

} // namespace modMathNumerical
