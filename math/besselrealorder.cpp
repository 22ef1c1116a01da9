#include "math/besselrealorder.h"

#include "math/airy.h"
#include "math/alglibcall.h"
#include "math/hypergeometric.h"
#include "math/mathfailure.h"
#include "math/seriesfunctions.h"
#include "platform/core/checked.h"

#include <libalglib/specialfunctions.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace algLibSpecialFuncs {

namespace {

using checked::ArithmeticError;

constexpr double kPi = std::numbers::pi;
constexpr double kSmall = 5e-16;
constexpr double kGammaLimit = 170.624376956303;
constexpr double kLargeArgument = 300.0;
constexpr double kTermCap = 100000;
// Beyond this the exponential of a logarithm is below the least subnormal.
constexpr double kBelowRange = 746.0;
// From this order on J takes the uniform expansion: below it Temme's method, whose
// recurrence's range and whose continued fraction's length (up to x steps) it bounds.
constexpr double kUniformOrder = 1000.0;
// Up to this x, K in long double stays inside its range.
constexpr double kWronskianLimit = 1e4;

constexpr double kLambda[] = {1.0,
                              0.104166666666667,
                              0.0835503472222222,
                              0.128226574556327,
                              0.29184902646414,
                              0.881627267443758,
                              3.32140828186277,
                              14.9957629868626};
constexpr double kMu[] = {1.0,
                          -0.145833333333333,
                          -0.0987413194444444,
                          -0.143312053915895,
                          -0.317227202678414,
                          -0.94242914795712,
                          -3.51120304082635};
constexpr double kP1[] = {-0.208333333333333, 0.125};
constexpr double kP2[] = {0.334201388888889, -0.401041666666667, 0.0703125};
constexpr double kP3[] = {-1.02581259645062, 1.84646267361111, -0.8912109375, 0.0732421875};
constexpr double kP4[] = {4.66958442342625, -11.207002616223, 8.78912353515625, -2.3640869140625,
                          0.112152099609375};
constexpr double kP5[] = {-28.2120725582002, 84.6362176746007,  -91.81824154324,
                          42.5349987453885,  -7.36879435947963, 0.227108001708984};
constexpr double kP6[] = {212.570130039217, -765.252468141182, 1059.990452528,   -699.579627376133,
                          218.190511744212, -26.4914304869516, 0.572501420974731};
constexpr double kP7[] = {-1919.45766231841, 8061.72218173731, -13586.5500064341, 11655.3933368645,
                          -5305.6469786134,  1200.90291321635, -108.090919788395, 1.72772750258446};

template <size_t N> double horner(double w, const double (&c)[N])
{
    double r = 0.0;
    for (double coefficient : c)
        r = r * w + coefficient;
    return r;
}

// ln(x / 2) without the rounding of x / 2, which costs a subnormal x its last bits.
double logHalf(double x)
{
    return std::log(x) - std::numbers::ln2;
}

// (x / 2)^p; a subnormal x is scaled first, as x / 2 would round away its last bit.
double halfPower(double x, double p)
{
    if (x >= 4.0 * std::numeric_limits<double>::min()) return std::pow(x / 2.0, p);
    return std::pow(std::ldexp(x, 63), p) * std::pow(2.0, -64.0 * p);
}

// Gamma(1 + v) to about a unit of the double's last place, without the rounding of 1 + v
// (the long double Gamma is several times slower).
long double gammaOfOnePlus(double v)
{
    const double onePlus = 1.0 + v;
    if (onePlus - 1.0 == v) return std::tgamma(onePlus);
    return static_cast<long double>(v) * std::tgamma(v);
}

// e^(mu ln(2/x)) = (x/2)^-mu with cosh and sinh of its exponent. At a tiny x the exponent
// carries the rounding of ln x times mu, while the power itself is rounded once.
struct TemmePower {
    double power, cosh, sinh;
};

TemmePower temmePower(double mu, double x)
{
    const double e = -mu * logHalf(x);
    if (std::fabs(e) <= 1.0) return {std::exp(e), std::cosh(e), std::sinh(e)};
    const double power = halfPower(x, -mu);
    return {power, (power + 1.0 / power) / 2.0, (power - 1.0 / power) / 2.0};
}

bool isWhole(double v)
{
    return std::floor(v) == v;
}

void airy(double x, double& ai, double& aip)
{
    const AiryValues v = airyFunctions(x);
    ai = v.ai;
    aip = v.aip;
}

double j0(double x)
{
    return alglibCall([x] { return alglib::besselj0(x); });
}

double j1(double x)
{
    return alglibCall([x] { return alglib::besselj1(x); });
}

// The power series of J, or with modified = true of I, x > 0.
double series(double n, double x, bool modified = false)
{
    const double z = (modified ? x : -x) * x / 4.0;
    double u = 1.0, y = 1.0, k = 1.0, t = 1.0;
    do {
        u *= checked::divide(z, (k + n) * k);
        y += u;
        k += 1.0;
        if (y != 0.0) t = std::fabs(u / y);
        if (k > kTermCap) throw MathFailure(MathText::SeriesDiverges);
    } while (t > kSmall);
    // (x/2)^n / Gamma(n + 1): the double power (rounded once) over Gamma of the exact n + 1 where
    // both lie in the range (Gamma(n + 1) of a rounded n + 1 would carry psi(n + 1) times its
    // rounding); else in long double, whose range holds every power of a double x with
    // |n| < 170.
    if (std::fabs(n) < kGammaLimit && !(n < 0.0 && isWhole(n))) {
        const long double gamma = gammaOfOnePlus(n);
        const double power = std::pow(x / 2.0, n);
        if (x >= 4.0 * std::numeric_limits<double>::min() && std::isnormal(power) && std::isfinite(gamma) &&
            gamma != 0.0L)
            return checked::finite(static_cast<double>(y * static_cast<long double>(power) / gamma));
        const long double v = y * std::pow(static_cast<long double>(x) / 2.0L, static_cast<long double>(n)) /
                              std::tgamma(static_cast<long double>(n) + 1.0L);
        return checked::finite(static_cast<double>(v));
    }
    double sign = 0.0;
    double t2 =
        n * logHalf(x) - alglibCall([n, &sign] { return alglib::lngamma(n + 1.0, sign); });
    if (y < 0.0) {
        sign = -sign;
        y = -y;
    }
    t2 += std::log(y);
    if (t2 < -kBelowRange) return 0.0;
    return sign * checked::exp(t2); // a value beyond the range overflows
}

// The sums P and Q of the Hankel expansion for large x, in long double: near a zero of J or Y
// the two products cancel, and each sum's rounding comes back multiplied.
void hankelSums(double n, double x, long double& pp, long double& qq)
{
    constexpr long double eps = 1e-19L;
    const long double m = 4.0L * n * n;
    const long double z = 8.0L * x;
    long double k = 1.0L, j = 1.0L, p = 1.0L, u = (m - 1.0L) / z, q = u, sign = 1.0L, conv = 1.0L;
    long double t = 1.0L;
    pp = 1e38L;
    qq = 1e38L;
    bool flag = false;
    do {
        k += 2.0L;
        j += 1.0L;
        sign = -sign;
        u *= (m - k * k) / (z * j);
        p += sign * u;
        k += 2.0L;
        j += 1.0L;
        u *= (m - k * k) / (z * j);
        q += sign * u;
        t = std::fabs(u / p);
        if (t < conv) {
            conv = t;
            qq = q;
            pp = p;
            flag = true;
        }
        if (flag && t > conv) break; // the terms grow again
        if (k > kTermCap) throw MathFailure(MathText::SeriesDiverges);
    } while (t > eps);
}

// cos and sin of the phase x - (n/2 + 1/4) pi in long double, from those of x and of the shift:
// the shift n/2 + 1/4 is reduced exactly, and x - shift pi rounded would cost the phase
// half a unit of x, which near a zero is the value's leading digits.
void hankelPhase(double n, double x, long double& c, long double& s)
{
    constexpr long double pi = std::numbers::pi_v<long double>;
    const long double shift = std::fmod(0.5L * n, 2.0L) + 0.25L; // in units of pi, exact
    long double cx = 0.0L, sx = 0.0L, cs = 0.0L, ss = 0.0L;
    sincosl(static_cast<long double>(x), &sx, &cx);
    sincosl(pi * shift, &ss, &cs);
    c = cx * cs + sx * ss;
    s = sx * cs - cx * ss;
}

// J_n(x) and Y_n(x) by the Hankel expansion for large x.
void hankelPair(double n, double x, long double& j, long double& y)
{
    long double pp = 0.0L, qq = 0.0L, c = 0.0L, s = 0.0L;
    hankelSums(n, x, pp, qq);
    hankelPhase(n, x, c, s);
    const long double amplitude = std::sqrt(2.0L / (x * std::numbers::pi_v<long double>));
    j = amplitude * (pp * c - qq * s);
    y = amplitude * (pp * s + qq * c);
}

// The Hankel expansion of J for large x.
double hankel(double n, double x)
{
    long double j = 0.0L, y = 0.0L;
    hankelPair(n, x, j, y);
    return static_cast<double>(j);
}

// J_v(x) and Y_v(x) for a large x and |v| <= x: the Hankel expansion at the orders f and f + 1
// (v >= 0) or f and f - 1 (v < 0), f = v - floor(v) in [0, 1), whose terms fall from the first
// on, then the recurrence to v in long double (upward for a positive order, downward for a
// negative one: both stable while |v| <= x; the continued fractions keep fewer digits there,
// the expansion at a large order cancels, and a reflection cancels near the zeros).
struct HankelValues {
    long double j, y;
};

HankelValues hankelRecurrence(double v, double x)
{
    const double f = v - std::floor(v);
    const double step = v < 0.0 ? -1.0 : 1.0;
    const double n = std::fabs(v - f); // whole
    long double j0 = 0.0L, y0 = 0.0L, j1 = 0.0L, y1 = 0.0L;
    hankelPair(f, x, j0, y0);
    if (n == 0.0) return {j0, y0};
    hankelPair(f + step, x, j1, y1);
    // Z_o+s = 2 o / x Z_o - Z_o-s for the order o reached, s the step.
    long double order = f + step;
    for (double k = 1.0; k < n; k += 1.0) {
        const long double factor = 2.0L * order / x;
        const long double jn = factor * j1 - j0, yn = factor * y1 - y0;
        j0 = j1;
        y0 = y1;
        j1 = jn;
        y1 = yn;
        order += step;
    }
    return {j1, y1};
}

// The expansion near x = n through Airy functions.
double transition(double n, double x)
{
    const double cbn = std::cbrt(n);
    const double z = (x - n) / cbn;
    const double c2 = std::cbrt(2.0);
    double ai = 0.0, aip = 0.0;
    airy(-c2 * z, ai, aip);
    const double zz = z * z, z3 = zz * z;
    const double F[] = {1.0, -z / 5.0, (-0.09 * z3 + 0.0857142857142857) * zz,
                        (0.136714285714286 * z3 - 0.0549206349206349) * z3 - 0.00444444444444444,
                        (((0.00135 * z3 - 0.160360544217687) * z3 + 0.0425901875901876) * z3 +
                         0.00273304473304473) *
                            z};
    const double G[] = {0.3 * zz, -0.242857142857143 * z3 + 0.0142857142857143,
                        ((-0.009 * z3 + 0.193968253968254) * z3 - 0.0117460317460317) * z,
                        ((0.0196071428571429 * z3 - 0.159836940836941) * z3 + 0.00638383838383838) *
                            zz};
    double pp = 0.0, qq = 0.0, nk = 1.0;
    const double cbn2 = std::cbrt(n * n);
    for (int k = 0; k <= 4; ++k) {
        pp += F[k] * nk;
        if (k != 4) qq += G[k] * nk;
        nk /= cbn2;
    }
    return c2 * ai * pp / cbn + std::cbrt(4.0) * aip * qq / n;
}

// The uniform asymptotic (Debye) expansion for large orders.
double uniform(double n, double x)
{
    const double cbn = std::cbrt(n);
    double z = (x - n) / cbn;
    if (std::fabs(z) <= 0.7) return transition(n, x);
    z = x / n;
    const double zz = 1.0 - z * z;
    double sz = 0.0, t = 0.0, zeta = 0.0, nflg = 1.0;
    if (zz > 0.0) {
        sz = std::sqrt(zz);
        t = 1.5 * (std::log((1.0 + sz) / z) - sz);
        zeta = std::cbrt(t * t);
    } else {
        sz = std::sqrt(-zz);
        t = 1.5 * (sz - std::acos(1.0 / z));
        zeta = -std::cbrt(t * t);
        nflg = -1.0;
    }
    const double z32i = std::fabs(1.0 / t);
    const double sqz = std::cbrt(t);
    const double cbn2 = std::cbrt(n * n);
    double ai = 0.0, aip = 0.0;
    airy(cbn2 * zeta, ai, aip);
    const double w = 1.0 / zz;
    const double u[8] = {1.0,
                         horner(w, kP1) / sz,
                         horner(w, kP2) / zz,
                         horner(w, kP3) / (sz * zz),
                         horner(w, kP4) / (zz * zz),
                         horner(w, kP5) / (sz * zz * zz),
                         horner(w, kP6) / (zz * zz * zz),
                         horner(w, kP7) / (sz * zz * zz * zz)};
    double pp = 0.0, qq = 0.0, np = 1.0, akl = 1e300, bkl = 1e300;
    bool doA = true, doB = true;
    for (int k = 0; k <= 3; ++k) {
        const int tk = 2 * k, tkp1 = tk + 1;
        double zp = 1.0, ak = 0.0, bk = 0.0;
        for (int s = 0; s <= tk; ++s) {
            if (doA) {
                const double sign = (s % 4) > 1 ? nflg : 1.0;
                ak += sign * kMu[s] * zp * u[tk - s];
            }
            if (doB) {
                const int m = tkp1 - s;
                const double sign = ((m + 1) % 4) > 1 ? nflg : 1.0;
                bk += sign * kLambda[s] * zp * u[m];
            }
            zp *= z32i;
        }
        if (doA) {
            ak *= np;
            if (std::fabs(ak) < akl) {
                akl = std::fabs(ak);
                pp += ak;
            } else {
                doA = false;
            }
        }
        if (doB) {
            bk += kLambda[tkp1] * zp * u[0];
            bk = -(np * bk) / sqz;
            if (std::fabs(bk) < bkl) {
                bkl = std::fabs(bk);
                qq += bk;
            } else {
                doB = false;
            }
        }
        if (np < kSmall) break;
        np /= n * n;
    }
    const double norm = std::sqrt(std::sqrt(4.0 * zeta / zz));
    return norm * (ai * pp / cbn + aip * qq / (cbn2 * n));
}

// (x/2)^v / Gamma(v + 1), the value of J_v and I_v for a vanishing x.
double leadingTerm(double v, double x)
{
    // The power and Gamma in long double, whose range holds the power and whose digits absorb
    // the rounding of both; the logarithms below carry the rounding of ln x times v.
    if (std::fabs(v) < kGammaLimit && !isWhole(v + 1.0) && v + 1.0 > -kGammaLimit) {
        const long double r = std::pow(static_cast<long double>(x) / 2.0L, static_cast<long double>(v)) /
                              std::tgamma(static_cast<long double>(v) + 1.0L);
        if (std::isfinite(static_cast<double>(r))) return static_cast<double>(r);
    }
    double sign = 0.0;
    const double lg = alglibCall([v, &sign] { return alglib::lngamma(v + 1.0, sign); });
    const double e = v * logHalf(x) - lg;
    if (e < -745.0) return 0.0;
    return sign * checked::exp(e);
}

using modMathSpecialFuncs::sinPi;

// cos(pi v), reduced exactly: sinPi(v + 0.5) would carry the rounding of v + 0.5.
double cosPi(double v)
{
    double r = std::fabs(std::fmod(v, 2.0)); // exact, in [0, 2)
    if (r > 1.0) r = 2.0 - r;                // cos(pi r) is even and 2-periodic
    const double sign = r > 0.5 ? -1.0 : 1.0;
    if (r > 0.5) r = 1.0 - r; // exact for r in [1/2, 1]
    if (r == 0.5) return 0.0;
    return sign * (r <= 0.25 ? std::cos(kPi * r) : std::sin(kPi * (0.5 - r)));
}

// cos(pi v) in long double, reduced exactly (the reflections combine J and Y of a similar
// size, and the double ones carry their rounding in full); sin(pi v) is sinPiLong.
using modMathSpecialFuncs::sinPiLong;

long double cosPiLong(double v)
{
    double r = std::fabs(std::fmod(v, 2.0));
    if (r > 1.0) r = 2.0 - r;
    const long double sign = r > 0.5 ? -1.0L : 1.0L;
    if (r > 0.5) r = 1.0 - r;
    if (r == 0.5) return 0.0L;
    constexpr long double pi = std::numbers::pi_v<long double>;
    return sign * (r <= 0.25 ? std::cos(pi * r) : std::sin(pi * (0.5 - r)));
}

// I_v(x) for large x by its asymptotic expansion e^x / sqrt(2 pi x) sum (-1)^k a_k(v) / x^k,
// where the formula through 1F1 would pass through e^(2x).
double iLargeArgument(double v, double x)
{
    const double mu = 4.0 * v * v;
    double term = 1.0, sum = 1.0, last = 1.0;
    for (int k = 1; k < 200; ++k) {
        const double odd = 2.0 * k - 1.0;
        term *= -(mu - odd * odd) / (8.0 * k * x);
        if (std::fabs(term) > last && odd * odd > mu) break; // the series starts to diverge
        sum += term;
        last = std::fabs(term);
        if (last < 1e-17 * std::fabs(sum)) break;
    }
    // e^x split in two so that a value near the top of the range is not lost early.
    const double half = checked::exp(x / 2.0);
    return checked::finite(half * (half / std::sqrt(2.0 * kPi * x)) * sum);
}

// K_(n+1/2)(x) in closed form: sqrt(pi / 2x) e^-x sum (n + k)! / (k! (n - k)! (2x)^k).
double kHalfInteger(double n, double x)
{
    double term = 1.0, sum = 1.0;
    for (double k = 1.0; k <= n; k += 1.0) {
        term *= (n + k) * (n - k + 1.0) / (k * 2.0 * x);
        sum += term;
    }
    return checked::finite(std::sqrt(kPi / (2.0 * x)) * std::exp(-x) * sum);
}

// Taylor coefficients c_k of 1 / Gamma(1 + z).
constexpr double kRecipGamma[] = {1.0,
                                  0.5772156649015329,
                                  -0.6558780715202538,
                                  -0.0420026350340952,
                                  0.1665386113822915,
                                  -0.0421977345555443,
                                  -0.0096219715278770,
                                  0.0072189432466630,
                                  -0.0011651675918591,
                                  -0.0002152416741149,
                                  0.0001280502823882,
                                  -0.0000201348547807};

// K_mu(x) and K_mu+1(x) for |mu| <= 1/2: Temme's series for x <= 2, Steed's continued fraction
// above; both keep the full relative accuracy that I_-v - I_v loses.
void kPair(double mu, double x, long double& kmu, long double& kmu1)
{
    constexpr long double eps = 1e-19L;
    constexpr long double pi = std::numbers::pi_v<long double>;
    constexpr int cap = 100000;
    if (x <= 2.0) {
        const long double gampl = 1.0L / gammaOfOnePlus(mu);
        const long double gammi = 1.0L / gammaOfOnePlus(-mu);
        long double gam1 = 0.0;
        if (std::fabs(mu) < 0.1) {
            const long double m2 = mu * mu;
            for (int k = 11; k >= 1; k -= 2)
                gam1 = gam1 * m2 + kRecipGamma[k];
            gam1 = -gam1;
        } else {
            gam1 = (gammi - gampl) / (2.0 * mu);
        }
        const long double gam2 = (gammi + gampl) / 2.0;
        const long double pimu = pi * mu;
        const long double fact = std::fabs(pimu) < eps ? 1.0 : pimu / std::sin(pimu);
        const long double d = -logHalf(x);
        const TemmePower tp = temmePower(mu, x);
        long double e = mu * d;
        const long double fact2 = std::fabs(e) < eps ? 1.0 : tp.sinh / e;
        long double ff = fact * (gam1 * tp.cosh + gam2 * fact2 * d);
        long double sum = ff;
        e = tp.power;
        long double p = 0.5 * e / gampl;
        long double q = 0.5 / (e * gammi);
        long double c = 1.0;
        const long double dd = static_cast<long double>(x) * x / 4.0L;
        long double sum1 = p;
        for (int i = 1; i < cap; ++i) {
            ff = (i * ff + p + q) / (i * i - mu * mu);
            c *= dd / i;
            p /= i - mu;
            q /= i + mu;
            const long double del = c * ff;
            sum += del;
            sum1 += c * (p - i * ff);
            if (std::fabs(del) < std::fabs(sum) * eps) break;
            if (i == cap - 1) throw MathFailure(MathText::SeriesDiverges);
        }
        kmu = sum;
        kmu1 = sum1 * 2.0L / x;
        return;
    }
    long double b = 2.0 * (1.0 + x);
    long double d = 1.0 / b;
    long double h = d, delh = d, q1 = 0.0, q2 = 1.0;
    const long double a1 = 0.25 - mu * mu;
    long double q = a1, c = a1, a = -a1;
    long double s = 1.0 + q * delh;
    for (int i = 1; i < cap; ++i) {
        a -= 2.0 * i;
        c = -a * c / (i + 1.0);
        const long double qnew = (q1 - b * q2) / a;
        q1 = q2;
        q2 = qnew;
        q += c * qnew;
        b += 2.0;
        d = 1.0 / (b + a * d);
        delh = (b * d - 1.0) * delh;
        h += delh;
        const long double dels = q * delh;
        s += dels;
        if (std::fabs(dels / s) < eps) break;
        if (i == cap - 1) throw MathFailure(MathText::SeriesDiverges);
    }
    // e^-x in double: rounded once from the exact x (the long double one is several times
    // slower); beyond the double's range in long double.
    const long double e = x < 700.0 ? static_cast<long double>(std::exp(-x)) : std::exp(-static_cast<long double>(x));
    const long double k0 = std::sqrt(pi / (2.0L * x)) * e / s;
    kmu = k0;
    kmu1 = k0 * (mu + x + 0.5L - a1 * h) / x;
}

// J_nu(x) and Y_nu(x) for nu >= 0 and x > 0 by Temme's method: the continued fraction for
// J'/J, then Temme's series (x < 2) or Steed's complex continued fraction (x >= 2) at the order
// mu = nu - nl in [-1/2, 1/2], and upward recurrence for Y. Y keeps its full accuracy at every
// order, integer orders and their neighbours included.
void jyPair(double nu, double x, long double& j, long double& y)
{
    constexpr long double eps = 1e-19L;
    constexpr long double tiny = 1e-300L;
    constexpr int cap = 100000;
    constexpr long double pi = std::numbers::pi_v<long double>;
    const int nl = x < 2.0 ? int(nu + 0.5) : std::max(0, int(nu - x + 1.5));
    const long double mu = nu - nl;
    const long double mu2 = mu * mu;
    const long double xi = 1.0L / x, xi2 = 2.0L * xi, w = xi2 / pi;
    // The continued fraction for J'_nu / J_nu.
    int isign = 1;
    long double h = std::max(nu * xi, tiny);
    long double b = xi2 * nu, d = 0.0, c = h;
    for (int i = 1;; ++i) {
        b += xi2;
        d = b - d;
        if (std::fabs(d) < tiny) d = tiny;
        c = b - 1.0 / c;
        if (std::fabs(c) < tiny) c = tiny;
        d = 1.0 / d;
        const long double del = c * d;
        h *= del;
        if (d < 0.0) isign = -isign;
        if (std::fabs(del - 1.0) < eps) break;
        if (i == cap) throw MathFailure(MathText::SeriesDiverges);
    }
    // Downward recurrence of J from nu to mu, unnormalised.
    long double rjl = isign * tiny, rjpl = h * rjl;
    const long double rjl1 = rjl;
    long double fact = nu * xi;
    for (int l = nl; l >= 1; --l) {
        const long double t = fact * rjl + rjpl;
        fact -= xi;
        rjpl = fact * t - rjl;
        rjl = t;
    }
    if (rjl == 0.0) rjl = eps;
    const long double f = rjpl / rjl;
    long double rjmu = 0.0, rymu = 0.0, ry1 = 0.0;
    if (x < 2.0) {
        const long double x2 = 0.5 * x;
        const long double pimu = pi * mu;
        const long double fact1 = std::fabs(pimu) < eps ? 1.0 : pimu / std::sin(pimu);
        long double dd = -logHalf(x);
        const TemmePower tp = temmePower(mu, x);
        long double e = mu * dd;
        const long double fact2 = std::fabs(e) < eps ? 1.0 : tp.sinh / e;
        const long double gampl = 1.0L / gammaOfOnePlus(static_cast<double>(mu));
        const long double gammi = 1.0L / gammaOfOnePlus(static_cast<double>(-mu));
        long double gam1 = 0.0;
        if (std::fabs(mu) < 0.1) {
            for (int k = 11; k >= 1; k -= 2)
                gam1 = gam1 * mu2 + kRecipGamma[k];
            gam1 = -gam1;
        } else {
            gam1 = (gammi - gampl) / (2.0 * mu);
        }
        const long double gam2 = (gammi + gampl) / 2.0;
        long double ff = 2.0 / pi * fact1 * (gam1 * tp.cosh + gam2 * fact2 * dd);
        e = tp.power;
        long double p = e / (gampl * pi);
        long double q = 1.0 / (e * pi * gammi);
        const long double pimu2 = 0.5 * pimu;
        const long double fact3 = std::fabs(pimu2) < eps ? 1.0 : std::sin(pimu2) / pimu2;
        const long double r = pi * pimu2 * fact3 * fact3;
        long double cc = 1.0;
        dd = -x2 * x2;
        long double sum = ff + r * q, sum1 = p;
        for (int i = 1;; ++i) {
            ff = (i * ff + p + q) / (i * i - mu2);
            cc *= dd / i;
            p /= i - mu;
            q /= i + mu;
            const long double del = cc * (ff + r * q);
            sum += del;
            sum1 += cc * p - i * del;
            if (std::fabs(del) < (1.0 + std::fabs(sum)) * eps) break;
            if (i == cap) throw MathFailure(MathText::SeriesDiverges);
        }
        rymu = -sum;
        ry1 = -sum1 * xi2;
        // The Wronskian divided through by Y_mu: at a tiny x each product alone overflows.
        rjmu = (w / rymu) / (mu * xi - ry1 / rymu - f);
    } else {
        long double a = 0.25 - mu2, p = -0.5 * xi, q = 1.0;
        const long double br = 2.0 * x;
        long double bi = 2.0;
        long double fct = a * xi / (p * p + q * q);
        long double cr = br + q * fct, ci = bi + p * fct;
        long double den = br * br + bi * bi;
        long double dr = br / den, di = -bi / den;
        long double dlr = cr * dr - ci * di, dli = cr * di + ci * dr;
        long double t = p * dlr - q * dli;
        q = p * dli + q * dlr;
        p = t;
        for (int i = 2;; ++i) {
            a += 2.0 * (i - 1);
            bi += 2.0;
            dr = a * dr + br;
            di = a * di + bi;
            if (std::fabs(dr) + std::fabs(di) < tiny) dr = tiny;
            fct = a / (cr * cr + ci * ci);
            cr = br + cr * fct;
            ci = bi - ci * fct;
            if (std::fabs(cr) + std::fabs(ci) < tiny) cr = tiny;
            den = dr * dr + di * di;
            dr /= den;
            di /= -den;
            dlr = cr * dr - ci * di;
            dli = cr * di + ci * dr;
            t = p * dlr - q * dli;
            q = p * dli + q * dlr;
            p = t;
            if (std::fabs(dlr - 1.0) + std::fabs(dli) < eps) break;
            if (i == cap) throw MathFailure(MathText::SeriesDiverges);
        }
        const long double gam = (p - f) / q;
        rjmu = std::copysign(std::sqrt(w / ((p - f) * gam + q)), rjl);
        rymu = rjmu * gam;
        const long double rymup = rymu * (p + q / gam);
        ry1 = mu * xi * rymu - rymup;
    }
    j = rjl1 * (rjmu / rjl);
    // Upward to Y_nu and no further: Y_nu+1 may lie beyond the range where Y_nu does not.
    if (nl == 0) {
        y = rymu;
        checked::finite(static_cast<double>(y));
        return;
    }
    // In long double: each step would add its own rounding (and that of 2/x).
    long double lower = rymu, upper = ry1;
    const long double twoOverX = 2.0L / x;
    for (int i = 1; i < nl; ++i) {
        const long double next = (mu + i) * twoOverX * upper - lower;
        if (!std::isfinite(static_cast<double>(next))) throw ArithmeticError(ArithmeticError::Kind::Overflow);
        lower = upper;
        upper = next;
    }
    checked::finite(static_cast<double>(upper));
    y = upper;
}

} // namespace

