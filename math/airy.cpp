#include "math/airy.h"

#include "math/alglibcall.h"

#include <libalglib/specialfunctions.h>
#include <mpfr.h>

#include <cmath>
#include <numbers>

namespace algLibSpecialFuncs {

namespace {

// From here on the expansions hold to the last bit (their smallest term is below 1e-17).
constexpr double kAsymptoticFrom = 10.0;
// Beyond this the phase is taken in MPFR (the long double pair would hold it to about 1e14).
constexpr double kLongPhaseLimit = 1e12;
constexpr int kTermCap = 60;
constexpr double kTermTolerance = 1e-17;

struct DoubleDouble {
    double hi;
    double lo;
};

DoubleDouble twoSum(double a, double b)
{
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// zeta = 2/3 t^(3/2) to about 32 digits: its rounding would enter e^zeta and the phase
// zeta - pi/4 with the size of zeta.
DoubleDouble zetaOf(double t)
{
    const double s = std::sqrt(t);
    const double sLo = std::fma(-s, s, t) / (2.0 * s);
    const double p = 2.0 * t * s;
    const double pLo = 2.0 * (std::fma(t, s, -t * s) + t * sLo);
    const double q = p / 3.0;
    const double qLo = (std::fma(-3.0, q, p) + pLo) / 3.0;
    return twoSum(q, qLo);
}

// The sums of u_k zeta^-k and v_k zeta^-k (u_0 = v_0 = 1) with the signs each expansion needs.
struct Series {
    double u = 1.0, v = 1.0;   // sum over all k, alternating for the decaying branch
    double uEven = 1.0, vEven = 1.0; // sum over even k of (-1)^(k/2) ...
    double uOdd = 0.0, vOdd = 0.0;   // ... and over odd k of (-1)^((k-1)/2)
};

Series seriesOf(double zeta, bool alternating)
{
    Series s;
    double u = 1.0, power = 1.0;
    const double inverse = 1.0 / zeta;
    for (int k = 1; k <= kTermCap; ++k) {
        u *= (6.0 * k - 5.0) * (6.0 * k - 3.0) * (6.0 * k - 1.0) / (216.0 * k * (2.0 * k - 1.0));
        const double v = -(6.0 * k + 1.0) / (6.0 * k - 1.0) * u;
        power *= inverse;
        const double tu = u * power, tv = v * power;
        // The first odd terms count beside a zero of the even sum's factor, however small.
        if (k > 1 && std::fabs(tu) < kTermTolerance * std::fabs(s.u) &&
            std::fabs(tv) < kTermTolerance * std::fabs(s.v))
            break;
        const double sign = alternating && k % 2 == 1 ? -1.0 : 1.0;
        s.u += sign * tu;
        s.v += sign * tv;
        const double pairSign = (k / 2) % 2 == 0 ? 1.0 : -1.0;
        if (k % 2 == 0) {
            s.uEven += pairSign * tu;
            s.vEven += pairSign * tv;
        } else {
            s.uOdd += pairSign * tu;
            s.vOdd += pairSign * tv;
        }
    }
    return s;
}

// e^(sign zeta - l) with the last bits of zeta and of the difference carried to the end, in
// long double: a value below the double's normal range is rounded once, at the end.
long double exponential(double sign, DoubleDouble zeta, double l) {
    const DoubleDouble e = twoSum(sign * zeta.hi, -l);
    return std::exp(static_cast<long double>(e.hi)) * (1.0L + e.lo + sign * zeta.lo);
}

AiryValues growing(double x)
{
    const DoubleDouble zeta = zetaOf(x);
    const double lnRootPi = 0.5 * std::log(std::numbers::pi);
    const double quarterLn = 0.25 * std::log(x);
    const Series decaying = seriesOf(zeta.hi, true);
    const Series rising = seriesOf(zeta.hi, false);
    const double lnTwo = std::numbers::ln2;
    AiryValues r;
    r.ai = static_cast<double>(exponential(-1.0, zeta, lnTwo + lnRootPi + quarterLn) * decaying.u);
    r.aip =
        static_cast<double>(-exponential(-1.0, zeta, lnTwo + lnRootPi - quarterLn) * decaying.v);
    r.bi = static_cast<double>(exponential(1.0, zeta, lnRootPi + quarterLn) * rising.u);
    r.bip = static_cast<double>(exponential(1.0, zeta, lnRootPi - quarterLn) * rising.v);
    return r;
}

struct LongPair {
    long double hi;
    long double lo;
};

// a * b = hi + lo exactly, by halves of 32 bits (the long double fma is emulated and slow).
LongPair exactProduct(long double a, long double b)
{
    constexpr long double kSplit = 4294967297.0L; // 2^32 + 1
    const auto halves = [](long double v) {
        const long double c = kSplit * v;
        const long double hi = c - (c - v);
        return LongPair{hi, v - hi};
    };
    const LongPair x = halves(a), y = halves(b);
    const long double p = a * b;
    return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

// cos and sin of the phase zeta - pi/4 with zeta = 2/3 t^(3/2) as a pair of long doubles (about
// 38 digits): at t = 1e12 zeta is near 7e17, and a double pair would leave the phase only
// 1e-14. The phase is split into doubles H + R + r (|R| <= 65, |r| <= 1e-14): the long double
// sine and cosine reduce H and R exactly, and r turns the result by a first-order step.
void phaseOf(double t, long double& c, long double& s)
{
    constexpr long double kQuarterPiHiL = 0.7853981633974483096282022L;
    constexpr long double kQuarterPiLoL = -1.254139403167083005889332e-20L;
    const long double tl = t;
    const long double root = std::sqrt(tl);
    const LongPair square = exactProduct(root, root);
    const long double rootLo = ((tl - square.hi) - square.lo) / (2.0L * root);
    const LongPair tRoot = exactProduct(tl, root);
    const long double p = 2.0L * tRoot.hi;
    const long double pLo = 2.0L * (tRoot.lo + tl * rootLo);
    const long double q = p / 3.0L;
    const LongPair threeQ = exactProduct(3.0L, q);
    const long double qLo = (((p - threeQ.hi) - threeQ.lo) + pLo) / 3.0L;
    const double H = static_cast<double>(q);
    const long double rest = ((q - H) - kQuarterPiHiL) + (qLo - kQuarterPiLoL); // q - H is exact
    const double R = static_cast<double>(rest);
    const long double r = rest - R;
    long double sH = 0.0L, cH = 0.0L, sR = 0.0L, cR = 0.0L;
    sincosl(H, &sH, &cH);
    sincosl(R, &sR, &cR);
    const long double s1 = sH * cR + cH * sR, c1 = cH * cR - sH * sR;
    c = c1 - s1 * r;
    s = s1 + c1 * r;
}

// The same for t beyond kLongPhaseLimit, in MPFR: zeta = 2/3 t^(3/2) reaches 2^1536, and the
// precision takes all its bits before the point and 128 after.
// Gives zeta (beyond the double range from t = 1e205 on: infinite, and the series 1).
double widePhaseOf(double t, long double& c, long double& s)
{
    int exponent = 0;
    std::frexp(t, &exponent);
    const mpfr_prec_t bits = 160 + 3 * exponent / 2;
    mpfr_t root, phase, quarterPi, sine, cosine;
    mpfr_inits2(bits, root, phase, quarterPi, sine, cosine, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_d(phase, t, MPFR_RNDN);
    mpfr_sqrt(root, phase, MPFR_RNDN);
    mpfr_mul(phase, phase, root, MPFR_RNDN);
    mpfr_mul_ui(phase, phase, 2, MPFR_RNDN);
    mpfr_div_ui(phase, phase, 3, MPFR_RNDN);
    const double zeta = mpfr_get_d(phase, MPFR_RNDN);
    mpfr_const_pi(quarterPi, MPFR_RNDN);
    mpfr_div_2ui(quarterPi, quarterPi, 2, MPFR_RNDN);
    mpfr_sub(phase, phase, quarterPi, MPFR_RNDN);
    mpfr_sin_cos(sine, cosine, phase, MPFR_RNDN);
    s = mpfr_get_ld(sine, MPFR_RNDN);
    c = mpfr_get_ld(cosine, MPFR_RNDN);
    mpfr_clears(root, phase, quarterPi, sine, cosine, static_cast<mpfr_ptr>(nullptr));
    return zeta;
}

AiryValues oscillating(double t)
{
    // The sums in long double: near a zero the two products cancel, and the rounding of the
    // cosine and sine to doubles would come back multiplied.
    long double c = 0.0L, s = 0.0L;
    double zeta = 0.0;
    if (t > kLongPhaseLimit) {
        zeta = widePhaseOf(t, c, s);
    } else {
        zeta = zetaOf(t).hi;
        phaseOf(t, c, s);
    }
    const Series w = seriesOf(zeta, false);
    const long double root = std::sqrt(std::sqrt(static_cast<long double>(t)));
    const long double rootPi = std::sqrt(std::numbers::pi_v<long double>);
    const long double small = 1.0L / (rootPi * root), large = root / rootPi;
    AiryValues r;
    r.ai = static_cast<double>(small * (c * w.uEven + s * w.uOdd));
    r.aip = static_cast<double>(large * (s * w.vEven - c * w.vOdd));
    r.bi = static_cast<double>(small * (c * w.uOdd - s * w.uEven));
    r.bip = static_cast<double>(large * (c * w.vEven + s * w.vOdd));
    return r;
}

} // namespace

AiryValues airyFunctions(double x)
{
    if (std::isnan(x)) throw checked::ArithmeticError(checked::ArithmeticError::Kind::InvalidArgument);
    if (x >= kAsymptoticFrom) return growing(x);
    if (x <= -kAsymptoticFrom) return oscillating(-x);
    AiryValues r;
    alglibCall([&] {
        alglib::airy(x, r.ai, r.aip, r.bi, r.bip);
        return r.ai + r.aip + r.bi + r.bip;
    });
    return r;
}

} // namespace algLibSpecialFuncs
