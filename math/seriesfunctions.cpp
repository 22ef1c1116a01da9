// (No __float128 beside the software quad type: it needs a library of its own.)
#define BOOST_MATH_DISABLE_FLOAT128

#include "math/seriesfunctions.h"

#include "math/alglibcall.h"
#include "math/boostcall.h"
#include "math/besselrealorder.h"
#include "math/factorials.h"
#include "math/mathfailure.h"
#include "platform/core/checked.h"

#include <libalglib/specialfunctions.h>
#include <boost/math/special_functions/digamma.hpp>
#include <boost/multiprecision/cpp_bin_float.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace modMathSpecialFuncs {

namespace {

using checked::ArithmeticError;
using Kind = ArithmeticError::Kind;

constexpr double kTermIndexCap = 1e6;
// From where beta takes Stirling's series, and from where for both arguments.
constexpr double kBetaStirlingFrom = 20.0;
constexpr double kBetaStirlingBoth = 10.0;
// Gammas of arguments below this size in magnitude keep their product in the long double range.
constexpr long double kBetaGammaRange = 170.0L;
constexpr long double kHalfLnTwoPiLong = 0.918938533204672741780329736405617639861L;


bool isNonPositiveInteger(double x)
{
    return x <= 0.0 && x == std::floor(x);
}


// The weights of Borwein's acceleration of the alternating zeta series:
// d_k = n * sum over i <= k of (n + i - 1)! 4^i / ((n - i)! (2i)!), with n terms.
struct EtaWeights {
    static constexpr int n = 40;
    double d[n + 1];
    EtaWeights()
    {
        double term = 1.0; // i = 0
        double sum = term;
        d[0] = sum;
        for (int i = 0; i < n; ++i) {
            term *= 4.0 * (n + i) * (n - i) / ((2.0 * i + 1.0) * (2.0 * i + 2.0));
            sum += term;
            d[i + 1] = sum;
        }
    }
};

// zeta(s) for s >= 0, s != 1, from eta(s) = (1 - 2^(1 - s)) zeta(s), the alternating series,
// which converges for every s > 0 and is summed with Borwein's weights (error below 3 * 5.8^-n).
// oneMinusS is 1 - s, exact where it comes from a reflection, so that the pole keeps its digits.
double zetaFromEta(double s, double oneMinusS)
{
    static const EtaWeights w;
    constexpr int n = EtaWeights::n;
    double sum = 0.0;
    for (int k = n - 1; k >= 0; --k) {
        const double term = (w.d[n] - w.d[k]) / w.d[n] * std::pow(double(k + 1), -s);
        sum += k % 2 == 0 ? term : -term;
    }
    return sum / -std::expm1(oneMinusS * std::numbers::ln2);
}

// t reduced exactly to [-1/2, 1/2] with sin(pi * r) = sin(pi * t).
double sinPiArgument(double t)
{
    double r = std::fmod(t, 2.0); // exact, in (-2, 2)
    if (r > 1.0)
        r -= 2.0;
    else if (r < -1.0)
        r += 2.0;
    if (r > 0.5)
        r = 1.0 - r;
    else if (r < -0.5)
        r = -1.0 - r;
    return r;
}


// zeta(s) for s < 0 by the reflection formula
// zeta(s) = 2^s pi^(s - 1) sin(pi s / 2) Gamma(1 - s) zeta(1 - s).
// The factors are formed in long double: pi^(s - 1) and Gamma(1 - s) in double would carry
// the rounding of pi and of Gamma's argument times |s| into the result.
double zetaNegative(double s)
{
    const long double sine = sinPiLong(s / 2.0);
    if (sine == 0.0L) return 0.0; // the trivial zeros
    const double t = 1.0 - s;
    const double zt = zetaFromEta(t, s);
    if (t < 1700.0) {
        const long double v = std::pow(2.0L, static_cast<long double>(s)) *
                              std::pow(std::numbers::pi_v<long double>, static_cast<long double>(s) - 1.0L) *
                              sine * std::tgamma(1.0L - s) * zt; // 1 - s exact, unlike t
        return checked::finite(static_cast<double>(v));
    }
    // Gamma(1 - s) leaves even the long double range: combine the logarithms.
    const double logValue = s * std::numbers::ln2 + (s - 1.0) * std::log(std::numbers::pi) +
                            std::log(std::fabs(static_cast<double>(sine))) + std::lgamma(t) + std::log(zt);
    return (sine < 0 ? -1.0 : 1.0) * checked::exp(logValue);
}

} // namespace