double besselJRealOrder(double v, double x)
{
    const double an = std::fabs(v);
    double sign = 1.0;
    const bool integral = isWhole(an);
    if (integral) {
        const bool odd = std::fmod(an, 2.0) == 1.0;
        if (v < 0.0) {
            if (odd) sign = -sign;
            v = an;
        }
        if (x < 0.0) {
            if (odd) sign = -sign;
            x = -x;
        }
        // The library's J_0 and J_1 beyond x = 21 carry the rounding of their phase; the Hankel
        // expansion below keeps it.
        if (v == 0.0 && x <= 21.0) return j0(x);
        if (v == 1.0 && x <= 21.0) return sign * j1(x);
    }
    if (x < 0.0) throw MathFailure(MathText::NoRealValue);
    double y = std::fabs(x);
    if (y < kSmall) {
        if (x == 0.0) {
            if (v > 0.0) return 0.0;
            throw MathFailure(MathText::InfiniteValue);
        }
        // The power itself, not through logarithms: their rounding grows with v ln x.
        return sign * (v > 0.0 ? series(v, x) : leadingTerm(v, x));
    }
    double k = 3.6 * std::sqrt(y);
    double t = 3.6 * std::sqrt(an);
    if (y < t && an > 21.0) return sign * series(v, x);
    if (an < k && y > 21.0) return sign * hankel(v, x);
    if (y > 21.0 && an <= y / 2.0)
        return checked::finite(sign * static_cast<double>(hankelRecurrence(v, x).j));
    if (an >= kUniformOrder) {
        const double jnu = uniform(an, x);
        if (v > 0.0) return sign * jnu;
        // J_-nu = cos(nu pi) J_nu - sin(nu pi) Y_nu; Y of a large order beyond x overflows.
        long double j = 0.0L, ynu = 0.0L;
        jyPair(an, x, j, ynu);
        return checked::finite(static_cast<double>(cosPiLong(an) * jnu - sinPiLong(an) * ynu));
    }
    if (v < 0.0) {
        // A negative non-integer order by reflection, J_-nu = cos(nu pi) J_nu - sin(nu pi) Y_nu,
        // in long double: near a zero of J_-nu the two terms cancel.
        long double jnu = 0.0L, ynu = 0.0L;
        jyPair(an, x, jnu, ynu);
        return checked::finite(static_cast<double>(cosPiLong(an) * jnu - sinPiLong(an) * ynu));
    }
    // Below 1 the series converges at once without cancellation.
    if (y < 1.0) return checked::finite(sign * series(v, x));
    // Temme's method in long double: the recurrences and the uniform expansion in double lose
    // up to five digits beside x = v.
    long double j = 0.0L, ynu = 0.0L;
    jyPair(an, x, j, ynu);
    return checked::finite(sign * static_cast<double>(j));
}

