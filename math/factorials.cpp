#include "math/factorials.h"

#include <cmath>
#include <limits>

namespace modMathStatistics {

namespace {

constexpr double kPi = 3.14159265358979;
constexpr double kE = 2.71828182845905;
constexpr double kStirlingFrom = 10000.0;
constexpr double kProductLimit = 150.0;
constexpr double kInvalidLog = -1e150;

double roundHalfEven(double x)
{
    return std::nearbyint(x); // the default rounding mode sends ties to even
}

bool invalidPair(double n, double k)
{
    return k > n || k < 0.0 || n < 0.0;
}

} // namespace

double factorial(double n)
{
    if (n >= kStirlingFrom) return std::sqrt(2.0 * kPi * n) * std::pow(n / kE, n);
    const double m = roundHalfEven(n);
    double p = 1.0;
    for (double i = 2.0; i <= m; i += 1.0)
        p *= i;
    return p;
}

double doubleFactorial(double n)
{
    const double m = roundHalfEven(n);
    double p = 1.0;
    // Once the product leaves the double range it stays +infinity; stop there.
    for (double i = 3.0; i <= m && std::isfinite(p); i += 2.0)
        p *= i;
    return p;
}

double lfac(double n)
{
    const double m = roundHalfEven(n);
    return m < 2.0 ? 0.0 : std::lgamma(m + 1.0);
}

double bincoeff(double n, double k)
{
    k = roundHalfEven(k);
    n = roundHalfEven(n);
    if (invalidPair(n, k)) return 0.0;
    if (n > kProductLimit) return std::exp(lfac(n) - lfac(k) - lfac(n - k));
    return factorial(n) / factorial(k) / factorial(n - k);
}

double lbincoeff(double n, double k)
{
    k = roundHalfEven(k);
    n = roundHalfEven(n);
    if (invalidPair(n, k)) return kInvalidLog;
    return lfac(n) - lfac(k) - lfac(n - k);
}

} // namespace modMathStatistics
