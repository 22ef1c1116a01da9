#include "math/distributions.h"

#include "math/alglibcall.h"
#include "math/errorfunctions.h"
#include "math/factorials.h"
#include "math/gammaintegrals.h"
#include "math/mathfailure.h"
#include "math/seriesfunctions.h"
#include "platform/core/checked.h"
#include "platform/core/keystate.h"

#include <libalglib/specialfunctions.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

namespace modMathStatistics {

namespace {

constexpr double kPi = 3.14159265358979;
constexpr double kTwoPi = 6.28318530717958;
constexpr int kLogFormCount = 200;
constexpr double kPoissonLogFrom = 10.0;
constexpr double kNearZero = 1e-10;
constexpr double kStudentLinear = 1e-20;
constexpr int kPollEvery = 4096;
constexpr int kErfcDigits = 16;
// 1/sqrt(2) as the double nearest to it and the rest; 2/sqrt(pi).
constexpr double kSqrtHalf = 0.7071067811865476;
constexpr double kSqrtHalfLow = -4.8336466567264567e-17;
constexpr double kTwoOverSqrtPi = 1.1283791670955126;
// I0 leaves the double range from 713 on.
constexpr double kScaledI0SeriesFrom = 700.0;

double roundCount(double v)
{
    return std::nearbyint(v); // ties to even in the default rounding mode
}

double sqrtTwoPi()
{
    return std::sqrt(kTwoPi);
}

// k * ln(q) with 0 * ln(0) = 0, so that degenerate probabilities give their true values.
double weightedLog(double k, double q)
{
    if (k == 0.0) return 0.0;
    return k * (q > 0.0 ? std::log(q) : -std::numeric_limits<double>::infinity());
}

// e^e where e may be minus infinity (a factor 0^k).
double expOrZero(double e)
{
    return e == -std::numeric_limits<double>::infinity() ? 0.0 : checked::exp(e);
}

// (p - q) / 2 for any doubles: the halves where the difference itself leaves the range.
double halfDifference(double p, double q)
{
    const double d = p - q;
    return std::isfinite(d) ? d / 2.0 : p / 2.0 - q / 2.0;
}

// e^-t where t may be +infinity (a tail far beyond the range gives 0); e^-t beyond the range
// and a t that is no number are failures.
double expOfMinus(double t)
{
    return checked::finite(std::exp(-t));
}

// Sums term(k) for k = from, from + 1, ... while k <= last, polling Escape now and then.
double sumTerms(double from, double last, const std::function<double(double)>& term)
{
    double sum = 0.0;
    long long count = 0;
    for (double k = from; k <= last; k += 1.0) {
        if (++count % kPollEvery == 0) throwIfEscapePressed();
        sum += term(k);
    }
    return checked::finite(sum);
}

struct LogPair {
    double hi;
    double lo;
};

// The rounding error of d = a - b as computed (exact in the sum d + error).
double differenceError(double a, double b)
{
    const double d = a - b;
    const double bPart = d - a;
    const double aPart = d - bPart;
    return (a - aPart) - (b + bPart);
}

// (d + dLow) / sigma as hi + lo.
void standardized(double d, double dLow, double sigma, double& hi, double& lo)
{
    hi = d / sigma;
    lo = std::isfinite(hi) ? (std::fma(-hi, sigma, d) + dLow) / sigma : 0.0;
}

// The standard normal distribution function at z = zHi + zLo: erfc(-z / sqrt 2) / 2. In the
// lower tail erfc turns a relative error e of its argument t into 2 t^2 e, so the rounding of
// t = -z / sqrt 2 enters as the first-order term of erfc's slope.
double normalCdf(double zHi, double zLo)
{
    if (std::isinf(zHi)) return zHi > 0.0 ? 1.0 : 0.0;
    const double tHi = -zHi * kSqrtHalf;
    const double tLo = std::fma(-zHi, kSqrtHalf, -tHi) - zHi * kSqrtHalfLow - zLo * kSqrtHalf;
    const double slope = kTwoOverSqrtPi * std::exp(-tHi * tHi);
    return 0.5 * (erf(tHi, true, kErfcDigits) - tLo * slope);
}

// ln(1 + x^2/n) as hi + lo: the square and the quotient keep their rounding errors. Where
// x^2 / n leaves the range, 2 ln|x| - ln n + ln(1 + n / x^2) in extended precision.
LogPair log1pOfSquareOver(double x, double n)
{
    if (!std::isfinite(x * x / n)) {
        const long double ax = std::fabs(x);
        const long double l = 2.0L * std::log(ax) - std::log(static_cast<long double>(n)) +
                              std::log1p(n / ax / ax);
        const double hi = static_cast<double>(l);
        return {hi, static_cast<double>(l - hi)};
    }
    const double sq = x * x;
    const double sqLow = std::isfinite(sq) ? std::fma(x, x, -sq) : 0.0;
    const double u = sq / n;
    const double uLow = std::isfinite(u) ? (std::fma(-u, n, sq) + sqLow) / n : 0.0;
    const double l = std::log1p(u);
    return {l, std::isfinite(l) ? uLow / (1.0 + u) : 0.0};
}

// e^(c (l.hi + l.lo) + d), with the rounding of the product and the sum carried to the end: in
// a far tail the exponent is hundreds, and its last bit decides the 14th digit.
double expOfProduct(double c, LogPair l, double d = 0.0)
{
    const double p = c * l.hi;
    if (!std::isfinite(p)) return p < 0.0 ? 0.0 : checked::finite(p);
    const double pLow = std::fma(c, l.hi, -p) + c * l.lo;
    const double e = p + d;
    const double eLow = differenceError(p, -d) + pLow;
    return std::exp(e) * (1.0 + eLow);
}

// x ln(x / m) + m - x, the exponent of the Poisson term beyond Stirling's formula, without
// the cancellation of its parts for x near m (Loader's series in (x - m) / (x + m)).
double devianceTerm(double x, double m)
{
    if (std::fabs(x - m) < 0.1 * (x + m)) {
        double v = (x - m) / (x + m);
        double s = (x - m) * v;
        double ej = 2.0 * x * v;
        v *= v;
        for (int j = 1; j < kLogFormCount; ++j) {
            ej *= v;
            const double next = s + ej / (2 * j + 1);
            if (next == s) return s;
            s = next;
        }
        return s;
    }
    return x * std::log(x / m) + m - x;
}

// e^-m m^k / k! for whole k >= 0 in the saddle-point form
// e^(-stirlingCorrection(k) - devianceTerm(k, m)) / sqrt(2 pi k): no factor leaves the range.
double poissonTerm(double k, double m)
{
    if (k == 0.0) return std::exp(-m);
    if (!std::isfinite(m)) return 0.0;
    if (m == 0.0) return 0.0;
    const double e = -stirlingCorrection(k) - devianceTerm(k, m);
    return std::exp(e) / std::sqrt(2.0 * std::numbers::pi * k);
}

// C(n, k) p^k (1 - p)^(n - k) for whole 0 <= k <= n in the saddle-point form of poissonTerm:
// e^(stirl(n) - stirl(k) - stirl(n - k) - dev(k, np) - dev(n - k, nq)) sqrt(n / (2 pi k (n - k))).
double binomialTerm(double k, double n, double p)
{
    if (p == 0.0 || p == 1.0) return k == (p == 0.0 ? 0.0 : n) ? 1.0 : 0.0;
    if (k == 0.0) return std::exp(n * std::log1p(-p));
    if (k == n) return std::exp(n * std::log(p));
    const double e = stirlingCorrection(n) - stirlingCorrection(k) - stirlingCorrection(n - k) -
                     devianceTerm(k, n * p) - devianceTerm(n - k, n * (1.0 - p));
    return std::exp(e) * std::sqrt(n / (2.0 * std::numbers::pi * k * (n - k)));
}

// The sum of term(k) from k = first on in steps of step (+1 or -1) up to and including last,
// where the terms only fall along the way: it ends once they no longer count. Compensated, so
// that thousands of terms keep the digits of each.
double fallingSum(double first, double last, double step, const std::function<double(double)>& term)
{
    double sum = 0.0, carry = 0.0;
    long long count = 0;
    for (double k = first; step > 0.0 ? k <= last : k >= last; k += step) {
        if (++count % kPollEvery == 0) throwIfEscapePressed();
        const double t = term(k);
        const double next = sum + t;
        carry += std::fabs(sum) >= std::fabs(t) ? (sum - next) + t : (t - next) + sum;
        sum = next;
        if (t == 0.0 || t < 1e-17 * sum) break;
    }
    return sum + carry;
}

// e^-k I0(k) for k >= 0: the library's I0 while it is in range, its asymptotic series beyond.
double scaledBesselI0(double k)
{
    if (k < kScaledI0SeriesFrom)
        return std::exp(-k) * alglibCall([k] { return alglib::besseli0(k); });
    double term = 1.0, sum = 1.0;
    for (int j = 1; j < kLogFormCount && term > 1e-17 * sum; ++j) {
        term *= (2.0 * j - 1.0) * (2.0 * j - 1.0) / (8.0 * j * k);
        sum += term;
    }
    return sum / std::sqrt(2.0 * std::numbers::pi * k);
}

// Gamma(a + 1/2) / Gamma(a): the quotient of the gammas where both are in range, else its
// asymptotic series (the next term is below 1e-18 from a = 170 on).
double gammaHalfRatio(double a)
{
    if (a <= 170.0) return std::tgamma(a + 0.5) / std::tgamma(a);
    const double r = 1.0 / a;
    const double series =
        1.0 + r * (-1.0 / 8 + r * (1.0 / 128 + r * (5.0 / 1024 + r * (-21.0 / 32768 +
                                                                   r * (-399.0 / 262144)))));
    return std::sqrt(a) * series;
}

// The continued fraction of the incomplete beta function I_x(a, b) (modified Lentz), which
// converges fast for x < (a + 1) / (a + b + 2). For a large a and x near 1 its terms are near
// -1 and each step cancels; the extended precision keeps about 14 digits up to a = 5e5.
double betaFraction(long double a, long double b, long double x)
{
    constexpr long double kTiny = 1e-300L;
    constexpr long double kEpsilon = 1e-19L;
    constexpr int kCap = 1000000;
    const auto guard = [](long double v) { return std::fabs(v) < kTiny ? kTiny : v; };
    long double c = 1.0L;
    long double d = 1.0L / guard(1.0L - (a + b) * x / (a + 1.0L));
    long double h = d;
    for (int m = 1; m <= kCap; ++m) {
        if (m % kPollEvery == 0) throwIfEscapePressed();
        const long double m2 = 2.0L * m;
        long double aa = m * (b - m) * x / ((a - 1.0L + m2) * (a + m2));
        d = 1.0L / guard(1.0L + aa * d);
        c = guard(1.0L + aa / c);
        h *= d * c;
        aa = -(a + m) * (a + b + m) * x / ((a + m2) * (a + 1.0L + m2));
        d = 1.0L / guard(1.0L + aa * d);
        c = guard(1.0L + aa / c);
        const long double step = d * c;
        h *= step;
        if (std::fabs(step - 1.0L) < kEpsilon) return double(h);
    }
    throw MathFailure(MathText::SeriesDiverges);
}

// x^a (1 - x)^b / B(a, b) for 0 < x < 1 in the saddle-point form with m = a + b:
// sqrt(ab / (2 pi m)) e^(stirl(m) - stirl(a) - stirl(b) - dev(a, mx) - dev(b, m(1 - x))).
double betaFront(double a, double b, double x)
{
    const double m = a + b;
    const double e = stirlingCorrection(m) - stirlingCorrection(a) - stirlingCorrection(b) -
                     devianceTerm(a, m * x) - devianceTerm(b, m * (1.0 - x));
    return std::sqrt(a * b / (2.0 * std::numbers::pi * m)) * std::exp(e);
}

// P(T < -t) for t > 0 and n degrees of freedom: I_w(n/2, 1/2) / 2 with w = n / (n + t^2) and
// 1 - w = t^2 / (n + t^2) each formed directly, so that neither loses its digits near 1. The
// factor w^(n/2) (1 - w)^(1/2) / B(n/2, 1/2) goes through logarithms.
double studentLowerTail(double t, double n)
{
    const double a = n / 2.0;
    // Next to 0: 1/2 - t f(0), the next term of the series below the last digit, where the
    // logarithms below would lose t^2 to underflow.
    if (t * t < kStudentLinear * n)
        return 0.5 - t * gammaHalfRatio(a) / std::sqrt(n * std::numbers::pi);
    const LogPair lnW = log1pOfSquareOver(t, n); // -ln w
    const double lnY = -std::log1p(n / (t * t)); // ln(1 - w)
    const double front = expOfProduct(-a, lnW, 0.5 * lnY) * gammaHalfRatio(a) /
                         std::sqrt(std::numbers::pi);
    if (front == 0.0) return 0.0;
    const long double t2 = static_cast<long double>(t) * t;
    const long double w = n / (n + t2);
    const long double y = t2 / (n + t2);
    // w < (a + 1) / (a + 5/2), that is t^2 > 3n / (n + 2), is where the fraction of I_w(a, 1/2)
    // converges; below it the one of I_y(1/2, a) does.
    if (t * t * (n + 2.0) > 3.0 * n) return 0.5 * front * betaFraction(a, 0.5, w) / a;
    return 0.5 - 0.5 * front * betaFraction(0.5, a, y) / 0.5;
}

} // namespace

double regularizedBeta(double a, double b, double x)
{
    if (!(a > 0.0 && b > 0.0 && x >= 0.0 && x <= 1.0))
        throw checked::ArithmeticError(checked::ArithmeticError::Kind::InvalidArgument);
    if (x == 0.0 || x == 1.0) return x;
    // The fraction converges fast below the mean (a + 1) / (a + b + 2); above it, the other tail.
    if (x > (a + 1.0) / (a + b + 2.0)) return 1.0 - regularizedBeta(b, a, 1.0 - x);
    return betaFront(a, b, x) / a * betaFraction(a, b, x);
}

double inverseRegularizedBeta(double a, double b, double p, double start)
{
    if (p <= 0.0 || p >= 1.0) return p <= 0.0 ? 0.0 : 1.0;
    // Newton's method on I_y - p, whose slope is the density front / (y (1 - y)), kept inside
    // the bracket of the steps taken.
    double y = start > 0.0 && start < 1.0 ? start : 0.5;
    double lo = 0.0, hi = 1.0;
    for (int i = 0; i < 100; ++i) {
        const double residual = regularizedBeta(a, b, y) - p;
        (residual < 0.0 ? lo : hi) = y;
        const double slope = betaFront(a, b, y) / (y * (1.0 - y));
        double next = y - residual / slope;
        if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
        if (std::fabs(next - y) <= 2e-16 * y) return next;
        y = next;
    }
    throw MathFailure(MathText::SeriesDiverges);
}

double binomialDist(double x, double n, double p, bool isDensity)
{
    n = roundCount(n);
    x = roundCount(x);
    if (p < 0.0 || p > 1.0) return 0.0;
    std::function<double(double)> term;
    if (n > kLogFormCount) {
        // The densities fall on both sides of the mode: the sum below x, or one minus the sum
        // from x on, each of the terms that count.
        term = [n, p](double k) { return binomialTerm(k, n, p); };
        if (isDensity) return x < 0.0 || x > n ? 0.0 : term(x);
        const double last = std::min(x - 1.0, n);
        if (last < 0.0) return 0.0;
        const double mode = std::floor((n + 1.0) * p);
        if (last < mode) return fallingSum(last, 0.0, -1.0, term);
        return 1.0 - fallingSum(last + 1.0, n, 1.0, term);
    } else {
        // In extended range: a power below the least double still counts with its digits.
        term = [n, p](double k) {
            const long double v = static_cast<long double>(bincoeff(n, k)) *
                                  std::pow(static_cast<long double>(p), k) *
                                  std::pow(1.0L - p, n - k);
            return checked::finite(static_cast<double>(v));
        };
    }
    if (isDensity) return x < 0.0 || x > n ? 0.0 : term(x);
    return sumTerms(0.0, std::min(x - 1.0, n), term);
}

double negBinomialDist(double x, double n, double p, bool isDensity)
{
    n = roundCount(n);
    x = roundCount(x);
    if (p < 0.0 || p > 1.0) return 0.0;
    std::function<double(double)> term;
    if (n > kLogFormCount) {
        term = [n, p](double k) {
            if (k < n || k < 1.0) return 0.0;
            return expOrZero(lbincoeff(k - 1.0, n - 1.0) + weightedLog(n, p) +
                             weightedLog(k - n, 1.0 - p));
        };
    } else {
        // In extended range: the coefficient may pass the largest double where the powers
        // bring the product back; beyond even that range, through logarithms.
        term = [n, p](double k) {
            if (k < n || k < 1.0) return 0.0;
            const double c = bincoeff(k - 1.0, n - 1.0);
            if (!std::isfinite(c))
                return expOrZero(lbincoeff(k - 1.0, n - 1.0) + weightedLog(n, p) +
                                 weightedLog(k - n, 1.0 - p));
            const long double v = static_cast<long double>(c) *
                                  std::pow(static_cast<long double>(p), n) *
                                  std::pow(1.0L - p, k - n);
            return checked::finite(static_cast<double>(v));
        };
    }
    if (isDensity) return term(x);
    return sumTerms(1.0, x - 1.0, term);
}

// C(M, k) C(N, n - k) / C(N + M, n) as the quotient of its three binomial coefficients while
// they are in range; beyond, each as the binomial density with p = n / (N + M) in the saddle-point
// form, whose factors p^k q^(n-k) cancel in the quotient.
double hypergeomTerm(double k, double N, double M, double n)
{
    const double all = bincoeff(N + M, n);
    if (std::isfinite(all) || !(0.0 <= n && n <= N + M)) {
        const double ways =
            checked::finite(checked::finite(bincoeff(M, k)) * checked::finite(bincoeff(N, n - k)));
        return checked::divide(ways, checked::finite(all));
    }
    if (k < 0.0 || k > M || n - k < 0.0 || n - k > N) return 0.0;
    const double p = n / (N + M);
    return checked::finite(binomialTerm(k, M, p) * binomialTerm(n - k, N, p) /
                           binomialTerm(n, N + M, p));
}

double hypergeomDist(double x, double N, double M, double n, bool isDensity)
{
    x = roundCount(x);
    M = roundCount(M);
    N = roundCount(N);
    n = roundCount(n);
    const auto term = [N, M, n](double k) { return hypergeomTerm(k, N, M, n); };
    if (isDensity) return term(x);
    return sumTerms(std::max(0.0, n - N), x - 1.0, term);
}

double poissonDist(double x, double lambda, bool isDensity)
{
    x = roundCount(x);
    if (x < 0.0) return 0.0;
    if (x > kPoissonLogFrom || lambda > kPoissonLogFrom) {
        checked::log(lambda); // no distribution for a negative lambda
        // The saddle-point form of the density keeps its digits for large x and lambda; the
        // sum of the densities below x is the regularized incomplete gamma function Q(x, lambda).
        if (isDensity) return poissonTerm(x, lambda);
        if (x == 0.0) return 0.0;
        return gammaintegrals::upperRegularized(x, lambda);
    }
    const double tail = checked::exp(-lambda);
    if (isDensity) return checked::finite(std::pow(lambda, x) * tail / factorial(x));
    const double s =
        sumTerms(0.0, x - 1.0, [lambda](double k) { return std::pow(lambda, k) / factorial(k); });
    return checked::finite(tail * s);
}

double uniformDist(double x, double a, double b, bool isDensity)
{
    // Halves of the differences, which stay in range for any a and b.
    if (isDensity) return a < x && x <= b ? checked::divide(0.5, halfDifference(b, a)) : 0.0;
    if (x <= a) return 0.0;
    if (x <= b) return checked::divide(halfDifference(x, a), halfDifference(b, a));
    return 1.0;
}

double exponentialDist(double x, double a, bool isDensity)
{
    if (x <= 0.0) return 0.0;
    const double e = expOfMinus(a * x);
    // 1 - e^-ax without the cancellation of the lower tail.
    return isDensity ? checked::finite(a * e) : -std::expm1(-a * x);
}

double erlangDist(double x, double lambda, double n, bool isDensity)
{
    n = roundCount(n);
    if (x <= 0.0) return 0.0;
    if (isDensity && n >= 1.0 && lambda > 0.0)
        return checked::finite(lambda * poissonTerm(n - 1.0, lambda * x));
    if (isDensity) {
        const double e = expOfMinus(lambda * x);
        const double top = checked::pow(lambda, n) * checked::pow(x, n - 1.0) * e;
        return checked::divide(checked::finite(top), checked::finite(factorial(n - 1.0)));
    }
    if (n < 1.0) return 1.0; // no term to subtract
    // 1 - e^-lx (sum of (lx)^k / k! below n) is the regularized incomplete gamma P(n, lx), which
    // keeps the digits that the difference loses in the lower tail.
    const double lx = lambda * x;
    if (!(lx > 0.0)) return 0.0;
    return gammaintegrals::lowerRegularized(n, lx);
}

double normalDist(double x, double mu, double sigma, bool isDensity)
{
    if (sigma == 0.0) sigma = 1.0;
    if (isDensity) {
        // z from the half distance, the factors one by one: none leaves the range on the way.
        const double z = halfDifference(x, mu) / sigma * 2.0;
        return checked::finite(expOfMinus(z * z / 2.0) / sigma / sqrtTwoPi());
    }
    double hi = 0.0, lo = 0.0;
    standardized(x - mu, differenceError(x, mu), std::fabs(sigma), hi, lo);
    return std::copysign(1.0, sigma) * normalCdf(hi, lo);
}

double logNormalDist(double x, double mu, double sigma, bool isDensity)
{
    if (sigma == 0.0) sigma = 1.0;
    if (isDensity) {
        if (x == 0.0) x = kNearZero;
        if (x < 0.0) return 0.0;
        const double z = (checked::log(x) - mu) / sigma;
        return checked::divide(checked::divide(std::exp(-0.5 * z * z), x), sqrtTwoPi() * sigma);
    }
    if (x <= 0.0) return 0.0;
    // ln x = l + lLow: x e^-l - 1 is the part of ln x that rounding took from l.
    const double l = std::log(x);
    const double back = std::exp(-l);
    const double lLow = std::isfinite(back) ? std::fma(x, back, -1.0) : 0.0;
    const double d = l - mu;
    double hi = 0.0, lo = 0.0;
    standardized(d, differenceError(l, mu) + lLow, std::fabs(sigma), hi, lo);
    return std::copysign(1.0, sigma) * normalCdf(hi, lo);
}

double studentDist(double x, double n, bool isDensity)
{
    if (isDensity) {
        if (n > 0.0) {
            const double a = n / 2.0;
            const double norm = gammaHalfRatio(a) / std::sqrt(n * std::numbers::pi);
            // -(n + 1)/2 l as -l/2 - (n/2) l: n + 1 would round away the last digits of a
            // small n, which far out l magnifies.
            const LogPair l = log1pOfSquareOver(x, n);
            return checked::finite(norm * expOfProduct(-0.5, l, -a * l.hi - a * l.lo));
        }
        const double ratio = checked::divide(modMathSpecialFuncs::gamma((n + 1.0) / 2.0, 8),
                                             modMathSpecialFuncs::gamma(n / 2.0, 8));
        const double norm = checked::divide(ratio, checked::sqrt(n * kPi));
        return checked::finite(norm * checked::pow(1.0 + checked::divide(x * x, n),
                                                   -(n + 1.0) / 2.0));
    }
    if (!(n > 0.0)) throw checked::ArithmeticError(checked::ArithmeticError::Kind::InvalidArgument);
    if (x == 0.0) return 0.5;
    const double tail = studentLowerTail(std::fabs(x), n);
    return x < 0.0 ? tail : 1.0 - tail;
}

double weibullDist(double x, double a, double b, bool isDensity)
{
    if (x <= 0.0) return 0.0;
    checked::finite(a);
    checked::finite(b);
    // a x^b in extended range: x^b may leave the double range where a brings it back.
    const long double axb = a * std::pow(static_cast<long double>(x), static_cast<long double>(b));
    if (std::isnan(axb)) throw checked::ArithmeticError(checked::ArithmeticError::Kind::Overflow);
    if (!isDensity) return static_cast<double>(-std::expm1(-axb));
    if (axb == std::numeric_limits<long double>::infinity()) return 0.0;
    const long double v = static_cast<long double>(a) * b *
                          std::pow(static_cast<long double>(x), static_cast<long double>(b) - 1.0L) *
                          std::exp(-axb);
    return checked::finite(static_cast<double>(v));
}

double laplaceDist(double x, double mu, double sigma, bool isDensity)
{
    if (sigma == 0.0) checked::divide(x - mu, sigma); // division by zero
    // The distance in units of sigma from the half distance: infinite only far beyond the range,
    // where e^-t is 0.
    const double t = std::fabs(halfDifference(x, mu)) / sigma * 2.0;
    if (isDensity) return checked::finite(expOfMinus(t) / sigma / 2.0);
    if (x < mu) return 0.5 * expOfMinus(t);
    return 1.0 - 0.5 * expOfMinus(t);
}

double breitWignerDist(double x, double x0, double sigma, bool isDensity)
{
    if (sigma == 0.0) checked::divide(x - x0, sigma); // division by zero
    if (isDensity) {
        // (sigma / pi) / (d^2 + sigma^2) in extended range, where neither square leaves it.
        const long double d = static_cast<long double>(x) - x0;
        const long double s = sigma;
        return checked::finite(static_cast<double>(s / kPi / (d * d + s * s)));
    }
    // u = (x - x0) / sigma, or its reciprocal r beyond +-1, from the halves of both where the
    // distance leaves the range.
    double d = x - x0, s = sigma;
    if (std::isinf(d)) {
        d = halfDifference(x, x0);
        s = sigma / 2.0;
    }
    if (std::fabs(d) <= std::fabs(s)) return 0.5 + std::atan(d / s) / kPi;
    const double r = s / d;
    // Far below x0 the sum 1/2 + atan(u)/pi cancels: there it is -atan(1/u)/pi.
    if (std::signbit(r)) return -std::atan(r) / kPi;
    return 1.0 - std::atan(r) / kPi;
}

double kumaraswamyDist(double x, double a, double b, bool isDensity)
{
    const double xa = checked::pow(x, a);
    if (isDensity)
        return checked::finite(a * b * checked::pow(x, a - 1.0) * checked::pow(1.0 - xa, b - 1.0));
    // 1 - (1 - x^a)^b without the cancellation for small x^a.
    if (xa >= 0.0 && xa < 1.0) return -std::expm1(b * std::log1p(-xa));
    return 1.0 - checked::pow(1.0 - xa, b);
}

// p / q of extended values, as one double; a zero q fails as the division of doubles does.
double extendedQuotient(long double p, long double q)
{
    if (q == 0.0L) return checked::divide(static_cast<double>(p), 0.0);
    return checked::finite(static_cast<double>(p / q));
}

double simpsonDist(double x, double a, double b, double c, bool isDensity)
{
    // The differences and their products in extended range, where none of them leaves it.
    using L = long double;
    if (a <= x && x <= c) {
        const L xa = L(x) - a, ba = L(b) - a, ca = L(c) - a;
        if (ba == 0.0L) checked::divide(x - a, 0.0);
        return extendedQuotient((isDensity ? 2.0L : xa) * xa / ba, ca);
    }
    if (c < x && x <= b) {
        const L bx = L(b) - x, ba = L(b) - a, bc = L(b) - c;
        if (ba == 0.0L) checked::divide(b - x, 0.0);
        if (isDensity) return extendedQuotient(2.0L * bx / ba, bc);
        return 1.0 - extendedQuotient(bx * bx / ba, bc);
    }
    if (x < a) return 0.0;
    return isDensity ? 0.0 : 1.0;
}

double vonMisesDens(double x, double mu, double kappa)
{
    // e^(kappa cos d) / I0(kappa) as e^(kappa cos d - |kappa|) / (e^-|kappa| I0(|kappa|)): both
    // stay in range where e^kappa and I0 do not. kappa cos d - |kappa| is -2 kappa sin^2(d/2)
    // (or -2 |kappa| cos^2(d/2) for a negative kappa), which does not cancel near the mode.
    const double k = std::fabs(kappa);
    const double half = (x - mu) / 2.0;
    const double f = kappa >= 0.0 ? std::sin(half) : std::cos(half);
    return checked::divide(std::exp(-2.0 * k * f * f), kTwoPi * scaledBesselI0(k));
}

// From a + b = 100 on the powers and the beta function are taken together, through logarithms
// (the saddle-point form): B(a, b) leaves the range from about a + b = 171 on, x^(a-1) sooner.
constexpr double kBetaDensitySaddleFrom = 100.0;

double betaDens(double x, double a, double b)
{
    if (a + b >= kBetaDensitySaddleFrom && a > 0.0 && b > 0.0 && x > 0.0 && x < 1.0)
        return checked::finite(betaFront(a, b, x) / (x * (1.0 - x)));
    const double top = checked::pow(x, a - 1.0) * checked::pow(1.0 - x, b - 1.0);
    return checked::divide(checked::finite(top), modMathSpecialFuncs::beta(a, b));
}

double maxwellBoltzmannDens(double x, double a)
{
    // sqrt(2/pi) x^2 e^(-x^2 / 2a^2) / a^3 as sqrt(2/pi) t^2 e^(-t^2/2) / a with t = x / a, in
    // extended range: neither t^2 nor a^3 leaves the range on the way.
    if (a == 0.0) checked::divide(x, a); // division by zero
    const long double t = static_cast<long double>(x) / a;
    const long double t2 = t * t;
    return checked::finite(
        static_cast<double>(std::sqrt(2.0L / kPi) * t2 * std::exp(-t2 / 2.0L) / a));
}

} // namespace modMathStatistics