namespace {

// K_v(x) for v >= 0 in long double: Temme's or Steed's pair at mu = v - n in [-1/2, 1/2], then
// the upward recurrence, stable for K. It stops at K_v, since K_v+1 may lie beyond the range.
long double kLong(double v, double x)
{
    const double n = std::floor(v + 0.5);
    const double mu = v - n;
    long double a = 0.0L, b = 0.0L;
    kPair(mu, x, a, b);
    if (n == 0.0) return a;
    const long double twoOverX = 2.0L / x;
    for (double i = 1.0; i < n; i += 1.0) {
        const long double next = (mu + i) * twoOverX * b + a;
        if (!std::isfinite(next)) throw ArithmeticError(ArithmeticError::Kind::Overflow);
        a = b;
        b = next;
    }
    return b;
}


// I_v(x) for v >= 0 from the continued fraction for I'_v / I_v and the Wronskian
// I_v K_v+1 + I_v+1 K_v = 1 / x, with K in long double (whose range holds both up to x = 10^4):
// where the asymptotic series in 1/x diverges from its first terms (v^2 beyond x) and 1F1 of 2x
// leaves the range.
long double iByWronskian(double v, double x)
{
    constexpr long double eps = 1e-19L;
    constexpr int cap = 100000;
    const long double xi = 1.0L / x, xi2 = 2.0L * xi;
    long double h = std::max(v * xi, 1e-300L), b = xi2 * v, d = 0.0L, c = h;
    for (int i = 1;; ++i) {
        b += xi2;
        d = 1.0L / (b + d);
        c = b + 1.0L / c;
        const long double del = c * d;
        h *= del;
        if (std::fabs(del - 1.0L) < eps) break;
        if (i == cap) throw MathFailure(MathText::SeriesDiverges);
    }
    const long double k = kLong(v, x), k1 = kLong(v + 1.0, x);
    return xi / (h * k - v * xi * k + k1);
}

} // namespace

