#include "math/distributions.h"

#include "math/alglibcall.h"
#include "math/boostcall.h"
#include "math/errorfunctions.h"
#include "math/factorials.h"
#include "math/gammaintegrals.h"
#include "math/mathfailure.h"
#include "math/seriesfunctions.h"
#include "platform/core/checked.h"
#include "platform/core/keystate.h"

#include <boost/math/special_functions/bessel.hpp>
#include <libalglib/specialfunctions.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

namespace modMathStatistics {

namespace {

// The densities keep every digit in long double; pi is the exact constant, not the formula's
// 15-digit PI.
using Long = long double;
constexpr Long kPi = std::numbers::pi_v<Long>;
constexpr Long kHalfLnTwoPi = 0.918938533204672741780329736405617639861L;
constexpr int kLogFormCount = 200;
constexpr double kPoissonLogFrom = 10.0;
constexpr double kNearZero = 1e-10;
constexpr double kStudentLinear = 1e-20;
constexpr int kPollEvery = 4096;
// I0 leaves the double range from 713 on.
constexpr double kScaledI0SeriesFrom = 700.0;

double roundCount(double v)
{
    return std::nearbyint(v); // ties to even in the default rounding mode
}

Long sqrtTwoPi()
{
    return std::sqrt(2.0L * kPi);
}

// A long double result as a double; beyond the double range an overflow.
double toDouble(Long v)
{
    return checked::finite(static_cast<double>(v));
}

// ln Gamma(z) - ((z - 1/2) ln z - z + ln(2 pi)/2) for z > 0 in long double: below 10 from
// lgamma (the difference keeps its absolute accuracy), beyond by Stirling's series.
Long stirlingRest(Long z)
{
    if (z < 10.0L) return std::lgamma(z) - ((z - 0.5L) * std::log(z) - z + kHalfLnTwoPi);
    return modMathSpecialFuncs::stirlingRest(z);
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
    // Summed in long double: a thousand terms added in double lose the last digits of a sum
    // near 1.
    Long sum = 0.0L;
    long long count = 0;
    for (double k = from; k <= last; k += 1.0) {
        if (++count % kPollEvery == 0) throwIfEscapePressed();
        sum += term(k);
    }
    return checked::finite(static_cast<double>(sum));
}

// The standard normal distribution function erfc(-z / sqrt 2) / 2 in long double: in the lower
// tail erfc turns a relative error e of its argument t into 2 t^2 e, which the 11 further bits
// keep below the double's last digit.
double normalCdf(Long z)
{
    return static_cast<double>(0.5L * std::erfc(-z * std::numbers::sqrt2_v<Long> / 2.0L));
}

// x ln(x / m) + m - x, the exponent of the Poisson term beyond Stirling's formula, without
// the cancellation of its parts for x near m (Loader's series in (x - m) / (x + m)); in long
// double: far out the exponent is hundreds, and its last bits decide the 15th digit.
Long devianceTerm(Long x, Long m)
{
    if (std::fabs(x - m) < 0.1L * (x + m)) {
        Long v = (x - m) / (x + m);
        Long s = (x - m) * v;
        Long ej = 2.0L * x * v;
        v *= v;
        for (int j = 1; j < kLogFormCount; ++j) {
            ej *= v;
            const Long next = s + ej / (2 * j + 1);
            if (next == s) return s;
            s = next;
        }
        return s;
    }
    return x * std::log(x / m) + m - x;
}

// e^-m m^k / k! for whole k >= 0 in the saddle-point form
// e^(-stirlingCorrection(k) - devianceTerm(k, m)) / sqrt(2 pi k): no factor leaves the range.
Long poissonTerm(Long k, Long m)
{
    if (k == 0.0L) return std::exp(-m);
    if (!std::isfinite(m)) return 0.0L;
    if (m == 0.0L) return 0.0L;
    const Long e = -stirlingRest(k) - devianceTerm(k, m);
    return std::exp(e) / std::sqrt(2.0L * kPi * k);
}

// C(n, k) p^k (1 - p)^(n - k) for whole 0 <= k <= n in the saddle-point form of poissonTerm:
// e^(stirl(n) - stirl(k) - stirl(n - k) - dev(k, np) - dev(n - k, nq)) sqrt(n / (2 pi k (n - k))).
Long binomialTerm(Long k, Long n, Long p)
{
    if (p == 0.0L || p == 1.0L) return k == (p == 0.0L ? 0.0L : n) ? 1.0L : 0.0L;
    if (k == 0.0L) return std::exp(n * std::log1p(-p));
    if (k == n) return std::exp(n * std::log(p));
    const Long e = stirlingRest(n) - stirlingRest(k) - stirlingRest(n - k) -
                   devianceTerm(k, n * p) - devianceTerm(n - k, n * (1.0L - p));
    return std::exp(e) * std::sqrt(n / (2.0L * kPi * k * (n - k)));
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

// e^-k I0(k) for k >= 0 in long double: I0 itself while it is in range, its asymptotic series
// beyond.
Long scaledBesselI0(Long k)
{
    if (k < kScaledI0SeriesFrom)
        return std::exp(-k) *
               boostCall([k] { return boost::math::cyl_bessel_i(0, k, boostmath::Policy()); });
    Long term = 1.0L, sum = 1.0L;
    for (int j = 1; j < kLogFormCount && term > 1e-21L * sum; ++j) {
        term *= (2.0L * j - 1.0L) * (2.0L * j - 1.0L) / (8.0L * j * k);
        sum += term;
    }
    return sum / std::sqrt(2.0L * kPi * k);
}

// Gamma(a + 1/2) / Gamma(a) for a > 0: from a >= 10 on by Stirling's formula,
// e^(a ln(1 + 1/(2a)) - 1/2 + stirl(a + 1/2) - stirl(a)) sqrt(a); below by the recurrence
// Gamma(z + 1) = z Gamma(z) from there.
Long gammaHalfRatio(Long a)
{
    Long factor = 1.0L;
    for (; a < 10.0L; a += 1.0L)
        factor *= a / (a + 0.5L);
    return factor * std::sqrt(a) *
           std::exp(a * std::log1p(0.5L / a) - 0.5L + stirlingRest(a + 0.5L) - stirlingRest(a));
}

// The continued fraction of the incomplete beta function I_x(a, b) (modified Lentz), which
// converges fast for x < (a + 1) / (a + b + 2). For a large a and x near 1 its terms are near
// -1 and each step cancels; the extended precision keeps about 14 digits up to a = 5e5.
Long betaFraction(Long a, Long b, Long x)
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
        if (std::fabs(step - 1.0L) < kEpsilon) return h;
    }
    throw MathFailure(MathText::SeriesDiverges);
}

// x^a y^b / B(a, b) for 0 < x < 1 and y = 1 - x in the saddle-point form with m = a + b:
// sqrt(ab / (2 pi m)) e^(stirl(m) - stirl(a) - stirl(b) - dev(a, mx) - dev(b, my)).
Long betaFront(Long a, Long b, Long x, Long y)
{
    const Long m = a + b;
    const Long e = stirlingRest(m) - stirlingRest(a) - stirlingRest(b) - devianceTerm(a, m * x) -
                   devianceTerm(b, m * y);
    return std::sqrt(a * b / (2.0L * kPi * m)) * std::exp(e);
}

Long betaFront(Long a, Long b, Long x)
{
    return betaFront(a, b, x, 1.0L - x);
}

// I_x(a, b) with y = 1 - x, each given: the fraction below the mean (a + 1) / (a + b + 2), the
// other tail above it.
Long regularizedBetaOf(Long a, Long b, Long x, Long y)
{
    if (x > (a + 1.0L) / (a + b + 2.0L))
        return 1.0L - betaFront(b, a, y, x) / b * betaFraction(b, a, y);
    return betaFront(a, b, x, y) / a * betaFraction(a, b, x);
}

// P(T < -t) for t > 0 and n degrees of freedom: I_w(n/2, 1/2) / 2 with w = n / (n + t^2) and
// 1 - w = t^2 / (n + t^2) each formed directly, so that neither loses its digits near 1. The
// factor w^(n/2) (1 - w)^(1/2) / B(n/2, 1/2) goes through logarithms.
double studentLowerTail(double t, double n)
{
    const Long a = n / 2.0L;
    // Next to 0: 1/2 - t f(0), the next term of the series below the last digit, where the
    // logarithms below would lose t^2 to underflow.
    if (t * t < kStudentLinear * n)
        return static_cast<double>(0.5L - t * gammaHalfRatio(a) / std::sqrt(n * kPi));
    const Long t2 = static_cast<Long>(t) * t; // in range up to t = 1e308
    const Long lnW = std::log1p(t2 / n);      // -ln w
    const Long lnY = -std::log1p(n / t2);     // ln(1 - w)
    const Long front = std::exp(-a * lnW + 0.5L * lnY) * gammaHalfRatio(a) / std::sqrt(kPi);
    if (front == 0.0L) return 0.0;
    const Long w = n / (n + t2);
    const Long y = t2 / (n + t2);
    // w < (a + 1) / (a + 5/2), that is t^2 > 3n / (n + 2), is where the fraction of I_w(a, 1/2)
    // converges; below it the one of I_y(1/2, a) does.
    if (t2 * (n + 2.0L) > 3.0L * n)
        return static_cast<double>(0.5L * front * betaFraction(a, 0.5L, w) / a);
    return static_cast<double>(0.5L - 0.5L * front * betaFraction(0.5L, a, y) / 0.5L);
}

} // namespace