// ln Gamma(z) - ((z - 1/2) ln z - z + ln(2 pi)/2) for z >= 10 in long double, by Stirling's series.
long double stirlingRest(long double z)
{
    const long double r = 1.0L / z;
    const long double r2 = r * r;
    return r * (1.0L / 12 +
                r2 * (-1.0L / 360 +
                      r2 * (1.0L / 1260 +
                            r2 * (-1.0L / 1680 +
                                  r2 * (1.0L / 1188 +
                                        r2 * (-691.0L / 360360 +
                                              r2 * (1.0L / 156 + r2 * (-3617.0L / 122400))))))));
}

// sin(pi * t) in long double, exactly 0 at whole t.
long double sinPiLong(double t)
{
    return std::sin(std::numbers::pi_v<long double> * sinPiArgument(t));
}

double ord(double x)
{
    if (x == 0.0) return 0.0;
    double y = std::fabs(x) * (x > 0 ? 1.00000000000001 : 0.99999999999999);
    if (!std::isfinite(y)) y = std::fabs(x);
    // The decade of y, corrected where log10 rounds a value next to a power of ten across.
    double d = std::floor(std::log10(y));
    if (std::pow(10.0, d) > y)
        d -= 1.0;
    else if (std::pow(10.0, d + 1.0) <= y)
        d += 1.0;
    return d >= 0.0 ? d + 1.0 : d;
}

bool agreesToDigits(double r, double rOld, int digits)
{
    const double q = std::pow(10.0, digits) / std::pow(10.0, ord(r) + 1.0);
    return std::nearbyint(r * q) == std::nearbyint(rOld * q);
}

double gamma(double x, [[maybe_unused]] int digits)
{
    if (isNonPositiveInteger(x)) throw ArithmeticError(Kind::DivisionByZero);
    if (x < -170.0) {
        // Below the normal range the library gives 0; the reflection in long double keeps the
        // value down to the least subnormal (1 - x is exact there, Gamma(1 - x) in range).
        const long double v =
            std::numbers::pi_v<long double> / (sinPiLong(x) * std::tgamma(1.0L - x));
        const double g = static_cast<double>(v);
        return g == 0.0 ? 0.0 : g;
    }
    const double g = alglibCall([x] { return alglib::gammafunction(x); });
    return g == 0.0 ? 0.0 : g; // an underflow gives 0, not -0
}

double beta(double a, double b)
{
    using Long = long double;
    const Long small = std::min(a, b), large = std::max(a, b);
    if (!(small > 0.0)) {
        // Away from the poles and inside the range of the gammas, their quotient in long double;
        // at a pole and beyond, the library's answer or failure.
        const auto regular = [](Long z) {
            return std::fabs(z) < kBetaGammaRange && !(z <= 0.0L && z == std::floor(z));
        };
        if (regular(a) && regular(b) && regular(small + large))
            return checked::finite(static_cast<double>(std::tgamma(Long(a)) * std::tgamma(Long(b)) /
                                                       std::tgamma(small + large)));
        return alglibCall([a, b] { return alglib::beta(a, b); });
    }
    if (small + large <= kBetaStirlingFrom) {
        // Gamma(a) Gamma(b) / Gamma(a + b), each gamma moved up to w >= 10 for Stirling's series.
        const auto lnGammaShifted = [](Long z, Long& product) {
            for (; z < kBetaStirlingBoth; z += 1.0L)
                product *= z;
            return (z - 0.5L) * std::log(z) - z + kHalfLnTwoPiLong + stirlingRest(z);
        };
        Long pa = 1.0L, pb = 1.0L, pSum = 1.0L;
        const Long e = lnGammaShifted(small, pa) + lnGammaShifted(large, pb) -
                       lnGammaShifted(small + large, pSum);
        return checked::finite(static_cast<double>(std::exp(e) * pSum / pa / pb));
    }
    // Beyond a + b = 20 the gammas grow, and beyond 171 they leave the range; the differences of
    // Stirling's series in long double keep every digit.
    const Long lnSum = std::log(large) + std::log1p(small / large);
    const Long sum = small + large;
    if (small >= kBetaStirlingBoth) {
        const Long lnBeta = kHalfLnTwoPiLong - 0.5L * lnSum -
                            (small - 0.5L) * std::log1p(large / small) -
                            (large - 0.5L) * std::log1p(small / large) + stirlingRest(small) +
                            stirlingRest(large) - stirlingRest(sum);
        return static_cast<double>(std::exp(lnBeta));
    }
    // Gamma(small) Gamma(large) / Gamma(small + large) with the quotient of the large ones as
    // e^(-(large - 1/2) ln(1 + small/large) - small ln(sum) + small + the corrections).
    // Gamma(small) = Gamma(w) / (small (small + 1) ... (w - 1)) with w >= 10 for Stirling's series.
    Long w = small, product = 1.0L;
    for (; w < kBetaStirlingBoth; w += 1.0L)
        product *= w;
    const Long lnGammaW = (w - 0.5L) * std::log(w) - w + kHalfLnTwoPiLong + stirlingRest(w);
    const Long lnQuotient = -(large - 0.5L) * std::log1p(small / large) - small * lnSum + small +
                            stirlingRest(large) - stirlingRest(sum);
    return checked::finite(static_cast<double>(std::exp(lnGammaW + lnQuotient) / product));
}

