#pragma once

// The error function and the occupation numbers of statistical physics. Arithmetic faults
// (overflow, division by zero) throw checked::ArithmeticError; no result is inf or NaN.
namespace modMathStatistics {

// erf(x), or erfc(x) = 1 - erf(x) with complement set; erf is 0 at x = 0 and Sgn(x) for
// |x| > 1000. Both keep their full relative accuracy on the whole real line, erfc in its tail
// too (it underflows to 0 only beyond x = 27.2); digits (the precision the callers ask for) is
// met by that.
double erf(double x, bool complement, int digits);

// Fermi-Dirac occupation 1 / (e^((E - mu) / kT) + 1); energies in electron volts for unit 0,
// in joules otherwise. T = 0 gives 0 for E >= mu, else 1.
double f_FD(double E, double mu, double T, double unit);

// Bose-Einstein occupation 1 / (e^(E / kT) - 1); T = 0 counts as 1E-20 K, E = 0 gives 1E+50.
double f_BE(double E, double T, double unit);

} // namespace modMathStatistics
