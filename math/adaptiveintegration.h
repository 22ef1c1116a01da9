#pragma once

#include <functional>

// Adaptive Simpson quadrature of any function of one variable: the core of the integration
// function and of the distribution functions that integrate their density.
namespace modMathNumerical {

// The most nodes one integration creates; reaching it fails with MathText::NodeLimit.
// Only the pending intervals are kept, so the cap is one of time, not of memory: enough for
// 12 digits over hundreds of periods of a smooth function.
inline constexpr int kMaxIntegrationNodes = 10'000'000;

struct IntegrationHooks {
    // Polled on every pass; true cancels (the integration throws the canceled exception the
    // hook itself throws, or returns with canceled set when it throws nothing).
    std::function<bool()> escapePressed;
    // Receives every sample in the order of evaluation (start, end, then each midpoint).
    std::function<void(double x, double y)> sample;
    // Polled on every pass; once true, no interval is split any more: the integration ends with
    // the intervals it has, those that did not pass the tests counted in the error estimate.
    std::function<bool()> enoughSpent;
};

struct Integration {
    double value = 0.0;
    // The highest node index in use: the number of iterations the remark reports.
    int iterations = 1;
    // The digits asked for.
    int digits = 0;
    // An estimate of the error from the check of every accepted interval (Simpson's rule on
    // two unequal parts beside the rule on the whole) and from the rounding of the samples.
    double errorEstimate = 0.0;
    bool canceled = false;
};

// The integral of f from a to b (b < a integrates backwards) to digits decimal places relative
// to the size of the whole integral. Every interval is split at its midpoint, also where its
// trapezoid and Simpson values agree but Simpson's rule on two unequal parts does not; at least 19
// splits are made, and intervals whose estimates are both exactly 0 are split while fewer
// than 51 nodes exist. A width b - a beyond the range throws checked::ArithmeticError (Overflow)
// before f is called. A failure of f (an exception) ends the integration and travels on.
Integration adaptiveSimpson(const std::function<double(double)>& f, double a, double b, int digits,
                            const IntegrationHooks& hooks = {});

// The composite trapezoid value of f on [a, b] with n intervals (n below 1 counts as 1).
double trapezoidSum(const std::function<double(double)>& f, double a, double b, int n);

} // namespace modMathNumerical