// Beside its zeros psi needs more than the digits of a double: above 0 the library's expansion
// about the zero keeps them; below 0 the reflection psi(1 - x) - pi cot(pi x) cancels there, and
// 113 bits keep what the double shows. A pole fails.
double psi(double x)
{
    if (x <= 0.0 && x == std::trunc(x)) return alglibCall([x] { return alglib::psi(x); });
    if (x > 0.0)
        return checked::finite(
            double(boostCall([x] { return boost::math::digamma(x, boostmath::Policy()); })));
    using Quad = boost::multiprecision::cpp_bin_float_quad;
    try {
        return checked::finite(boost::math::digamma(Quad(x), boostmath::Policy()).convert_to<double>());
    } catch (const std::domain_error&) {
        throw ArithmeticError(Kind::InvalidArgument);
    } catch (const std::overflow_error&) {
        throw ArithmeticError(Kind::Overflow);
    }
}

double dawson(double x)
{
    return alglibCall([x] { return alglib::dawsonintegral(x); });
}

double BesselJ(double x, double& n, [[maybe_unused]] int digits)
{
    n = std::nearbyint(n);
    // The accurate J of real order: its power series alone cancels from x = 10 on.
    return algLibSpecialFuncs::besselJRealOrder(n, x);
}

double zeta(double s, [[maybe_unused]] int digits)
{
    if (s == 1.0) throw ArithmeticError(Kind::DivisionByZero);
    return checked::finite(s < 0.0 ? zetaNegative(s) : zetaFromEta(s, 1.0 - s));
}

long double LaguerreGLong(long double x, double n, double l)
{
    const double last = std::nearbyint(n);
    if (last < 0.0) return 0.0L; // an empty sum
    // The three-term recurrence in n, which holds for every real l (the finite sum with
    // (n + l)! would need Gamma for a fractional l, and cancels for large x), in long double:
    // (k + 1) L_k+1 = (2k + 1 + l - x) L_k - (k + l) L_k-1.
    long double previous = 1.0L;
    long double current = 1.0L + l - x;
    if (last == 0.0) return previous;
    for (double k = 1.0; k < last; k += 1.0) {
        if (std::fmod(k, 4096.0) == 0.0) throwIfEscapePressed();
        const long double kl = k;
        const long double next = ((2.0L * kl + 1.0L + l - x) * current - (kl + l) * previous) / (kl + 1.0L);
        if (!std::isfinite(next)) throw ArithmeticError(Kind::Overflow);
        previous = current;
        current = next;
    }
    return current;
}

double LaguerreG(double x, double n, double l)
{
    return checked::finite(static_cast<double>(LaguerreGLong(x, n, l)));
}

// sin(pi * t), exactly 0 at whole t.
double sinPi(double t)
{
    return std::sin(std::numbers::pi * sinPiArgument(t));
}

} // namespace modMathSpecialFuncs