double regularizedBeta(double a, double b, double x)
{
    if (!(a > 0.0 && b > 0.0 && x >= 0.0 && x <= 1.0))
        throw checked::ArithmeticError(checked::ArithmeticError::Kind::InvalidArgument);
    if (x == 0.0 || x == 1.0) return x;
    return static_cast<double>(regularizedBetaOf(a, b, x, 1.0L - x));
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
        const double slope = static_cast<double>(betaFront(a, b, y) / (y * (1.0 - y)));
        double next = y - residual / slope;
        // A Newton step below the tolerance ends the search: at the root itself it falls on a
        // bracket end, where bisection would move away from it.
        if (std::fabs(next - y) <= 2e-16 * y) return next;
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
        term = [n, p](double k) { return static_cast<double>(binomialTerm(k, n, p)); };
        if (isDensity) return x < 0.0 || x > n ? 0.0 : term(x);
        const double last = std::min(x - 1.0, n);
        if (last < 0.0) return 0.0;
        const double mode = std::floor((n + 1.0) * p);
        if (last < mode) return fallingSum(last, 0.0, -1.0, term);
        return 1.0 - fallingSum(last + 1.0, n, 1.0, term);
    } else {
        // The saddle-point form in long double: a power below the least double still counts
        // with its digits, and the coefficient is not rounded on its own.
        term = [n, p](double k) { return toDouble(binomialTerm(k, n, p)); };
    }
    if (isDensity) return x < 0.0 || x > n ? 0.0 : term(x);
    return sumTerms(0.0, std::min(x - 1.0, n), term);
}

