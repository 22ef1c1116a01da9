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
// The check of an accepted interval aims this many digits beyond the asked ones, and no finer
// than the rounding of its samples allows.
constexpr int kCheckDigitsBeyond = 3;
constexpr double kCheckNoise = 64.0 * std::numeric_limits<double>::epsilon();
constexpr double kGoldenPart = 0.3819660112501051; // (3 - sqrt 5) / 2
constexpr double kCheckToError = 1.11;
constexpr double kSampleRounding = 4.0 * std::numeric_limits<double>::epsilon();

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

// The midpoint of two ends; near the ends of the range their sum overflows.
double midpoint(double a, double b)
{
    const double m = (a + b) / 2.0;
    return std::isfinite(m) ? m : a / 2.0 + b / 2.0;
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
    // The error of Simpson's rule on an interval is about 1.11 times the check's difference
    // there (the parts' own error is 0.382^5 + 0.618^5 of it):
    // their sum (errors of smooth parts cancel as they do in the total), with the largest one
    // for a jump, and the rounding of the samples.
    double checkSum = 0.0, largestCheck = 0.0, magnitudeSum = 0.0;
    // Once the effort is spent, no interval is split any more; those taken without passing the
    // tests add the difference of their rules and of their check to the estimate.
    bool spent = false;
    double untested = 0.0;
    double M = 1.0;
    while (!stack.empty()) {
        const double w = right.x - left.x;
        const double m = midpoint(right.x, left.x);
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
        if (!spent && hooks.enoughSpent && hooks.enoughSpent())
            spent = true;
        bool split =
            roundToDecimals((S + T) / M, digits) != roundToDecimals((S + P) / M, digits) ||
            c < kMinimumNodes || (T == 0.0 && P == 0.0 && c <= kZeroSplitNodes);
        // The digit test passes where trapezoid and Simpson happen to agree, as beside a jump:
        // an interval is only taken when Simpson's rule on two unequal parts of it agrees as
        // well, and the difference left counts towards the error estimate. The parts are
        // unequal so that the samples of a staircase do not line up symmetrically around m,
        // which every symmetric rule would take for a straight line.
        double checkError = 0.0; // the rule on the parts minus that on the whole
        if (!split || spent) {
            const double g = left.x + w * kGoldenPart;
            const double fg = f(g), q1 = f(midpoint(left.x, g)), q2 = f(midpoint(g, right.x));
            const double parts = (g - left.x) / 6.0 * (left.f + 4.0 * q1 + fg) +
                                 (right.x - g) / 6.0 * (fg + 4.0 * q2 + right.f);
            const double largest = std::max({std::fabs(left.f), std::fabs(q1), std::fabs(fg),
                                             std::fabs(q2), std::fabs(right.f)});
            const double noise = kCheckNoise * std::fabs(w) * largest;
            const double tolerance =
                std::max(powerOfTen(-(digits + kCheckDigitsBeyond)) * std::fabs(S), noise);
            checkError = parts - P;
            split = split || std::fabs(checkError) > tolerance;
            if (!std::isfinite(checkError)) checkError = 0.0; // the samples say so themselves
        }
        if (split && spent) { // taken as it is: all its doubt counts
            untested += std::fabs(P - T) + std::fabs(checkError);
            checkError = 0.0;
            split = false;
        }
        if (split) {
            if (c + 1 >= kMaxIntegrationNodes)
                throw MathFailure(MathText::NodeLimit, {QString::number(kMaxIntegrationNodes)});
            ++c;
            stack.push_back({m, fm});
            right = stack.back();
        } else {
            checkSum += checkError;
            largestCheck = std::max(largestCheck, std::fabs(checkError));
            magnitudeSum += std::fabs(P);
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
    result.errorEstimate = (std::fabs(checkSum) + largestCheck) * kCheckToError +
                        kSampleRounding * magnitudeSum + untested;
    result.iterations = c;
    return result;
}

} // namespace modMathNumerical
