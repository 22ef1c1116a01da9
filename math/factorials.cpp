#include "math/factorials.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace modMathStatistics {

namespace {

constexpr double kPi = 3.14159265358979;
constexpr double kE = 2.71828182845905;
constexpr double kStirlingFrom = 10000.0;
constexpr double kProductLimit = 150.0;
constexpr double kInvalidLog = -1e150;
// A coefficient within the double range has min(k, n - k) below this; larger ones overflow.
constexpr double kProductTerms = 1100.0;
// From here on ln Gamma(m) is replaced by Stirling's series (its next term is below 1e-30).
// Stirling's series of seven terms holds to 1e-17 from here on.
constexpr double kStirlingCorrectionSeriesFrom = 10.0;
constexpr double kHalfLnTwoPi = 0.91893853320467274178;

double roundHalfEven(double x)
{
    return std::nearbyint(x); // the default rounding mode sends ties to even
}

bool invalidPair(double n, double k)
{
    return k > n || k < 0.0 || n < 0.0;
}

} // namespace

double stirlingCorrection(double z)
{
    if (z < kStirlingCorrectionSeriesFrom)
        return std::lgamma(z) - ((z - 0.5) * std::log(z) - z + kHalfLnTwoPi);
    const double r = 1.0 / z;
    const double r2 = r * r;
    return r * (1.0 / 12 +
                r2 * (-1.0 / 360 +
                      r2 * (1.0 / 1260 +
                            r2 * (-1.0 / 1680 +
                                  r2 * (1.0 / 1188 + r2 * (-691.0 / 360360 + r2 / 156.0))))));
}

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
    k = std::min(k, n - k);
    if (k >= kProductTerms) return std::numeric_limits<double>::infinity();
    // (n - k + 1) / 1 * (n - k + 2) / 2 * ...: each partial product is a binomial coefficient,
    // exact while it stays below 2^64 in long double; beyond, the long double's extra bits keep
    // the roundings of the steps below the double's last place, so the value is rounded once.
    long double c = 1.0L;
    for (long double j = 1.0L; j <= k; j += 1.0L)
        c = c * ((long double)(n) - k + j) / j;
    return static_cast<double>(c);
}

double lbincoeff(double n, double k)
{
    k = roundHalfEven(k);
    n = roundHalfEven(n);
    if (invalidPair(n, k)) return kInvalidLog;
    k = std::min(k, n - k);
    if (k < kProductTerms) {
        const double c = bincoeff(n, k);
        if (std::isfinite(c)) return std::log(c);
    }
    // Stirling's formula for the three factorials, its large terms gathered as
    // k ln(n/k) + (n - k) ln(n/(n - k)): both positive, so that nothing cancels however close
    // k comes to n/2 (the difference of ln n! and ln k! loses digits there).
    if (k >= 1.0) {
        const double m = n - k;
        return k * std::log(n / k) - m * std::log1p(-k / n) + 0.5 * std::log(n / k / m) -
               kHalfLnTwoPi + stirlingCorrection(n) - stirlingCorrection(k) -
               stirlingCorrection(m);
    }
    return 0.0; // k = 0
}

} // namespace modMathStatistics