double negBinomialDist(double x, double n, double p, bool isDensity)
{
    n = roundCount(n);
    x = roundCount(x);
    if (p < 0.0 || p > 1.0) return 0.0;
    // C(k - 1, n - 1) p^n (1 - p)^(k - n) = (n / k) C(k, n) p^n (1 - p)^(k - n), the binomial
    // term in its saddle-point form: the coefficient may pass the largest double where the
    // powers bring the product back.
    const auto term = [n, p](double k) {
        if (k < n || k < 1.0 || n < 1.0) return 0.0;
        return toDouble(n / static_cast<Long>(k) * binomialTerm(n, k, p));
    };
    if (isDensity) return term(x);
    return sumTerms(1.0, x - 1.0, term);
}

// C(M, k) C(N, n - k) / C(N + M, n), each coefficient as the binomial density with
// p = n / (N + M) in the saddle-point form, whose factors p^k q^(n-k) cancel in the quotient;
// outside the support the quotient of the coefficients (0, or the failure of an empty population).
double hypergeomTerm(double k, double N, double M, double n)
{
    const bool inside = 0.0 <= n && n <= N + M && 0.0 <= k && k <= M && 0.0 <= n - k && n - k <= N;
    if (inside && N + M > 0.0) {
        const Long p = n / (static_cast<Long>(N) + M);
        return toDouble(binomialTerm(k, M, p) * binomialTerm(n - k, N, p) /
                        binomialTerm(n, N + M, p));
    }
    const double all = bincoeff(N + M, n);
    if (!std::isfinite(all) && 0.0 <= n && n <= N + M) return 0.0;
    const double ways =
        checked::finite(checked::finite(bincoeff(M, k)) * checked::finite(bincoeff(N, n - k)));
    return checked::divide(ways, checked::finite(all));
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
        if (isDensity) return static_cast<double>(poissonTerm(x, lambda));
        if (x == 0.0) return 0.0;
        return gammaintegrals::upperRegularized(x, lambda);
    }
    const double tail = checked::exp(-lambda);
    const Long longTail = std::exp(-static_cast<Long>(lambda));
    if (isDensity) return toDouble(std::pow(static_cast<Long>(lambda), x) * longTail / factorial(x));
    Long s = 0.0L;
    for (double k = 0.0; k <= x - 1.0; k += 1.0)
        s += std::pow(static_cast<Long>(lambda), k) / factorial(k);
    checked::finite(tail * static_cast<double>(s));
    return toDouble(longTail * s);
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
    // a x in long double: far out its rounding would decide the last digits of e^-ax.
    const Long ax = static_cast<Long>(a) * x;
    const Long e = std::exp(-ax);
    checked::finite(static_cast<double>(e));
    // 1 - e^-ax without the cancellation of the lower tail.
    return isDensity ? toDouble(a * e) : static_cast<double>(-std::expm1(-ax));
}

