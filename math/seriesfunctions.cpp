#include "math/seriesfunctions.h"

#include "math/alglibcall.h"
#include "math/besselrealorder.h"
#include "math/factorials.h"
#include "math/mathfailure.h"
#include "platform/core/checked.h"

#include <libalglib/specialfunctions.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace modMathSpecialFuncs {

namespace {

using checked::ArithmeticError;
using Kind = ArithmeticError::Kind;

constexpr double kTermIndexCap = 1e6;
// Where the library's beta takes the difference of ln Gamma values, and from where both
// arguments take Stirling's series.
constexpr double kBetaStirlingFrom = 171.0;
constexpr double kBetaStirlingBoth = 10.0;
constexpr double kHalfLnTwoPi = 0.91893853320467274178;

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

// sin(pi * t) in long double, exactly 0 at whole t.
long double sinPiLong(double t)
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
    return std::sin(std::numbers::pi_v<long double> * r);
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
    const double g = alglibCall([x] { return alglib::gammafunction(x); });
    return g == 0.0 ? 0.0 : g; // an underflow gives 0, not -0
}

double beta(double a, double b)
{
    using modMathStatistics::stirlingCorrection;
    const double small = std::min(a, b), large = std::max(a, b);
    // Beyond a + b = 171 the library subtracts ln Gamma values of size (a + b) ln(a + b) and
    // loses digits with their size; the differences of Stirling's series keep them.
    if (!(small > 0.0 && small + large > kBetaStirlingFrom))
        return alglibCall([a, b] { return alglib::beta(a, b); });
    const double lnSum = std::log(large) + std::log1p(small / large);
    const double sum = small + large;
    if (small >= kBetaStirlingBoth) {
        const double lnBeta = kHalfLnTwoPi - 0.5 * lnSum - (small - 0.5) * std::log1p(large / small) -
                              (large - 0.5) * std::log1p(small / large) + stirlingCorrection(small) +
                              stirlingCorrection(large) - stirlingCorrection(sum);
        return std::exp(lnBeta);
    }
    // Gamma(small) Gamma(large) / Gamma(small + large) with the quotient of the large ones as
    // e^(-(large - 1/2) ln(1 + small/large) - small ln(sum) + small + the corrections).
    const double lnQuotient = -(large - 0.5) * std::log1p(small / large) - small * lnSum + small +
                              stirlingCorrection(large) - stirlingCorrection(sum);
    return checked::finite(gamma(small, 8) * std::exp(lnQuotient));
}

double psi(double x)
{
    return alglibCall([x] { return alglib::psi(x); });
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
    double r = std::fmod(t, 2.0); // exact, in (-2, 2)
    if (r > 1.0)
        r -= 2.0;
    else if (r < -1.0)
        r += 2.0;
    if (r > 0.5)
        r = 1.0 - r;
    else if (r < -0.5)
        r = -1.0 - r;
    return std::sin(std::numbers::pi * r);
}

} // namespace modMathSpecialFuncs
