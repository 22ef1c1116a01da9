#include "math/distributions.h"

#include "math/adaptiveintegration.h"
#include "math/alglibcall.h"
#include "math/factorials.h"
#include "math/mathfailure.h"
#include "math/seriesfunctions.h"
#include "platform/core/checked.h"
#include "platform/core/keystate.h"

#include <libalglib/specialfunctions.h>

#include <cmath>
#include <functional>
#include <limits>

namespace modMathStatistics {

namespace {

constexpr double kPi = 3.14159265358979;
constexpr double kTwoPi = 6.28318530717958;
constexpr int kLogFormCount = 200;
constexpr double kPoissonLogFrom = 10.0;
constexpr double kFarLeft = -1e10;
constexpr double kNearZero = 1e-10;
constexpr int kNormalDigits = 12;
constexpr int kLogNormalDigits = 10;
constexpr int kStudentDigits = 8;
constexpr int kPollEvery = 4096;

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

// The integral of f from a to b as the distribution functions need it: Escape cancels.
double integrate(const std::function<double(double)>& f, double a, double b, int digits,
                 modMathNumerical::Integration* info)
{
    modMathNumerical::IntegrationHooks hooks;
    hooks.escapePressed = [] { return keystate::escapePoller().escapePressed(); };
    const modMathNumerical::Integration r =
        modMathNumerical::adaptiveSimpson(f, a, b, digits, hooks);
    if (info) *info = r;
    if (r.canceled) throw CalculationCanceled();
    return r.value;
}

} // namespace

double binomialDist(double x, double n, double p, bool isDensity)
{
    n = roundCount(n);
    x = roundCount(x);
    if (p < 0.0 || p > 1.0) return 0.0;
    std::function<double(double)> term;
    if (n > kLogFormCount) {
        term = [n, p](double k) {
            return expOrZero(lbincoeff(n, k) + weightedLog(k, p) + weightedLog(n - k, 1.0 - p));
        };
    } else {
        term = [n, p](double k) {
            return checked::finite(bincoeff(n, k) * std::pow(p, k) * std::pow(1.0 - p, n - k));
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
        term = [n, p](double k) {
            if (k < n || k < 1.0) return 0.0;
            return checked::finite(bincoeff(k - 1.0, n - 1.0) * std::pow(p, n) *
                                   std::pow(1.0 - p, k - n));
        };
    }
    if (isDensity) return term(x);
    return sumTerms(1.0, x - 1.0, term);
}

double hypergeomDist(double x, double N, double M, double n, bool isDensity)
{
    x = roundCount(x);
    M = roundCount(M);
    N = roundCount(N);
    n = roundCount(n);
    const auto term = [N, M, n](double k) {
        const double ways =
            checked::finite(checked::finite(bincoeff(M, k)) * checked::finite(bincoeff(N, n - k)));
        return checked::divide(ways, checked::finite(bincoeff(N + M, n)));
    };
    if (isDensity) return term(x);
    return sumTerms(std::max(0.0, n - N), x - 1.0, term);
}

double poissonDist(double x, double lambda, bool isDensity)
{
    x = roundCount(x);
    if (x < 0.0) return 0.0;
    if (x > kPoissonLogFrom || lambda > kPoissonLogFrom) {
        // e^-lambda joins the exponent of every term, so no factor leaves the range.
        const double lnLambda = checked::log(lambda);
        const auto term = [lnLambda, lambda](double k) {
            return checked::exp(lnLambda * k - lfac(k) - lambda);
        };
        if (isDensity) return term(x);
        return sumTerms(0.0, x - 1.0, term);
    }
    const double tail = checked::exp(-lambda);
    if (isDensity) return checked::finite(std::pow(lambda, x) * tail / factorial(x));
    const double s =
        sumTerms(0.0, x - 1.0, [lambda](double k) { return std::pow(lambda, k) / factorial(k); });
    return checked::finite(tail * s);
}

double uniformDist(double x, double a, double b, bool isDensity)
{
    if (isDensity) return a < x && x <= b ? checked::divide(1.0, b - a) : 0.0;
    if (x <= a) return 0.0;
    if (x <= b) return checked::divide(x - a, b - a);
    return 1.0;
}

double exponentialDist(double x, double a, bool isDensity)
{
    if (x <= 0.0) return 0.0;
    const double e = checked::exp(-a * x);
    return isDensity ? checked::finite(a * e) : 1.0 - e;
}

double erlangDist(double x, double lambda, double n, bool isDensity)
{
    n = roundCount(n);
    if (x <= 0.0) return 0.0;
    const double e = checked::exp(-lambda * x);
    if (isDensity) {
        const double top = checked::pow(lambda, n) * checked::pow(x, n - 1.0) * e;
        return checked::divide(checked::finite(top), checked::finite(factorial(n - 1.0)));
    }
    const double lx = lambda * x;
    const double s = sumTerms(0.0, n - 1.0, [lx](double k) {
        return checked::divide(checked::pow(lx, k), checked::finite(factorial(k)));
    });
    return 1.0 - checked::finite(e * s);
}

double normalDist(double x, double mu, double sigma, bool isDensity,
                  modMathNumerical::Integration* info)
{
    if (info) *info = {};
    if (info) info->iterations = 0;
    if (sigma == 0.0) sigma = 1.0;
    if (isDensity) {
        const double z = (x - mu) / sigma;
        return checked::divide(checked::exp(-z * z / 2.0), sqrtTwoPi() * sigma);
    }
    const double v = integrate(
        [mu, sigma](double t) {
            const double z = (t - mu) / sigma;
            return std::exp(-0.5 * z * z);
        },
        kFarLeft, x, kNormalDigits, info);
    return checked::divide(v, sqrtTwoPi() * sigma);
}

double logNormalDist(double x, double mu, double sigma, bool isDensity,
                     modMathNumerical::Integration* info)
{
    if (info) *info = {};
    if (info) info->iterations = 0;
    if (sigma == 0.0) sigma = 1.0;
    if (x == 0.0) x = kNearZero;
    if (x < 0.0) return 0.0;
    const auto shape = [mu, sigma](double t) {
        const double z = (checked::log(t) - mu) / sigma;
        return checked::divide(std::exp(-0.5 * z * z), t);
    };
    if (isDensity) return checked::divide(shape(x), sqrtTwoPi() * sigma);
    const double v = integrate(shape, kNearZero, x, kLogNormalDigits, info);
    return checked::divide(v, sqrtTwoPi() * sigma);
}

double studentDist(double x, double n, bool isDensity, modMathNumerical::Integration* info)
{
    if (info) *info = {};
    if (info) info->iterations = 0;
    // Gamma((n + 1) / 2) / Gamma(n / 2), through the logarithms where the gammas are large.
    double ratio = 0.0;
    if (n > 0.0)
        ratio = checked::exp(std::lgamma((n + 1.0) / 2.0) - std::lgamma(n / 2.0));
    else
        ratio = checked::divide(modMathSpecialFuncs::gamma((n + 1.0) / 2.0, 8),
                                modMathSpecialFuncs::gamma(n / 2.0, 8));
    const double norm = checked::divide(ratio, checked::sqrt(n * kPi));
    const double exponent = -(n + 1.0) / 2.0;
    const auto shape = [n, exponent](double t) {
        return checked::pow(1.0 + checked::divide(t * t, n), exponent);
    };
    if (isDensity) return checked::finite(norm * shape(x));
    const double v = integrate(shape, kFarLeft, x, kStudentDigits, info);
    return checked::finite(norm * v);
}

double weibullDist(double x, double a, double b, bool isDensity)
{
    if (x <= 0.0) return 0.0;
    const double e = checked::exp(-a * checked::pow(x, b));
    if (isDensity) return checked::finite(a * b * checked::pow(x, b - 1.0) * e);
    return 1.0 - e;
}

double laplaceDist(double x, double mu, double sigma, bool isDensity)
{
    if (isDensity)
        return checked::divide(checked::exp(-checked::divide(std::fabs(x - mu), sigma)),
                               2.0 * sigma);
    if (x < mu) return 0.5 * checked::exp(-checked::divide(mu - x, sigma));
    return 1.0 - 0.5 * checked::exp(-checked::divide(x - mu, sigma));
}

double breitWignerDist(double x, double x0, double sigma, bool isDensity)
{
    if (isDensity) {
        const double d = x - x0;
        return checked::finite(checked::divide(1.0, d * d + sigma * sigma) * (sigma / kPi));
    }
    return 0.5 + std::atan(checked::divide(x - x0, sigma)) / kPi;
}

double kumaraswamyDist(double x, double a, double b, bool isDensity)
{
    const double xa = checked::pow(x, a);
    if (isDensity)
        return checked::finite(a * b * checked::pow(x, a - 1.0) * checked::pow(1.0 - xa, b - 1.0));
    return 1.0 - checked::pow(1.0 - xa, b);
}

double simpsonDist(double x, double a, double b, double c, bool isDensity)
{
    if (a <= x && x <= c) {
        if (isDensity) return checked::divide(checked::divide(2.0 * (x - a), b - a), c - a);
        return checked::divide(checked::divide((x - a) * (x - a), b - a), c - a);
    }
    if (c < x && x <= b) {
        if (isDensity) return checked::divide(checked::divide(2.0 * (b - x), b - a), b - c);
        return 1.0 - checked::divide(checked::divide((b - x) * (b - x), b - a), b - c);
    }
    if (x < a) return 0.0;
    return isDensity ? 0.0 : 1.0;
}

double vonMisesDens(double x, double mu, double kappa)
{
    const double i0 = alglibCall([kappa] { return alglib::besseli0(kappa); });
    return checked::divide(checked::exp(kappa * std::cos(x - mu)), kTwoPi * i0);
}

double betaDens(double x, double a, double b)
{
    const double top = checked::pow(x, a - 1.0) * checked::pow(1.0 - x, b - 1.0);
    return checked::divide(checked::finite(top), modMathSpecialFuncs::beta(a, b));
}

double maxwellBoltzmannDens(double x, double a)
{
    const double e = checked::exp(-checked::divide(x * x, 2.0 * a * a));
    return checked::divide(std::sqrt(2.0 / kPi) * x * x * e, checked::pow(a, 3.0));
}

} // namespace modMathStatistics
