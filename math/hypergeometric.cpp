#include "math/hypergeometric.h"

#include "math/alglibcall.h"
#include "math/mathfailure.h"
#include "math/seriesfunctions.h"
#include "platform/core/checked.h"

#include <libalglib/specialfunctions.h>

#include <boost/multiprecision/cpp_bin_float.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace algLibSpecialFuncs {

namespace {

using checked::ArithmeticError;

constexpr double kIntegerTolerance = 1e-13;
constexpr double kLossThreshold = 1e-12;
constexpr double kMachinePrecision = 5e-16;
constexpr double kDivergent = kDivergent2F1;
constexpr int kSeriesCap = 10000;
constexpr int kTermCap = 200;
// Terms of the 1F1 power series: enough for arguments up to about 2000.
constexpr int kConfluentTermCap = 5000;
constexpr double kKummerRatio = 0.001;
constexpr double kFudge = 30.0;
constexpr double kStartBound = 1e9;
constexpr double kPsiCap = 100000;
// Steps of the recurrence in a: beyond, the series and the expansion decide.
constexpr double kRecurrenceCap = 1e6;

double nearest(double v)
{
    return std::nearbyint(v);
}

double gammaOf(double x)
{
    return modMathSpecialFuncs::gamma(x, 8);
}

// 1 / Gamma(x), 0 at the poles.
double reciprocalGamma(double x)
{
    if (x <= 0.0 && x == std::floor(x)) return 0.0;
    return checked::divide(1.0, gammaOf(x));
}

double lnAbsGamma(double x)
{
    double sign = 0.0;
    return alglibCall([x, &sign] { return alglib::lngamma(x, sign); });
}

double psi(double x)
{
    return modMathSpecialFuncs::psi(x);
}

// Gamma and 1 / Gamma in long double (1 / Gamma is 0 at the poles); a pole of Gamma fails as
// the double Gamma does.
long double gammaLong(long double x)
{
    if (x <= 0.0L && x == std::floor(x)) throw ArithmeticError(ArithmeticError::Kind::DivisionByZero);
    return std::tgamma(x);
}

long double reciprocalGammaLong(long double x)
{
    if (x <= 0.0L && x == std::floor(x)) return 0.0L;
    return 1.0L / std::tgamma(x);
}

// The defining power series, summed in long double to where the terms fall below its own
// digits; loss 1 when |c| is 0 or when 10000 terms do not converge.
long double seriesLong(long double a, long double b, long double c, long double x, double& loss,
                       double* cancellation = nullptr)
{
    constexpr long double kSumPrecision = 1e-19L;
    if (std::fabs(c) < kIntegerTolerance) {
        loss = 1.0;
        return kDivergent;
    }
    int i = 0;
    long double umax = 0.0L, s = 1.0L, u = 1.0L, k = 0.0L;
    do {
        const long double m = k + 1.0L;
        const long double numerator = (k + a) * (k + b) * x;
        const long double denominator = (k + c) * m;
        if (denominator == 0.0L) checked::divide(static_cast<double>(numerator), 0.0);
        u = u * (numerator / denominator);
        if (!std::isfinite(static_cast<double>(u))) throw ArithmeticError(ArithmeticError::Kind::Overflow);
        s += u;
        umax = std::max(umax, std::fabs(u));
        k = m;
        if (++i > kSeriesCap) {
            loss = 1.0;
            return s;
        }
        if (s == 0.0L) checked::divide(static_cast<double>(u), 0.0);
    } while (std::fabs(u / s) >= kSumPrecision);
    // Each term carries a few roundings of long double per step before it, and the sum one per
    // term: a bound of i roundings of the largest term, over the sum.
    constexpr long double kLongPrecision = 1.1e-19L;
    loss = static_cast<double>(kLongPrecision * (i + 1) * umax / std::fabs(s));
    if (cancellation) *cancellation = static_cast<double>(umax / std::fabs(s));
    return s;
}

using Wide =
    boost::multiprecision::number<boost::multiprecision::cpp_bin_float<256, boost::multiprecision::digit_base_2>>;

// The power series in 256-bit floating point, where the terms cancel beyond what long double
// keeps; the inputs are exact in it. Empty when kSeriesCap terms do not converge.
std::optional<double> seriesWide(double a, double b, double c, double x)
{
    const Wide ra = a, rb = b, rc = c, rx = x, precision = Wide(1e-20);
    Wide term = 1.0, sum = 1.0;
    for (int k = 0; k < kSeriesCap; ++k) {
        term = term * (ra + k) * (rb + k) * rx / ((rc + k) * (k + 1));
        sum += term;
        if (abs(term) < precision * abs(sum)) return static_cast<double>(sum);
    }
    return std::nullopt;
}

double series2F1(double a, double b, double c, double x, double& loss)
{
    // Terms up to 100 times the sum cost the long double sum less than a unit of the double's
    // last place; beyond, the sum is taken again wider.
    constexpr double kLongCancellation = 100.0;
    double cancellation = 0.0;
    const long double s = seriesLong(a, b, c, x, loss, &cancellation);
    if (cancellation > kLongCancellation && loss < 1.0) {
        if (const std::optional<double> wide = seriesWide(a, b, c, x)) {
            loss = kMachinePrecision;
            return checked::finite(*wide);
        }
    }
    return static_cast<double>(s);
}

// 2F1 through the linear transformations of x near -1 and 1, the power series otherwise.
double transformed2F1(double a, double b, double c, double x, bool polynomial, double& loss)
{
    const double s = 1.0 - x;
    double err = 0.0;
    if (x < -0.5) {
        const long double sl = 1.0L - x, z = -x / sl;
        long double y = 0.0L;
        if (b > a) {
            checked::pow(s, -a);
            y = std::pow(sl, -static_cast<long double>(a)) * seriesLong(a, c - static_cast<long double>(b), c, z, err);
        } else {
            checked::pow(s, -b);
            y = std::pow(sl, -static_cast<long double>(b)) * seriesLong(c - static_cast<long double>(a), b, c, z, err);
        }
        loss = err;
        return checked::finite(static_cast<double>(y));
    }
    double d = c - a - b;
    const double id = nearest(d);
    if (x > 0.9 && !polynomial) {
        if (std::fabs(d - id) > kIntegerTolerance) {
            double y = series2F1(a, b, c, x, err);
            if (err < kLossThreshold) {
                loss = err;
                return y;
            }
            // In long double: c - a - b and the Gammas of it would each carry a rounding that
            // Gamma and s^d multiply.
            double err1 = 0.0;
            const long double dl = static_cast<long double>(c) - a - b;
            const long double ca = static_cast<long double>(c) - a, cb = static_cast<long double>(c) - b;
            const long double q = seriesLong(a, b, 1.0L - dl, s, err) * gammaLong(dl) *
                                  reciprocalGammaLong(ca) * reciprocalGammaLong(cb);
            checked::pow(s, d);
            const long double r = std::pow(static_cast<long double>(s), dl) *
                                  seriesLong(ca, cb, dl + 1.0L, s, err1) * gammaLong(-dl) *
                                  reciprocalGammaLong(a) * reciprocalGammaLong(b);
            const long double sum = q + r;
            y = checked::finite(static_cast<double>(sum));
            // The estimate grows with the cancellation between the two parts.
            const double larger = static_cast<double>(std::max(std::fabs(q), std::fabs(r)));
            err = y == 0.0 ? 1.0 : err + err1 + kMachinePrecision * larger / std::fabs(y);
            loss = err;
            return checked::finite(static_cast<double>(sum * gammaLong(c)));
        }
        // c - a - b is an integer (or within the tolerance of one, whose difference the psi
        // expansion drops): the series where it converges, else the expansion in psi functions.
        const double direct = series2F1(a, b, c, x, err);
        if (err < kLossThreshold) {
            loss = err;
            return direct;
        }
        double e = 0, d1 = 0, d2 = 0, aid = 0;
        if (id >= 0) {
            e = d;
            d1 = d;
            aid = id;
        } else {
            e = -d;
            d2 = d;
            aid = -id;
        }
        const double lg = checked::log(s);
        double y =
            (psi(1.0) + psi(1.0 + e) - psi(a + d1) - psi(b + d1) - lg) * reciprocalGamma(e + 1.0);
        double p = (a + d1) * (b + d1) * s * reciprocalGamma(e + 2.0);
        double t = 1.0;
        double q = 0.0;
        do {
            const double r =
                psi(1.0 + t) + psi(1.0 + t + e) - psi(a + t + d1) - psi(b + t + d1) - lg;
            q = p * r;
            y = checked::finite(y + q);
            p = p * s * (a + t + d1) / (t + 1.0);
            p = p * (b + t + d1) / (t + 1.0 + e);
            t += 1.0;
            if (t > kPsiCap) throw MathFailure(MathText::SeriesDiverges);
        } while (std::fabs(checked::divide(q, y)) >= kIntegerTolerance);
        if (id == 0.0) {
            loss = 0.0;
            return checked::finite(y * gammaOf(c) * reciprocalGamma(a) * reciprocalGamma(b));
        }
        double y1 = 1.0;
        if (aid != 1.0) {
            t = 0.0;
            p = 1.0;
            for (double i = 1.0; i <= aid - 1.0; i += 1.0) {
                const double r = 1.0 - e + t;
                p = checked::divide(p * s * (a + t + d2) * (b + t + d2), r);
                t += 1.0;
                p /= t;
                y1 += p;
            }
        }
        const double g = gammaOf(c);
        y1 = y1 * gammaOf(e) * g * reciprocalGamma(a + d1) * reciprocalGamma(b + d1);
        y = y * g * reciprocalGamma(a + d2) * reciprocalGamma(b + d2);
        if (std::fmod(aid, 2.0) != 0.0) y = -y;
        const double powered = checked::pow(s, id);
        if (id > 0)
            y *= powered;
        else
            y1 *= powered;
        loss = 0.0;
        return checked::finite(y + y1);
    }
    const double y = series2F1(a, b, c, x, err);
    loss = err;
    return y;
}

// The n + 1 terms of 2F1(a, b; c; x) for a = -n (or within the integer tolerance of it), summed
// in Real; the inputs are exact in it. cancellation: the sum of the terms' moduli over the
// modulus of the sum (infinite when the sum is 0, or when a term leaves Real's range).
template <class Real>
Real finiteSum(double a, double b, double c, double x, double n, double& cancellation)
{
    using std::abs;
    Real term = 1.0, sum = 1.0, moduli = 1.0;
    const Real ra = a, rb = b, rc = c, rx = x;
    for (double k = 0.0; k < n; k += 1.0) {
        term = term * (ra + k) * (rb + k) * rx / ((rc + k) * (k + 1.0));
        sum += term;
        moduli += abs(term);
        if (!(abs(term) <= std::numeric_limits<Real>::max())) {
            cancellation = std::numeric_limits<double>::infinity();
            return sum;
        }
    }
    cancellation = sum == 0 ? std::numeric_limits<double>::infinity()
                            : static_cast<double>(moduli / abs(sum));
    return sum;
}

// A polynomial 2F1 (a the whole number -n <= 0): its finite sum, in doubles where the terms
// keep the digits, else in 256-bit floating point, so that no cancellation between the terms
// costs digits. loss: the estimated relative error.
double polynomial2F1(double a, double b, double c, double x, double& loss)
{
    constexpr double kWideTermCap = 1e5;
    const double n = -nearest(a);
    double cancellation = 0.0;
    // Every term adds a few roundings of the precision to the error of the sum.
    const auto error = [n, &cancellation](double epsilon) {
        return 8.0 * (n + 1.0) * epsilon * cancellation;
    };
    const double quick = finiteSum<double>(a, b, c, x, n, cancellation);
    loss = error(std::numeric_limits<double>::epsilon());
    if (loss < kMachinePrecision * 10.0) return checked::finite(quick);
    if (n > kWideTermCap) return std::isfinite(quick) ? quick : 0.0; // loss tells
    const Wide wide = finiteSum<Wide>(a, b, c, x, n, cancellation);
    loss = error(static_cast<double>(std::numeric_limits<Wide>::epsilon()));
    return checked::finite(static_cast<double>(wide));
}

// Kummer's power series; err 1 when the terms do not settle. Terms beyond 1E+300 are carried
// as multiples of 2^600, so that a sum beyond the double range is known as such: infinite.
double series1F1(double a, double b, double x, double& err)
{
    // Summed in long double to where the terms fall below its own digits: terms that grow
    // before they fall cost a double sum its last digits.
    constexpr int kScaleStep = 600;
    constexpr long double kSumPrecision = 1e-19L;
    const long double rescale = std::ldexp(1.0L, -kScaleStep);
    long double an = a, bn = b, a0 = 1.0L, sum = 1.0L, n = 1.0L, maxt = 0.0L, t = 0.0L;
    int scale = 0;
    do {
        if (an == 0.0L) break; // a polynomial
        if (n > kConfluentTermCap) {
            err = 1.0;
            return static_cast<double>(std::ldexp(sum, scale));
        }
        if (bn * n == 0.0L) checked::divide(static_cast<double>(an), 0.0);
        const long double u = x * (an / (bn * n));
        if (std::fabs(u) > 1.0L && maxt > kDivergent / std::fabs(u)) {
            a0 *= rescale;
            sum *= rescale;
            maxt *= rescale;
            scale += kScaleStep;
        }
        a0 *= u;
        sum += a0;
        t = std::fabs(a0);
        maxt = std::max(maxt, t);
        an += 1.0L;
        bn += 1.0L;
        n += 1.0L;
        // From here on every term is positive: the sum only grows.
        if (scale > 0 && an > 0.0L && bn > 0.0L && x > 0.0 && sum > 0.0L &&
            std::ldexp(sum, scale) > std::numeric_limits<double>::max())
            throw ArithmeticError(ArithmeticError::Kind::Overflow);
    } while (t > kSumPrecision * std::fabs(sum) && t > kSumPrecision * kMachinePrecision);
    // The error of the long double sum: a rounding of its digits per term and of the largest
    // term over the sum.
    constexpr double kLongPrecision = 1.1e-19;
    if (sum != 0.0L) maxt /= std::fabs(sum);
    err = std::fabs(kLongPrecision * (static_cast<double>(n) + static_cast<double>(maxt)));
    return static_cast<double>(std::ldexp(sum, scale));
}

// M(c - steps) from M(c + 1) = upper and M(c) = current by the recurrence in a,
// (b - a) M(a - 1) = a M(a + 1) - (2a - b + x) M(a), in extended precision.
long double recurDown(long double c, double b, double x, double steps, long double upper,
                      long double current)
{
    for (double i = 0.0; i < steps; i += 1.0) {
        const long double lower = (c * upper - (2.0L * c - b + x) * current) / (b - c);
        upper = current;
        current = lower;
        c -= 1.0L;
    }
    return current;
}

// 1F1(a; b; x) for a <= -1, b > 0 and x > 0, where the power series cancels: the recurrence
// in a down from c = a + floor(-a) in (-1, 0] and c + 1, whose series do not cancel. Where
// the recurrence is unstable (x far beyond the turning point 4 (b/2 - a)), err shows it: it
// estimates the loss from how much the result moves when either start value moves.
double recurrence1F1(double a, double b, double x, double& err)
{
    err = std::numeric_limits<double>::infinity();
    const double steps = std::floor(-a);
    const double c = a + steps;
    if (steps > kRecurrenceCap) return 0.0;
    double seriesErr = 0.0;
    const long double upper = series1F1(c + 1.0, b, x, seriesErr);
    const long double current = c == 0.0 ? 1.0L : series1F1(c, b, x, seriesErr);
    const long double value = recurDown(c, b, x, steps, upper, current);
    if (!std::isfinite(double(value)) || value == 0.0L) return 0.0;
    constexpr long double kNudge = 0x1p-20L;
    const long double movedUpper = recurDown(c, b, x, steps, upper * (1.0L + kNudge), current);
    const long double movedCurrent = recurDown(c, b, x, steps, upper, current * (1.0L + kNudge));
    const long double gain = (std::fabs(movedUpper - value) + std::fabs(movedCurrent - value)) /
                             (std::fabs(value) * kNudge);
    err = std::numeric_limits<double>::epsilon() * double(1.0L + gain);
    return double(value);
}

// The asymptotic series 2F0 with a converging factor (kind 1 or 2).
double series2F0(double a, double b, double x, int kind, double& err)
{
    double an = a, bn = b, a0 = 1.0, alast = 1.0, sum = 0.0, n = 1.0, tlast = kStartBound;
    double maxt = 0.0, t = 0.0;
    bool converged = true;
    do {
        if (an == 0.0 || bn == 0.0) break;
        const double u = an * (bn * x / n);
        if (std::fabs(u) > 1.0 && maxt > kDivergent / std::fabs(u)) {
            err = kDivergent;
            return sum;
        }
        a0 *= u;
        t = std::fabs(a0);
        if (t > tlast) {
            converged = false;
            break;
        }
        tlast = t;
        sum += alast;
        alast = a0;
        if (n > kTermCap) {
            converged = false;
            break;
        }
        an += 1.0;
        bn += 1.0;
        n += 1.0;
        maxt = std::max(maxt, t);
    } while (t > kMachinePrecision);
    if (converged) {
        err = std::fabs(kMachinePrecision * (n + maxt));
        return sum + a0;
    }
    n -= 1.0;
    x = 1.0 / x;
    if (kind == 1)
        alast *= 0.5 + (0.125 + 0.25 * b - 0.5 * a + 0.25 * x - 0.25 * n) / x;
    else
        alast *= 2.0 / 3.0 - b + 2.0 * a + x - n;
    err = kMachinePrecision * (n + maxt) + std::fabs(a0);
    return sum + alast;
}

// The asymptotic expansion for large |x|. Only one of its two parts is kept (the one that
// dominates for the sign of x); the other part counts into the error estimate.
double asymptotic1F1(double a, double b, double x, double& err)
{
    if (x == 0.0) {
        err = 1.0;
        return kDivergent;
    }
    const double lnx = std::log(std::fabs(x));
    double t = x + lnx * (a - b);
    double u = -lnx * a;
    if (b > 0.0) {
        const double g = lnAbsGamma(b);
        t += g;
        u += g;
    }
    double err1 = 0.0, err2 = 0.0;
    double h1 = series2F0(a, a - b + 1.0, -1.0 / x, 1, err1);
    double f = checked::exp(u) * reciprocalGamma(b - a);
    h1 *= f;
    err1 *= f;
    double h2 = series2F0(b - a, 1.0 - a, 1.0 / x, 2, err2);
    f = a < 0.0 ? checked::exp(t) * reciprocalGamma(a) : checked::exp(t - lnAbsGamma(a));
    h2 *= f;
    err2 *= f;
    double sum = x < 0.0 ? h1 : h2;
    double ac = std::fabs(err1) + std::fabs(err2) + std::fabs(x < 0.0 ? h2 : h1);
    if (b < 0.0) {
        const double g = gammaOf(b);
        sum *= g;
        ac *= std::fabs(g);
    }
    sum = checked::finite(sum);
    // A sum of parts whose factors underflowed says nothing about the function.
    if (sum == 0.0) {
        err = std::numeric_limits<double>::infinity();
        return sum;
    }
    ac /= std::fabs(sum);
    err = kFudge * ac;
    return sum;
}

double confluent(double a, double b, double x, bool mayTransform)
{
    const double t = b - a;
    if (mayTransform && kKummerRatio * std::fabs(a) > std::fabs(t))
        return checked::finite(checked::exp(x) * confluent(t, b, -x, false));
    double pe = 0.0;
    const double ps = checked::finite(series1F1(a, b, x, pe));
    if (pe < kMachinePrecision) return ps;
    if (pe >= kLossThreshold && a < 0.0 && b > 0.0) {
        // Kummer's transformation gives a series of positive terms; the recurrence in a
        // keeps the digits where x > 0.
        if (x < 0.0) return checked::finite(checked::exp(x) * confluent(b - a, b, -x, false));
        double re = 0.0;
        const double r = a <= -1.0 ? recurrence1F1(a, b, x, re) : 0.0;
        if (re < kLossThreshold) return r;
    }
    double ae = std::numeric_limits<double>::infinity();
    double as = 0.0;
    std::optional<ArithmeticError> fault;
    try {
        as = asymptotic1F1(a, b, x, ae);
    } catch (const ArithmeticError& e) {
        fault = e; // the series alone decides
        ae = std::numeric_limits<double>::infinity();
    }
    const double err = std::min(ae, pe);
    if (!(err <= kConfluentLossLimit)) {
        if (fault) throw *fault; // a value beyond the range, as a rule
        throw MathFailure(MathText::SeriesDiverges);
    }
    return ae < pe ? as : ps;
}

} // namespace