// I_v(x) = e^x / sqrt(2 pi x) sum_k (-1)^k a_k(v) / x^k, a_k = prod_j (4v^2 - (2j-1)^2) / (k! 8^k),
// in long double for x beyond kLargeModifiedFrom with 4 v^2 below x: the terms fall at once and
// the part of K is below e^-2x of the value; e^x leaves the double range before the value does.
constexpr double kLargeModifiedFrom = 700.0;

double largeArgumentBesselI(double v, double x) {
    const long double mu = 4.0L * v * v, lx = x;
    long double term = 1.0L, sum = 1.0L;
    for (int k = 1; k < 200; ++k) {
        const long double odd = 2.0L * k - 1.0L;
        term *= -(mu - odd * odd) / (8.0L * k * lx);
        sum += term;
        if (std::fabs(term) < 1e-22L * std::fabs(sum)) break;
    }
    const long double value =
        std::exp(lx) / std::sqrt(2.0L * std::numbers::pi_v<long double> * lx) * sum;
    return checked::finite(static_cast<double>(value));
}

double besselIRealOrder(double v, double x)
{
    if (v < 0.0 && isWhole(v)) v = -v;
    if (x > kLargeModifiedFrom && v >= 0.0 && 4.0 * v * v < x) return largeArgumentBesselI(v, x);
    if (x < 0.0) {
        if (!isWhole(v)) throw MathFailure(MathText::NoRealValue);
        const double odd = std::fmod(v, 2.0) == 1.0 ? -1.0 : 1.0;
        return odd * besselIRealOrder(v, -x);
    }
    if (x == 0.0) {
        if (v == 0.0) return 1.0;
        if (v > 0.0) return 0.0;
        throw MathFailure(MathText::InfiniteValue);
    }
    if (v < 0.0 && isWhole(v + 0.5)) {
        // 1F1(v + 1/2; 2v + 1) has no value at these orders: I_-n-1/2 = I_n+1/2 + 2/pi (-1)^n K.
        const double n = -v - 0.5;
        const double parity = std::fmod(n, 2.0) == 0.0 ? 1.0 : -1.0;
        return checked::finite(besselIRealOrder(-v, x) + 2.0 / kPi * parity * kHalfInteger(n, x));
    }
    // A negative order by I_-v = I_v + 2/pi sin(v pi) K_v where the series below does not
    // serve: 1F1(v + 1/2; 2v + 1; 2x) of a negative 2v + 1 cancels.
    if (v < 0.0 && !(x * x / 4.0 < 1e-3 * std::fabs(v - std::nearbyint(v))) && x >= 1.0) {
        const double nu = -v;
        const long double i = besselIRealOrder(nu, x);
        return checked::finite(static_cast<double>(i + 2.0L / std::numbers::pi_v<long double> *
                                                           sinPiLong(nu) * kLong(nu, x)));
    }
    if (x > kLargeArgument) {
        if (v * v < 0.5 * x || x > kWronskianLimit) return iLargeArgument(v, x);
        return checked::finite(static_cast<double>(iByWronskian(v, x)));
    }
    // Below 1 the series has only positive terms, and its power keeps the digits that
    // exp(v ln(x / 2)) loses.
    if (x < 1.0 && v > 0.0) return series(v, x, true);
    // A negative order at a small x: the series, where x^2/4 is far below the distance of v to
    // the next whole number, has no cancellation either (exp(v ln(x/2)) carries v times the
    // rounding of the logarithm).
    if (v < 0.0 && x * x / 4.0 < 1e-3 * std::fabs(v - std::nearbyint(v))) return series(v, x, true);
    double sign = 0.0;
    alglibCall([v, &sign] { return alglib::lngamma(v + 1.0, sign); }); // its failures and sign
    // The exponent in long double: its terms reach hundreds, and e^e carries their rounding.
    int signL = 0;
    const long double e = v * (std::log(static_cast<long double>(x)) - std::numbers::ln2_v<long double>) - x -
                          lgammal_r(static_cast<long double>(v) + 1.0L, &signL);
    const double m = hypergeometric1F1(v + 0.5, 2.0 * v + 1.0, 2.0 * x);
    if (e < -745.0L) return 0.0;
    checked::exp(static_cast<double>(e));
    return checked::finite(static_cast<double>(sign * std::exp(e) * m));
}

