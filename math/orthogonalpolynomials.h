#pragma once

// The classical orthogonal polynomials by their three-term recurrences. Hermite, Legendre and
// Laguerre round the degree to a whole number (ties to even); every negative degree fails with
// MathFailure (MathText::NegativeDegree). Overflow throws checked::ArithmeticError.
namespace modMathSpecialFuncs {

// H_n(x), physicists' form (H_1 = 2x).
double hermitePoly(double x, double n);
// P_n(x).
double legendrePoly(double x, double n);
// T_n(x) = cos(n arccos x) for a real degree n >= 0; |x| > 1 has no real arc cosine.
double chebyshevPoly(double x, double n);
// T_n(x) (kind 1) or U_n(x) (kind 2) for the whole degree nearest n, to the last digit.
double chebyshevValue(double x, double n, int kind);
// L_n(x).
double laguerrePoly(double x, double n);

// Fails with NegativeDegree below 0.
void requireDegree(double n);

} // namespace modMathSpecialFuncs
