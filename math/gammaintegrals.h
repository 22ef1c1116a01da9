#pragma once

// The regularized incomplete gamma functions, the inverse of Q and the exponential integrals,
// each to full double accuracy on its whole real domain. Arguments outside the domain, poles
// and complex values fail with a MathFailure of the texts below; a value beyond the double
// range fails as an overflow (checked::ArithmeticError). A value below it is 0.
namespace gammaintegrals {

// P(a, x) and Q(a, x) = 1 - P(a, x) for a > 0 and x >= 0; the smaller of the two keeps its
// relative accuracy. Large a take the uniform asymptotic expansion, so no a is too large.
double lowerRegularized(double a, double x);
double upperRegularized(double a, double x);

// The y >= 0 with Q(a, y) = p, for a > 0 and 0 < p <= 1 (p = 0 would be infinite).
double inverseUpper(double a, double p);

// E_n(x) for every whole n: x > 0; x = 0 for n >= 2; x < 0 for n <= 0 (real there).
double exponentialIntegralE(int n, double x);
// Ei(x) for x != 0.
double exponentialIntegralEi(double x);

} // namespace gammaintegrals

// Text numbers of these failures.
namespace MathText {
inline constexpr int GammaOrderNotPositive = 3300;
inline constexpr int GammaNegativeArgument = 3301;
inline constexpr int ProbabilityOutOfRange = 3302;
inline constexpr int InverseAtZeroInfinite = 3303;
inline constexpr int ExpIntNoRealValue = 3304;
inline constexpr int ExpIntPole = 3305;
} // namespace MathText