namespace {

// J_nu(x) and Y_nu(x) for a non-integer nu > 0 at an x so small that the series of J_-nu is its
// first term: Y_nu = -Gamma(nu) / pi (2/x)^nu + cot(nu pi) J_nu, each power rounded once (the
// recurrences multiply the rounding of ln x). False where x is not that small.
bool tinyArgumentPair(double nu, double x, double& j, double& y)
{
    if (x >= 1e-8 || nu > 170.0 || isWhole(nu)) return false;
    const double nearest = std::max(1.0, std::nearbyint(nu));
    if ((x / 2.0) * (x / 2.0) >= 1e-18 * std::fabs(nearest - nu)) return false;
    // In long double, whose range holds (x/2)^nu wherever Y_nu is inside the double range, and
    // whose digits absorb the rounding of Gamma.
    const long double nl = nu;
    const long double power = std::pow(static_cast<long double>(x) / 2.0L, nl);
    const long double jl = power / std::tgamma(nl + 1.0L);
    j = static_cast<double>(jl);
    y = checked::finite(static_cast<double>(-std::tgamma(nl) / std::numbers::pi_v<long double> / power +
                                            cosPi(nu) / sinPi(nu) * jl));
    return true;
}


} // namespace

double besselYRealOrder(double v, double x)
{
    if (x < 0.0) throw MathFailure(MathText::NoRealValue);
    if (x == 0.0) throw MathFailure(MathText::InfiniteValue);
    const double nu = std::fabs(v);
    double jt = 0.0, yt = 0.0;
    long double j = 0.0L, y = 0.0L;
    if (tinyArgumentPair(nu, x, jt, yt)) {
        j = jt;
        y = yt;
    } else if (x > 21.0 && nu <= x) {
        return checked::finite(static_cast<double>(hankelRecurrence(v, x).y));
    } else {
        jyPair(nu, x, j, y);
    }
    if (v >= 0.0) return checked::finite(static_cast<double>(y));
    // Y_-nu = cos(nu pi) Y_nu + sin(nu pi) J_nu.
    return checked::finite(static_cast<double>(cosPiLong(nu) * y + sinPiLong(nu) * j));
}


double besselKRealOrder(double v, double x)
{
    if (x < 0.0) throw MathFailure(MathText::NoRealValue);
    if (x == 0.0) throw MathFailure(MathText::InfiniteValue);
    // K_-v = K_v; in long double, so that a K below the double's range at x beyond 745 is not
    // lost on the way up.
    return checked::finite(static_cast<double>(kLong(std::fabs(v), x)));
}

} // namespace algLibSpecialFuncs