double erlangDist(double x, double lambda, double n, bool isDensity)
{
    n = roundCount(n);
    if (x <= 0.0) return 0.0;
    if (isDensity && n >= 1.0 && lambda > 0.0)
        return toDouble(lambda * poissonTerm(n - 1.0, static_cast<Long>(lambda) * x));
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
    // P at the rounded product, and the rounding's share through the slope x^(n-1) e^-x / (n-1)!.
    const double rest = std::isfinite(lx) ? std::fma(lambda, x, -lx) : 0.0;
    const double p = gammaintegrals::lowerRegularized(n, lx);
    return rest == 0.0 ? p : static_cast<double>(p + rest * poissonTerm(n - 1.0, lx));
}

double normalDist(double x, double mu, double sigma, bool isDensity)
{
    if (sigma == 0.0) sigma = 1.0;
    // z in long double, where neither the distance nor its square leaves the range.
    if (isDensity) {
        const Long z = (static_cast<Long>(x) - mu) / sigma;
        return toDouble(std::exp(-z * z / 2.0L) / sigma / sqrtTwoPi());
    }
    const Long z = (static_cast<Long>(x) - mu) / std::fabs(sigma);
    return std::copysign(1.0, sigma) * normalCdf(z);
}

double logNormalDist(double x, double mu, double sigma, bool isDensity)
{
    if (sigma == 0.0) sigma = 1.0;
    if (isDensity) {
        if (x == 0.0) x = kNearZero;
        if (x < 0.0) return 0.0;
        // In long double, so that a value below the least normal double keeps its digits.
        const Long z = (std::log(static_cast<Long>(x)) - mu) / sigma;
        return toDouble(std::exp(-0.5L * z * z) / x / (sqrtTwoPi() * sigma));
    }
    if (x <= 0.0) return 0.0;
    const Long z = (std::log(static_cast<Long>(x)) - mu) / std::fabs(sigma);
    return std::copysign(1.0, sigma) * normalCdf(z);
}

