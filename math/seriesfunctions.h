#pragma once

// Special functions by series and thin wrappers of the numerical library's gamma family.
// Failures (overflow, division by zero at a pole, an argument the library refuses) throw
// checked::ArithmeticError; no result is inf or NaN unless a comment says otherwise.
namespace modMathSpecialFuncs {

// The decimal order of magnitude: the number of digits before the point for |x| >= 1,
// -1 for 0.1 <= |x| < 1, -2 below that, and so on; 0 for x = 0. Negative exact powers of
// ten count one order lower (ord(-100) = 2).
double ord(double x);

// The agreement test of the series drivers: r and rOld agree to digits significant digits
// when both, scaled by 10^digits / 10^(ord(r) + 1), round to the same whole number.
bool agreesToDigits(double r, double rOld, int digits);

// Gamma(x) (the numerical library's); digits is not used. A pole fails as a division by zero.
double gamma(double x, int digits);
// B(a, b) (the numerical library's).
double beta(double a, double b);
// The psi (digamma) function and Dawson's integral (the numerical library's).
double psi(double x);
double dawson(double x);

// J_n(x) for n rounded to a whole number (n is rounded in place), with the full accuracy of
// the J of real order for every x; digits is not used.
double BesselJ(double x, double& n, int digits);

// Riemann's zeta function for every real s but the pole s = 1 (a division by zero), to
// double precision; digits is not used. Values beyond the double range overflow.
double zeta(double s, int digits);

// The generalised Laguerre polynomial L_n^(l)(x) of the rounded n for every real l, by the
// recurrence in n; 0 for a negative n. A value beyond the double range fails as an overflow.
long double LaguerreGLong(long double x, double n, double l);
double LaguerreG(double x, double n, double l);

// sin(pi * t) with the full-precision pi, exactly 0 at whole t; and in long double.
double sinPi(double t);
long double sinPiLong(double t);

// ln Gamma(z) - ((z - 1/2) ln z - z + ln(2 pi)/2) for z >= 10 in long double, by Stirling's series.
long double stirlingRest(long double z);

} // namespace modMathSpecialFuncs
