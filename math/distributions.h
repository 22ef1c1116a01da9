#pragma once

// Probability densities and distribution functions of eighteen families. Counts are rounded to
// whole numbers (ties to even). A discrete distribution function F(x) is the probability of a
// value strictly below the rounded x; a continuous one the probability of a value not above x.
// Overflow, division by zero and steps without a real result throw checked::ArithmeticError.
// The continuous distribution functions keep their relative accuracy in both tails.
namespace modMathStatistics {

// The regularized incomplete beta function I_x(a, b) for a, b > 0 and 0 <= x <= 1 by its
// continued fraction and the saddle-point form of x^a (1 - x)^b / B(a, b): full accuracy also
// for parameters in the millions. The inverse refines a start value to I_y(a, b) = p.
double regularizedBeta(double a, double b, double x);
double inverseRegularizedBeta(double a, double b, double p, double start);

double binomialDist(double x, double n, double p, bool isDensity);
// x trials up to the n-th success.
double negBinomialDist(double x, double n, double p, bool isDensity);
// x marked items in a sample of n drawn from M marked and N other items.
double hypergeomDist(double x, double N, double M, double n, bool isDensity);
double poissonDist(double x, double lambda, bool isDensity);
double uniformDist(double x, double a, double b, bool isDensity);
double exponentialDist(double x, double a, bool isDensity);
double erlangDist(double x, double lambda, double n, bool isDensity);
// Normal and log-normal through erfc; a negative sigma gives -F(x) of |sigma|. The log-normal
// distribution function is 0 for x <= 0.
double normalDist(double x, double mu, double sigma, bool isDensity);
double logNormalDist(double x, double mu, double sigma, bool isDensity);
// Student's t with n degrees of freedom through the regularized incomplete beta function; the
// distribution function refuses n <= 0 (invalid argument).
double studentDist(double x, double n, bool isDensity);
double weibullDist(double x, double a, double b, bool isDensity);
double laplaceDist(double x, double mu, double sigma, bool isDensity);
double breitWignerDist(double x, double x0, double sigma, bool isDensity);
double kumaraswamyDist(double x, double a, double b, bool isDensity);
// Triangular: minimum a, maximum b, mode c.
double simpsonDist(double x, double a, double b, double c, bool isDensity);
double vonMisesDens(double x, double mu, double kappa);
double betaDens(double x, double a, double b);
double maxwellBoltzmannDens(double x, double a);

} // namespace modMathStatistics
