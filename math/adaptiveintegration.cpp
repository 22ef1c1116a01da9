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

    std::vector<double> xs{a, b};
    std::vector<double> fs{f(a)};
    sample(a, fs[0]);
    fs.push_back(f(b));
    sample(b, fs[1]);

    std::vector<int> stack{1}; // right ends of the pending intervals
    int left = 0;
    int right = 1;
    int c = 1;
    double total = 0.0;
    double scaledFor = std::numeric_limits<double>::quiet_NaN();
    double M = 1.0;
    while (!stack.empty()) {
        const double w = xs[size_t(right)] - xs[size_t(left)];
        const double m = (xs[size_t(right)] + xs[size_t(left)]) / 2.0;
        const double fm = f(m);
        sample(m, fm);
        const double T = (fs[size_t(right)] + fs[size_t(left)]) * w / 2.0;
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
            xs.push_back(m);
            fs.push_back(fm);
            stack.push_back(c);
            right = c;
        } else {
            total += P;
            left = stack.back();
            stack.pop_back();
            if (!stack.empty()) right = stack.back();
        }
    }
    result.value = total;
    result.iterations = c;
    return result;
}

} // namespace modMathNumerical