double hypergeometric2F1(double a, double b, double c, double x, bool& loss)
{
    const double s = 1.0 - x;
    double err = 0.0;
    loss = false;
    const double ax = std::fabs(x);
    const double ia = nearest(a), ib = nearest(b);
    const bool aNeg = a <= 0.0 && std::fabs(a - ia) < kIntegerTolerance;
    const bool bNeg = b <= 0.0 && std::fabs(b - ib) < kIntegerTolerance;
    const bool polynomial = aNeg || bNeg;
    if (ax < 1.0) {
        if (std::fabs(b - c) < kIntegerTolerance) return checked::pow(s, -a);
        if (std::fabs(a - c) < kIntegerTolerance) return checked::pow(s, -b);
    }
    double y = 0.0;
    if (c <= 0.0 && std::fabs(c - nearest(c)) < kIntegerTolerance) {
        const double ic = nearest(c);
        if (!((aNeg && ia > ic) || (bNeg && ib > ic))) {
            loss = true;
            return kDivergent;
        }
    }
    if (polynomial) {
        // The numerator that ends the series first.
        const bool byA = aNeg && (!bNeg || ia >= ib);
        y = byA ? polynomial2F1(a, b, c, x, err) : polynomial2F1(b, a, c, x, err);
        loss = err >= kLossThreshold;
        return y;
    }
    if (ax > 1.0) return kDivergent;
    const double p = c - a, r = c - b, d = c - a - b;
    const bool caNeg = std::fabs(p - nearest(p)) < kIntegerTolerance && nearest(p) <= 0.0;
    const bool cbNeg = std::fabs(r - nearest(r)) < kIntegerTolerance && nearest(r) <= 0.0;
    const double id = nearest(d);
    // x = 1 itself (a double next to it has a value of its own, which the series or the
    // transformation gives), or x next to -1.
    if (x == 1.0 || (x < 0.0 && std::fabs(ax - 1.0) < kIntegerTolerance)) {
        if (x > 0.0) {
            if (caNeg || cbNeg) {
                if (d < 0.0) return kDivergent;
                y = checked::pow(s, d) * series2F1(c - a, c - b, c, x, err);
                loss = err >= kLossThreshold;
                return checked::finite(y);
            }
            if (d <= 0.0) return kDivergent;
            return checked::finite(gammaOf(c) * gammaOf(d) * reciprocalGamma(p) *
                                   reciprocalGamma(r));
        }
        if (d <= -1.0) return kDivergent;
    }
    if (d < 0.0) {
        y = transformed2F1(a, b, c, x, polynomial, err);
        if (err < kLossThreshold) return y;
        // The recurrence on c from two values whose c - a - b lies between 1.5 and 2.5.
        const double aid = 2.0 - id;
        double e = c + aid;
        bool f1 = false, f2 = false;
        double d2 = hypergeometric2F1(a, b, e, x, f2);
        double d1 = hypergeometric2F1(a, b, e + 1.0, x, f1);
        const double q = a + b + 1.0;
        for (double i = 0.0; i < aid; i += 1.0) {
            const double rr = e - 1.0;
            y = checked::divide(e * (rr - (2.0 * e - q) * x) * d2 + (e - a) * (e - b) * x * d1,
                                e * rr * s);
            e = rr;
            d1 = d2;
            d2 = y;
        }
        loss = f1 || f2;
        return y;
    }
    if (caNeg || cbNeg)
        y = checked::finite(checked::pow(s, d) * series2F1(c - a, c - b, c, x, err));
    else
        y = transformed2F1(a, b, c, x, polynomial, err);
    loss = err >= kLossThreshold;
    return y;
}

double hypergeometric1F1(double a, double b, double x)
{
    // b = 0, -1, -2, ... is a pole of the series unless a whole a from b to 0 ends it first.
    const auto nonPositiveWhole = [](double v) { return v <= 0.0 && v == std::floor(v); };
    if (nonPositiveWhole(b) && !(nonPositiveWhole(a) && a >= b))
        throw ArithmeticError(ArithmeticError::Kind::DivisionByZero);
    return confluent(a, b, x, true);
}

} // namespace algLibSpecialFuncs
