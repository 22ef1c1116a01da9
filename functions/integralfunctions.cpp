#include "functions/families.h"
#include "functions/functioncall.h"

#include "engine/evalstate.h"
#include "math/alglibcall.h"
#include "math/distributions.h"
#include "math/ellipticintegrals.h"
#include "math/gammaintegrals.h"
#include "math/hypergeometric.h"
#include "math/mathfailure.h"
#include "platform/core/checked.h"
#include "platform/core/runtime.h"
#include "services/texts.h"

#include <libalglib/specialfunctions.h>

#include <boost/math/constants/constants.hpp>
#include <boost/multiprecision/cpp_bin_float.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace integralfunctions {

namespace {

constexpr int kOutOfRange = 4038;

// The arguments in writing order, each a real number: a matrix or a complex value is refused.
template <size_t N> std::array<double, N> arguments(FunctionCall& call)
{
    std::array<double, N> a{};
    static_assert(N > 1);
    a[N - 1] = call.lastNumber();
    for (size_t k = N - 1; k-- > 0;)
        a[k] = call.popNumber();
    return a;
}

void requireUnitInterval(FunctionCall& call, double x)
{
    if (!(x >= 0.0 && x <= 1.0))
        FunctionCall::raise(kOutOfRange,
                            ComBas::resText(3320, call.name())); // ": Value out of range..."
}

double elliptic(double m, double phi, double type)
{
    using namespace ellipticintegrals;
    if (type == 4) return completeSecondKind(m);
    if (type == 3) return secondKind(phi, m);
    if (type == 2) return completeFirstKind(m);
    return firstKind(phi, m);
}

double exponentialIntegral(double x, double n, double type)
{
    if (type == 2) return gammaintegrals::exponentialIntegralEi(x);
    return gammaintegrals::exponentialIntegralE(rt::clng(n), x);
}

// From here on the asymptotic forms (their terms fall below 1e-18 from x = 5 on): the library's
// phase pi x^2 / 2 loses digits with x, and from 36974 on it answers 1/2.
constexpr double kFresnelAsymptoticFrom = 6.0;
// Below this S(x) = pi x^3 / 6 and C(x) = x to far beyond the double's digits.
constexpr double kFresnelLeadingBelow = 1e-5;
constexpr double kFresnelHalfFrom = 1e17;

// sin(pi u) and cos(pi u) for |u| <= 2, reduced to the nearest half first (exactly).
void sinCosPi(double u, double& s, double& c)
{
    const double half = std::nearbyint(2.0 * u);
    const double a = (u - half / 2.0) * std::numbers::pi; // |u - half / 2| <= 1/4
    const double sa = std::sin(a), ca = std::cos(a);
    switch ((int(half) % 4 + 4) % 4) {
    case 0: s = sa, c = ca; break;
    case 1: s = ca, c = -sa; break;
    case 2: s = -sa, c = -ca; break;
    default: s = -ca, c = sa;
    }
}

// S(x) or C(x) for x >= kFresnelAsymptoticFrom: 1/2 -+ the auxiliary functions f and g times
// the sine and cosine of pi x^2 / 2. x^2 / 2 is taken modulo 2 in double-double (x^2 = hi + lo
// exactly), so that the phase keeps its digits for every x.
double asymptoticFresnel(double x, bool cosine)
{
    // f and g are below half a unit of 1/2 there, and x^2 would leave the range.
    if (x >= kFresnelHalfFrom) return 0.5;
    const double hi = x * x;
    const double lo = std::fma(x, x, -hi);
    // Both halves modulo 2 (lo alone reaches 2^35 at x = 1e17), then their sum once more.
    const double u = std::fmod(std::fmod(hi / 2.0, 2.0) + std::fmod(lo / 2.0, 2.0), 2.0);
    double sn = 0.0, cs = 0.0;
    sinCosPi(u, sn, cs);
    // f ~ 1/(pi x) sum (-1)^m (4m-1)!! / (pi x^2)^2m, g ~ 1/(pi^2 x^3) sum (-1)^m (4m+1)!! / ...
    const double z = std::numbers::pi * x * x;
    const double r = 1.0 / (z * z);
    double f = 1.0, g = 1.0, tf = 1.0, tg = 1.0;
    for (int m = 1; m < 20; ++m) {
        tf *= -(4.0 * m - 3.0) * (4.0 * m - 1.0) * r;
        tg *= -(4.0 * m - 1.0) * (4.0 * m + 1.0) * r;
        f += tf;
        g += tg;
        if (std::fabs(tf) < 1e-18 && std::fabs(tg) < 1e-18) break;
    }
    f /= std::numbers::pi * x;
    g /= std::numbers::pi * z * x;
    return cosine ? 0.5 + f * sn - g * cs : 0.5 - f * cs - g * sn;
}

double fresnel(double x, double type)
{
    if (std::fabs(x) >= kFresnelAsymptoticFrom)
        return std::copysign(asymptoticFresnel(std::fabs(x), type == 2), x);
    if (std::fabs(x) < kFresnelLeadingBelow) {
        if (type == 2) return x;
        // In long double, where x^3 stays normal: a subnormal S keeps the digits it can hold.
        const long double t = x;
        return static_cast<double>(std::numbers::pi_v<long double> / 6.0L * t * t * t);
    }
    double c = 0.0, s = 0.0;
    alglibCall([&] {
        alglib::fresnelintegral(x, c, s);
        return 0.0;
    });
    return checked::finite(type == 2 ? c : s);
}

constexpr int kCosineIntegralComplex = 3313;
constexpr int kHypergeometricDivergent = 3428;
// The library's Shi and Chi give up from 88 on; the asymptotic series holds there.
constexpr double kHyperbolicAsymptoticFrom = 88.0;
constexpr int kAsymptoticTermCap = 60;
constexpr double kTinyBetaParameters = 1e-20;

// Shi(x) = Chi(x) = e^x / (2x) (1 + 1!/x + 2!/x^2 + ...) for x >= 88, where the library
// answers 1E+300: the other part, E_1(x) / 2, is below e^-2x of the value.
double largeHyperbolicIntegral(double x)
{
    // In long double: e^x leaves the double range before the value does, and the rounding of
    // the sum's terms and of e^x / 2x would cost the last digits.
    long double term = 1.0L, sum = 1.0L;
    for (int k = 1; k < kAsymptoticTermCap && term > 1e-21L * sum; ++k) {
        term *= k / static_cast<long double>(x);
        sum += term;
    }
    return checked::finite(static_cast<double>(std::exp(static_cast<long double>(x)) / (2.0L * x) * sum));
}

// Beside a zero of Ci or Chi the double's terms cancel to below a thousandth of their size.
using Wide = boost::multiprecision::number<
    boost::multiprecision::cpp_bin_float<192, boost::multiprecision::digit_base_2>>;
// Enough bits to take every double apart from a multiple of pi exactly.
using Reduction = boost::multiprecision::number<
    boost::multiprecision::cpp_bin_float<1300, boost::multiprecision::digit_base_2>>;
constexpr double kCosineSeriesUpTo = 64.0;
constexpr double kCancelledBelow = 1e-3;

// Ci (or Chi) by its power series gamma + ln x + sum (-+1)^k x^2k / (2k (2k)!), in 192 bits: the
// largest term up to x = 64 is below 1E27, so the sum keeps 30 digits after the point.
double cosineIntegralSeries(double x, bool hyperbolic)
{
    const Wide w = x, square = w * w;
    Wide term = 1, sum = 0;
    for (int k = 1; k < 400; ++k) {
        term *= square / ((2 * k - 1) * (2 * k));
        if (!hyperbolic) term = -term;
        const Wide part = term / (2 * k);
        sum += part;
        if (abs(part) < 1e-40 && k > x) break;
    }
    return (boost::math::constants::euler<Wide>() + log(w) + sum).convert_to<double>();
}

// Ci(x) = f(x) sin x - g(x) cos x and Si(x) = pi/2 - f(x) cos x - g(x) sin x for x > 64 with
// the asymptotic series of the auxiliary functions f and g (their error is below e^-x), sin and
// cos of the exact double: every digit at every x, where the library keeps only sin(x)/x of Ci
// from 1e9 on.
struct SineCosineIntegrals {
    double sine;
    double cosine;
};

SineCosineIntegrals asymptoticSineCosineIntegrals(double x) {
    const Reduction pi = boost::math::constants::pi<Reduction>();
    const Reduction turns = round(Reduction(x) / pi);
    const Wide r = Wide(Reduction(x) - turns * pi);
    const bool odd = fmod(turns, Reduction(2)) != 0;
    const Wide w = x, inverseSquare = 1 / (w * w);
    Wide f = 0, g = 0, tf = 1 / w, tg = inverseSquare;
    for (int k = 0; k < 200; ++k) {
        f += tf;
        g += tg;
        const Wide nextF = -tf * (2 * k + 1) * (2 * k + 2) * inverseSquare;
        const Wide nextG = -tg * (2 * k + 2) * (2 * k + 3) * inverseSquare;
        if (abs(nextF) >= abs(tf) || abs(nextF) < 1e-45 * abs(f)) break;
        tf = nextF;
        tg = nextG;
    }
    Wide sn = sin(r), cs = cos(r);
    if (odd) {
        sn = -sn;
        cs = -cs;
    }
    const Wide halfPi = boost::math::constants::half_pi<Wide>();
    return {(halfPi - f * cs - g * sn).convert_to<double>(),
            (f * sn - g * cs).convert_to<double>()};
}

double trigonometricIntegral(double x, double type)
{
    const bool hyperbolic = type == 4 || type == 3;
    const bool sine = type == 4 || type == 2;
    if (!sine) {
        // Ci and Chi have a logarithmic pole at 0 and complex values to its left.
        if (x == 0.0) throw checked::ArithmeticError(checked::ArithmeticError::Kind::DivisionByZero);
        if (x < 0.0) throw MathFailure(kCosineIntegralComplex);
    }
    if (hyperbolic && std::fabs(x) >= kHyperbolicAsymptoticFrom)
        return std::copysign(largeHyperbolicIntegral(std::fabs(x)), x);
    if (!hyperbolic && std::fabs(x) > kCosineSeriesUpTo) {
        const SineCosineIntegrals v = asymptoticSineCosineIntegrals(std::fabs(x));
        return sine ? std::copysign(v.sine, x) : v.cosine; // Si is odd
    }
    double first = 0.0, second = 0.0;
    alglibCall([&] {
        if (hyperbolic)
            alglib::hyperbolicsinecosineintegrals(x, first, second);
        else
            alglib::sinecosineintegrals(x, first, second);
        return 0.0;
    });
    // Both calls give the sine integral first and the cosine integral second.
    if (sine) return checked::finite(first);
    if (std::fabs(second) < kCancelledBelow / std::max(1.0, x) && x <= kCosineSeriesUpTo)
        return cosineIntegralSeries(x, hyperbolic);
    return checked::finite(second);
}

double value(FunctionCall& call, int code)
{
    switch (code) {
    case EllipticalInt: {
        const auto a = arguments<3>(call);
        return elliptic(a[0], a[1], a[2]);
    }
    case ExpInt: {
        const auto a = arguments<3>(call);
        return exponentialIntegral(a[0], a[1], a[2]);
    }
    case FresnelInt: {
        const auto a = arguments<2>(call);
        return fresnel(a[0], a[1]);
    }
    case TrigInt: {
        const auto a = arguments<2>(call);
        return trigonometricIntegral(a[0], a[1]);
    }
    case IncGamma: {
        const auto a = arguments<3>(call);
        const double x = a[0], s = a[1], type = a[2];
        if (type == 2) return gammaintegrals::upperRegularized(s, x);
        return gammaintegrals::lowerRegularized(s, x);
    }
    case InvIncGamma: {
        const auto a = arguments<3>(call);
        const double x = a[0], s = a[1], type = a[2];
        if (type == 2) return gammaintegrals::inverseUpper(s, x);
        return checked::divide(1.0, gammaintegrals::lowerRegularized(s, x));
    }
    case IncBeta: {
        const auto a = arguments<3>(call);
        const double x = a[0], p = a[1], q = a[2];
        requireUnitInterval(call, x);
        // The library answers 0 once p q underflows; inside (0, 1) the value tends to
        // q / (p + q), with corrections of the size of p and q.
        if (p > 0.0 && q > 0.0 && std::max(p, q) < kTinyBetaParameters && x > 0.0 && x < 1.0)
            return q / (p + q);
        // The own form in long double keeps every digit of the double; the library's continued
        // fraction stops after a few hundred steps and rounds in double.
        if (p > 0.0 && q > 0.0) return modMathStatistics::regularizedBeta(p, q, x);
        return alglibCall([&] { return alglib::incompletebeta(p, q, x); });
    }
    case InvIncBeta: {
        const auto a = arguments<3>(call);
        const double x = a[0], p = a[1], q = a[2];
        requireUnitInterval(call, x);
        const double y = alglibCall([&] { return alglib::invincompletebeta(p, q, x); });
        if (p > 0.0 && q > 0.0) return modMathStatistics::inverseRegularizedBeta(p, q, x, y);
        return y;
    }
    case Hyper2F1: {
        const auto a = arguments<4>(call);
        const double x = a[0], p = a[1], q = a[2], r = a[3];
        requireUnitInterval(call, x);
        bool loss = false;
        const double v = algLibSpecialFuncs::hypergeometric2F1(p, q, r, x, loss);
        // A value that does not exist, or one whose estimated error is above 1e-12, is no result.
        if (v == algLibSpecialFuncs::kDivergent2F1) throw MathFailure(kHypergeometricDivergent);
        if (loss) throw MathFailure(MathText::SeriesDiverges);
        return v;
    }
    default: {
        const auto a = arguments<3>(call);
        const double x = a[0], p = a[1], q = a[2];
        requireUnitInterval(call, x);
        return algLibSpecialFuncs::hypergeometric1F1(p, q, x);
    }
    }
}

} // namespace

void evaluate(FunctionCall& call, int code)
{
    call.push(value(call, code));
}

} // namespace integralfunctions