double studentDist(double x, double n, bool isDensity)
{
    if (isDensity) {
        if (n > 0.0) {
            const Long a = n / 2.0L;
            const Long norm = gammaHalfRatio(a) / std::sqrt(n * kPi);
            // In long double: x^2 stays in range, and far out the exponent's last bits count.
            const Long l = std::log1p(static_cast<Long>(x) * x / n);
            return toDouble(norm * std::exp(-(a + 0.5L) * l));
        }
        const double ratio = checked::divide(modMathSpecialFuncs::gamma((n + 1.0) / 2.0, 8),
                                             modMathSpecialFuncs::gamma(n / 2.0, 8));
        const double norm = checked::divide(ratio, checked::sqrt(n * std::numbers::pi));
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
    const Long t = std::fabs(static_cast<Long>(x) - mu) / sigma;
    const Long e = std::exp(-t);
    checked::finite(static_cast<double>(e));
    if (isDensity) return toDouble(e / sigma / 2.0L);
    if (x < mu) return static_cast<double>(0.5L * e);
    return static_cast<double>(1.0L - 0.5L * e);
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
    // u = (x - x0) / sigma, or its reciprocal r beyond +-1, in long double.
    const Long d = static_cast<Long>(x) - x0;
    const Long s = sigma;
    if (std::fabs(d) <= std::fabs(s)) return static_cast<double>(0.5L + std::atan(d / s) / kPi);
    const Long r = s / d;
    // Far below x0 the sum 1/2 + atan(u)/pi cancels: there it is -atan(1/u)/pi.
    if (std::signbit(r)) return static_cast<double>(-std::atan(r) / kPi);
    return static_cast<double>(1.0L - std::atan(r) / kPi);
}

double kumaraswamyDist(double x, double a, double b, bool isDensity)
{
    if (x > 0.0 && x < 1.0 && a > 0.0 && b > 0.0) {
        // In long double, 1 - x^a as -expm1(a ln x) and its logarithm by log1p below 1/2:
        // no cancellation for x^a near 1 or near 0.
        const Long lnX = std::log(static_cast<Long>(x));
        const Long xa = std::exp(a * lnX);
        const Long lnRest = xa < 0.5L ? std::log1p(-xa) : std::log(-std::expm1(a * lnX));
        if (isDensity) return toDouble(a * b * std::exp((a - 1.0L) * lnX + (b - 1.0L) * lnRest));
        return static_cast<double>(-std::expm1(b * lnRest));
    }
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
        extendedQuotient(bx * bx / ba, bc);
        return static_cast<double>(1.0L - bx * bx / ba / bc);
    }
    if (x < a) return 0.0;
    return isDensity ? 0.0 : 1.0;
}

double vonMisesDens(double x, double mu, double kappa)
{
    // e^(kappa cos d) / I0(kappa) as e^(kappa cos d - |kappa|) / (e^-|kappa| I0(|kappa|)): both
    // stay in range where e^kappa and I0 do not. kappa cos d - |kappa| is -2 kappa sin^2(d/2)
    // (or -2 |kappa| cos^2(d/2) for a negative kappa), which does not cancel near the mode.
    // In long double: for a large kappa the exponent's last bits count.
    const Long k = std::fabs(static_cast<Long>(kappa));
    const Long half = (static_cast<Long>(x) - mu) / 2.0L;
    const Long f = kappa >= 0.0 ? std::sin(half) : std::cos(half);
    return toDouble(std::exp(-2.0L * k * f * f) / (2.0L * kPi * scaledBesselI0(k)));
}

// The powers and the beta function taken together in the saddle-point form, in long double: B(a, b)
// leaves the range from about a + b = 171 on, x^(a-1) sooner; outside (0, 1) and for parameters
// that are not positive, the powers and the beta function one by one.
double betaDens(double x, double a, double b)
{
    if (a > 0.0 && b > 0.0 && x > 0.0 && x < 1.0) {
        const Long y = 1.0L - x;
        return toDouble(betaFront(a, b, x, y) / (x * y));
    }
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
    return toDouble(std::sqrt(2.0L / kPi) * t2 * std::exp(-t2 / 2.0L) / a);
}

} // namespace modMathStatistics
