#pragma once

// The Gauss hypergeometric function 2F1 and Kummer's confluent function 1F1 for real
// arguments. Overflow, division by zero and steps without a real result throw
// checked::ArithmeticError; a series whose digits are lost throws MathFailure
// (MathText::SeriesDiverges).
namespace algLibSpecialFuncs {

// 2F1(a, b; c; x); a polynomial (a or b a whole number <= 0) by its finite sum, in extended
// precision where its terms cancel. Divergent cases give 1E+300 (c a non-positive integer without an earlier
// ending numerator, |x| > 1 for a non-polynomial, x = 1 with c - a - b <= 0, x = -1 with
// c - a - b <= -1); loss reports an estimated relative error of 1E-12 or more.
double hypergeometric2F1(double a, double b, double c, double x, bool& loss);
inline constexpr double kDivergent2F1 = 1e300;

// 1F1(a; b; x) by its power series or its asymptotic expansion, whichever estimates the
// smaller error, and by the recurrence in a where the series of a negative a cancels; fails
// when all estimate more than kConfluentLossLimit. A value beyond the double range throws
// Overflow; b = 0, -1, -2, ... throws DivisionByZero unless a whole a from b to 0 ends the
// series first.
double hypergeometric1F1(double a, double b, double x);

inline constexpr double kConfluentLossLimit = 1e-10;

} // namespace algLibSpecialFuncs
