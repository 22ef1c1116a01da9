#pragma once

// Factorials and binomial coefficients. Counts are rounded to whole numbers, a tie going to
// the even neighbour. These routines raise no failure: a step beyond the double range gives
// +infinity (factorial from 171 on, a binomial coefficient beyond the range), which callers
// that hand a value to the user must test.
namespace modMathStatistics {

// n!: the product 2 * 3 * ... * n (1 below 2); Stirling's formula from 10000 on.
double factorial(double n);
// 1 * 3 * 5 * ... up to n (1 below 3).
double doubleFactorial(double n);
// ln n! as ln Gamma(n + 1) of the rounded n; 0 below 2.
double lfac(double n);
// The binomial coefficient of n over k as the product of min(k, n - k) quotients, exact while
// it stays below 2^53; 0 when k > n or either is negative; +infinity beyond the double range.
double bincoeff(double n, double k);
// ln Gamma(z) - ((z - 1/2) ln z - z + ln(2 pi)/2) for z > 0: what Stirling's formula leaves
// out, small for large z; the series of its terms from z = 10 on.
double stirlingCorrection(double z);
// ln of the binomial coefficient, without cancellation for any n (also where the coefficient
// leaves the double range); -1E+150 when k > n or either is negative.
double lbincoeff(double n, double k);

} // namespace modMathStatistics
