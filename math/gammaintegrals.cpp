#include "math/gammaintegrals.h"

#include "math/alglibcall.h"
#include "math/boostcall.h"
#include "math/mathfailure.h"
#include "math/seriesfunctions.h"
#include "platform/core/checked.h"

#include <boost/math/special_functions/expint.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <libalglib/specialfunctions.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace gammaintegrals {

namespace {

using Kind = checked::ArithmeticError::Kind;

// From this order on P and Q are computed here; below it Boost.Math's in long double, whose
// rounding to double keeps every digit.
constexpr double kOwnFrom = 20.0;
// Below this order Q(a, x) = a Gamma(a, x) / Gamma(a + 1) is a E_1(x) to the last digit: the
// factor t^a of the integrand differs from 1 by less than a ln t, at most 745 a.
constexpr double kTinyOrder = 1e-20;
// Below this order and for x < 1, P and Q come from the series of smallOrderSeries.
constexpr double kSmallOrder = 0.1;
// |eta| up to which the uniform expansion is used; beyond it the series and the continued
// fraction converge quickly, or the tail is below the double range.
constexpr double kUniformEta = 1.0;
constexpr int kTermCap = 100000;
constexpr double kEpsilon = 1e-17;

// Taylor coefficients in eta of the functions c_k(eta), k = 0..9, of the uniform expansion
// Q(a, x) = erfc(eta sqrt(a / 2)) / 2 + exp(-a eta^2 / 2) / sqrt(2 pi a) * sum c_k(eta) / a^k,
// where eta^2 / 2 = lambda - 1 - ln(lambda), lambda = x / a, and eta has the sign of x - a.
// They follow from c_0 = 1 / (lambda - 1) - 1 / eta and
// c_k = c_(k-1)'(eta) / eta + (-1)^k g_k / (lambda - 1), g_k those of Stirling's series.
constexpr double kUniform[10][30] = {
    {-0.33333333333333331,    0.083333333333333329,    -0.014814814814814815,
     0.0011574074074074073,   0.00035273368606701942,  -0.0001787551440329218,
     3.9192631785224377e-05,  -2.185448510679992e-06,  -1.85406221071516e-06,
     8.2967113409530865e-07,  -1.7665952736826078e-07, 6.7078535434014984e-09,
     1.0261809784240309e-08,  -4.3820360184533529e-09, 9.1476995822367902e-10,
     -2.5514193994946248e-11, -5.8307721325504256e-11, 2.4361948020667415e-11,
     -5.0276692801141755e-12, 1.1004392031956135e-13,  3.3717632624009851e-13,
     -1.3923887224181621e-13, 2.8534893807047445e-14,  -5.1391118342425723e-16,
     -1.9752288294349442e-15, 8.0995211567045613e-16,  -1.6522531216398162e-16,
     2.5305430097478883e-18,  1.1686939738559576e-17,  -4.7700370498204847e-18},
    {-0.0018518518518518519,  -0.003472222222222222,   0.0026455026455026454,
     -0.00099022633744855963, 0.00020576131687242798,  -4.018775720164609e-07,
     -1.8098550334489977e-05, 7.6491609160811098e-06,  -1.6120900894563446e-06,
     4.647127802807434e-09,   1.3786334469157209e-07,  -5.7525456035177047e-08,
     1.1951628599778148e-08,  -1.7543241719747647e-11, -1.0091543710600413e-09,
     4.1627929918425828e-10,  -8.5639070264929801e-11, 6.0672151016047582e-14,
     7.1624989648114856e-12,  -2.9331866437714371e-12, 5.9966963656836885e-13,
     -2.1671786527323313e-16, -4.9783399723692617e-14, 2.0291628823713425e-14,
     -4.1312557138106099e-15, 8.2865162398830967e-19,  3.4100308869333327e-16,
     -1.3854195302893971e-16, 2.8123466532288747e-17,  -3.4064441941430288e-21},
    {0.0041335978835978834,   -0.0026813271604938273,  0.0007716049382716049,
     2.0093878600823047e-06,  -0.0001073665322636516,  5.2923448829120125e-05,
     -1.2760635188618728e-05, 3.4235787340961378e-08,  1.3721957309062934e-06,
     -6.2989921383800548e-07, 1.4280614206064242e-07,  -2.0477098421990866e-10,
     -1.409252991086752e-08,  6.2289740849220218e-09,  -1.3670488396617114e-09,
     9.428356159014678e-13,   1.2872252400089318e-10,  -5.5645956134363323e-11,
     1.1975935546366981e-11,  -4.1689782251838634e-15, -1.0940640427884595e-12,
     4.6622399463901356e-13,  -9.9051057639069066e-14, 1.8931876768373515e-17,
     8.8592218725911265e-15,  -3.7378203980464053e-15, 7.8688336390351555e-16,
     -9.0000273957412109e-20, -6.9288812293476713e-17, 2.9020384270164786e-17},
    {0.00064943415637860077,  0.00022947209362139917,  -0.0004691894943952557,
     0.00026772063206283885,  -7.5618016718839766e-05, -2.3965051138672968e-07,
     1.1082654115347302e-05,  -5.6749528269915965e-06, 1.4230900732435883e-06,
     -2.7861080291528143e-11, -1.6958404091930278e-07, 8.0994649053880827e-08,
     -1.9111168485973655e-08, 2.3928620439808118e-12,  2.0620131815488797e-09,
     -9.460496661855133e-10,  2.1541049775774907e-10,  -1.388823336813903e-14,
     -2.1894761681963938e-11, 9.7909989511716844e-12,  -2.1782191880180961e-12,
     6.2088195734079008e-17,  2.1269783632797371e-13,  -9.344688791517433e-14,
     2.0453671226782849e-14,  -2.5826079040349502e-19, -1.9405297673344544e-15,
     8.4159792904848158e-16,  -1.8200430439538226e-16, 1.0735443641247309e-21},
    {-0.00086188829091671173, 0.00078403922172006662,  -0.00029907248030319018,
     -1.4638452578843418e-06, 6.6414982154651219e-05,  -3.9683650471794347e-05,
     1.1375726970678419e-05,  2.5074972262375329e-10,  -1.6954149536558305e-06,
     8.9075075322053094e-07,  -2.2929348340008049e-07, 2.9567941375440492e-11,
     2.8865829742708783e-08,  -1.4189739437803219e-08, 3.4463580499464896e-09,
     -2.3024517174528067e-13, -3.9409233028046403e-10, 1.8602338968504501e-10,
     -4.3563230050566177e-11, 1.278600101629623e-15,   4.6792750266579197e-12,
     -2.149246470613483e-12,  4.908815614809652e-13,   -6.3385914848915601e-18,
     -5.0453320690800942e-14, 2.2722958222901286e-14,  -5.0960826084724017e-15,
     3.0552097557171355e-20,  5.0690216763105516e-16,  -2.2493836956481809e-16},
    {-0.00033679855336635813, -6.9728137583658571e-05, 0.00027727532449593918,
     -0.00019932570516188847, 6.797780477937208e-05,   1.4190629206439671e-07,
     -1.3594048189768693e-05, 8.018470256334202e-06,   -2.2914811765080952e-06,
     -3.2524735512984538e-10, 3.4652846491085265e-07,  -1.8447187191171344e-07,
     4.8240967037894184e-08,  -1.7989466721743514e-14, -6.3061945000135231e-09,
     3.1624176287745678e-09,  -7.8409242536974288e-10, 5.1926791652540408e-15,
     9.3589442423067842e-11,  -4.513426216163278e-11,  1.0799129993116828e-11,
     -3.661886712685252e-17,  -1.2109020690551549e-12, 5.6807435849905644e-13,
     -1.3249659916340829e-13, 1.8987240764284076e-19,  1.4193390236794701e-14,
     -6.5232147014246967e-15, 1.4925242636202885e-15,  -8.800389458732369e-22},
    {0.00053130793646399225,  -0.00059216643735369393, 0.0002708782096718045,
     7.9023532326603281e-07,  -8.1539693675619691e-05, 5.6116827531062497e-05,
     -1.8329116582843375e-05, -3.0796134506033047e-09, 3.4651553688036091e-06,
     -2.0291327396058603e-06, 5.7887928631490039e-07,  2.3386306738266568e-13,
     -8.828600746330484e-08,  4.7435958880408125e-08,  -1.2545415020710383e-08,
     8.6496488580102926e-14,  1.6846058979264062e-09,  -8.5754928235775943e-10,
     2.1598224929232125e-10,  -7.6132305204761534e-16, -2.6639822008536144e-11,
     1.3065700536611057e-11,  -3.1799163902367977e-12, 4.7109761213674312e-18,
     3.6902800842763465e-13,  -1.7612674046201426e-13, 4.179066786051478e-14,
     -2.5344679379178804e-20, -4.6320659420016047e-15, 2.1651454859646429e-15},
    {0.00034436760689237765,  5.1717909082605919e-05,  -0.00033493161081142234,
     0.00028126951547632369,  -0.00010976582244684731, -1.2741009095484485e-07,
     2.7744451511563645e-05,  -1.8263488805711332e-05, 5.7876949497350525e-06,
     4.9387589339362701e-10,  -1.0595367014026043e-06, 6.1667143761104078e-07,
     -1.7562973359060463e-07, -1.2974473287015439e-12, 2.6954236062889659e-08,
     -1.4578352908731272e-08, 3.887645959386175e-09,   -3.8810022510194121e-17,
     -5.3279941738772864e-10, 2.7437977643314844e-10,  -6.995796092070568e-11,
     2.5899863874868481e-17,  8.8566890996696389e-12,  -4.4031688158713109e-12,
     1.0865561947091654e-12,  -2.0467988447416678e-19, -1.2969794421692939e-13,
     6.2789220591477284e-14,  -1.5112948371679396e-14, 1.1708345473797399e-21},
    {-0.00065262391859530937, 0.00083949872067208726,  -0.00043829709854172099,
     -6.9690914584205523e-07, 0.00016644846642067547,  -0.00012783517679769218,
     4.6299532636913042e-05,  4.557909867922708e-09,   -1.0595271125805195e-05,
     6.7833429048651668e-06,  -2.1075476666258803e-06, -1.7213731432817144e-11,
     3.7735877416110978e-07,  -2.1867506700122867e-07, 6.2202288040189267e-08,
     6.5977038267330002e-16,  -9.5903864974256859e-09, 5.2132144922808074e-09,
     -1.3991589583935709e-09, 5.3820589990605749e-16,  1.9484714275467745e-10,
     -1.0127287556389682e-10, 2.6077347197254926e-11,  -5.0904186999932991e-18,
     -3.3721464474854593e-12, 1.6953089140808568e-12,  -4.2316254586191543e-13,
     3.3823327480704694e-20,  5.1713936936112111e-14,  -2.5337819883238846e-14},
    {-0.00059676129019274626, -7.2048954160200109e-05, 0.0006782308837667328,
     -0.0006401475260262758,  0.00027750107634328704,  1.8197008380465151e-07,
     -8.4795071170685031e-05, 6.1051920825015314e-05,  -2.1073920183404862e-05,
     -8.8585890141255993e-10, 4.5284535953805374e-06,  -2.8427815022504407e-06,
     8.7082341778646408e-07,  3.6886101871706966e-12,  -1.5344695190702061e-07,
     8.8624667787906948e-08,  -2.5184812301826817e-08, -1.0225912098215092e-14,
     3.8969470758154778e-09,  -2.1267304792235634e-09, 5.7370135528051383e-10,
     -1.8877498501697116e-19, -8.0931538694657872e-11, 4.23827232834492e-11,
     -1.1002224534207725e-11, 2.3327607706802836e-19,  1.4479903729175772e-12,
     -7.3479677873831415e-13, 1.8518691673758749e-13,  -1.9887568468966824e-21},
};

struct Pair {
    double p;
    double q;
};

// The own P and Q (a > 20) work in long double: exponents of hundreds and the argument of erfc
// in the uniform expansion would cost the double's last digits.
using Long = long double;
constexpr Long kLongEpsilon = 1e-20L;

// phi = lambda - 1 - ln(lambda) for lambda = x / a, without cancellation: near lambda = 1 by
// the series of ln(1 + m) - m in m = lambda - 1, else from x / a.
Long phiOf(Long a, Long x)
{
    const Long m = (x - a) / a;
    if (std::fabs(m) >= 0.5L) return m - std::log(x / a);
    Long power = m, sum = 0.0L;
    for (int k = 2; k < 400; ++k) {
        power *= -m;
        const Long term = power / k;
        sum += term;
        if (std::fabs(term) <= kLongEpsilon * std::fabs(sum)) break;
    }
    return -sum;
}

// Gamma(a) / (sqrt(2 pi / a) (a / e)^a) for a > 20, by Stirling's series.
Long stirlingRatio(Long a)
{
    return std::exp(modMathSpecialFuncs::stirlingRest(a));
}

// x^a e^-x / Gamma(a) for a > 20 with phi = lambda - 1 - ln(lambda).
Long prefix(Long a, Long phi)
{
    return std::sqrt(a / (2.0L * std::numbers::pi_v<Long>)) * std::exp(-a * phi) / stirlingRatio(a);
}

Pair uniformExpansion(Long a, Long eta, Long phi)
{
    Long sum = 0.0L, power = 1.0L;
    for (const auto& c : kUniform) {
        Long ck = 0.0L;
        for (int n = 29; n >= 0; --n)
            ck = ck * eta + c[n];
        sum += ck * power;
        power /= a;
    }
    const Long r = std::exp(-a * phi) / std::sqrt(2.0L * std::numbers::pi_v<Long> * a) * sum;
    const Long w = eta * std::sqrt(a / 2.0L);
    return {double(0.5L * std::erfc(-w) - r), double(0.5L * std::erfc(w) + r)};
}

// P(a, x) by the power series x^a e^-x / Gamma(a + 1) * sum x^n / ((a + 1)...(a + n)).
Long lowerSeries(Long a, Long x, Long front)
{
    Long term = 1.0L, sum = 1.0L;
    for (int n = 1; n < kTermCap; ++n) {
        term *= x / (a + n);
        sum += term;
        if (term <= kLongEpsilon * sum) return front / a * sum;
    }
    throw MathFailure(MathText::SeriesDiverges);
}

// Q(a, x) by the continued fraction of Gamma(a, x), evaluated with Lentz's method.
Long upperFraction(Long a, Long x, Long front)
{
    constexpr Long tiny = 1e-300L;
    Long b = x + 1.0L - a, c = 1.0L / tiny, d = 1.0L / b, h = d;
    for (int i = 1; i < kTermCap; ++i) {
        const Long an = -i * (i - a);
        b += 2.0L;
        d = an * d + b;
        if (std::fabs(d) < tiny) d = tiny;
        c = b + an / c;
        if (std::fabs(c) < tiny) c = tiny;
        d = 1.0L / d;
        const Long step = d * c;
        h *= step;
        if (std::fabs(step - 1.0L) <= 2.0L * kLongEpsilon) return front * h;
    }
    throw MathFailure(MathText::SeriesDiverges);
}

void requireDomain(double a, double x)
{
    if (!(a > 0.0)) throw MathFailure(MathText::GammaOrderNotPositive);
    if (!(x >= 0.0)) throw MathFailure(MathText::GammaNegativeArgument);
    if (!std::isfinite(a)) throw checked::ArithmeticError(Kind::Overflow);
}

// ln Gamma(1 + a) for |a| <= 0.1 from its Taylor series -gamma a + sum (-a)^k zeta(k) / k: the
// library's lgamma of 1 + a loses the digits of a that 1 + a rounds away.
double lnGammaOnePlus(double a)
{
    constexpr double kZeta[] = {
        1.6449340668482264365, 1.2020569031595942854, 1.0823232337111381915,
        1.0369277551433699263, 1.0173430619844491397, 1.0083492773819228268,
        1.0040773561979443394, 1.0020083928260822144, 1.0009945751278180853,
        1.0004941886041194646, 1.0002460865533080483, 1.0001227133475784891,
        1.0000612481350587048, 1.0000305882363070205, 1.0000152822594086519,
        1.0000076371976378998, 1.0000038172932649998, 1.0000019082127165539,
        1.0000009539620338728};
    double sum = 0.0;
    for (int k = int(std::size(kZeta)) + 1; k >= 2; --k)
        sum = a * (kZeta[k - 2] / k * (k % 2 == 0 ? 1.0 : -1.0) + sum);
    return a * (-std::numbers::egamma + sum);
}

// P and Q for a small order and x < 1, where the library's Q is 1 - P and loses the digits of a
// small Q: P = x^a / Gamma(1 + a) (1 + a S), S = sum_k>=1 (-x)^k / ((a + k) k!), and with
// u = x^a / Gamma(1 + a) - 1 taken by expm1, Q = -(u + a S (1 + u)); each keeps its digits.
Pair smallOrderSeries(double a, double x)
{
    double s = 0.0, term = 1.0;
    for (int k = 1; k < 60; ++k) {
        term *= -x / k;
        const double next = s + term / (a + k);
        if (next == s) break;
        s = next;
    }
    const double power = a * std::log(x) - lnGammaOnePlus(a);
    const double u = std::expm1(power);
    return {std::exp(power) * (1.0 + a * s), -(u + a * s * (1.0 + u))};
}

Pair regularized(double a, double x)
{
    requireDomain(a, x);
    if (x == 0.0) return {0.0, 1.0};
    if (std::isinf(x)) return {1.0, 0.0};
    // There the library's P comes out as 1 and its Q as the rounding left over, even below 0.
    // E_1 in long double and the product rounded once: the double E_1 is a few units off in
    // its last place, and the product adds one more rounding.
    if (a < kTinyOrder) {
        const Long e1 =
            boostCall([x] { return boost::math::expint(1, Long(x), boostmath::Policy()); });
        const double q = double(Long(a) * e1);
        return {1.0 - q, q};
    }
    // There the library's Q is 1 - P.
    if (a < kSmallOrder && x < 1.0) return smallOrderSeries(a, x);
    if (a <= kOwnFrom) {
        // The smaller tail, and the other as 1 minus it in long double.
        if (x < a) {
            const Long p = boostCall([a, x] {
                return boost::math::gamma_p(Long(a), Long(x), boostmath::Policy());
            });
            return {double(p), double(1.0L - p)};
        }
        const Long q = boostCall([a, x] {
            return boost::math::gamma_q(Long(a), Long(x), boostmath::Policy());
        });
        return {double(1.0L - q), double(q)};
    }
    const Long phi = phiOf(a, x);
    const Long eta = std::copysign(std::sqrt(2.0L * phi), Long(x) - a);
    if (std::fabs(eta) <= kUniformEta) return uniformExpansion(a, eta, phi);
    // exp(-a phi) is below the least double: so is the tail.
    if (a * phi > 760.0L) return x < a ? Pair{0.0, 1.0} : Pair{1.0, 0.0};
    const Long front = prefix(a, phi);
    if (x < a) {
        const Long p = lowerSeries(a, x, front);
        return {double(p), double(1.0L - p)};
    }
    const Long q = upperFraction(a, x, front);
    return {double(1.0L - q), double(q)};
}

// ln of the density y^(a-1) e^-y / Gamma(a) of the gamma distribution.
double logDensity(double a, double y)
{
    if (a > kOwnFrom)
        return double(0.5L * std::log(a / (2.0L * std::numbers::pi_v<Long>)) - a * phiOf(a, y) -
                      std::log(stirlingRatio(a)) - std::log(Long(y)));
    return (a - 1.0) * std::log(y) - y - std::lgamma(a);
}

// The y < 1 with P(a, y) = 1 - p. There ln P(a, y) = a ln y - ln Gamma(1 + a) + ln F(y) with
// F(y) = a sum_k>=0 (-y)^k / (k! (a + k)), solved for t = ln y by Newton's method. The answer
// follows 1 - p to the power 1/a: ln(1 - p) and ln Gamma(1 + a) are taken in long double, so
// that no digit of y is lost to a small a or to a large |ln y|.
double inverseBelowOne(double a, double p)
{
    using Long = long double;
    const Long la = a;
    const Long lnGamma = a <= kSmallOrder ? Long(lnGammaOnePlus(a)) : std::lgamma(1 + la);
    const Long c = std::log1p(-Long(p)) + lnGamma;
    Long t = std::min(c / la, Long(0));
    for (int i = 0; i < 200; ++i) {
        // Below half the least double: so is the answer.
        if (t < Long(-745.2)) return 0.0;
        const Long y = std::exp(t);
        Long term = 1, sum = 0, weighted = 0; // term = (-y)^k / k!
        for (int k = 1; k < 80; ++k) {
            term *= -y / k;
            const Long part = term / (la + k);
            sum += part;
            weighted += k * part;
            if (std::fabs(part) <= Long(1e-22) * (1 + std::fabs(sum))) break;
        }
        const Long f = 1 + la * sum; // F(y)
        const Long g = la * t + std::log1p(la * sum) - c;
        const Long slope = la + la * weighted / f; // d ln P / d t
        const Long next = std::min(t - g / slope, Long(0));
        const bool settled = std::fabs(next - t) <= 8 * std::numeric_limits<Long>::epsilon() *
                                                        std::max(Long(1), std::fabs(t));
        t = next;
        if (settled) return double(std::exp(t));
    }
    throw MathFailure(MathText::SeriesDiverges);
}

// The y >= 1 with Q(a, y) = p, by Newton's method on the logarithm of the smaller tail, kept
// inside a bracket, from y0 (any guess where it is none).
double inverseFromOne(double a, double p, double y0)
{
    const bool lowerTail = p > 0.5;
    const double target = lowerTail ? 1.0 - p : p;
    const double logTarget = std::log(target);
    double y = y0;
    if (!(y > 1.0 && std::isfinite(y))) {
        const double z = -alglibCall([p] { return alglib::invnormaldistribution(p); });
        const double w = 1.0 - 1.0 / (9.0 * a) + z / (3.0 * std::sqrt(a));
        y = std::max(w > 0.0 ? a * w * w * w : 2.0, 2.0);
    }
    double lo = 1.0, hi = INFINITY;
    for (int i = 0; i < 400; ++i) {
        const Pair r = regularized(a, y);
        const double tail = lowerTail ? r.p : r.q;
        const bool tooSmall = lowerTail ? tail < target : tail > target;
        (tooSmall ? lo : hi) = y;
        double next = NAN;
        if (tail > 0.0) {
            // (ln tail - ln target) tail / density, the last factor as one exponential.
            const double step =
                (std::log(tail) - logTarget) * std::exp(std::log(tail) - logDensity(a, y));
            next = lowerTail ? y - step : y + step;
        }
        // A Newton step below the tolerance ends the search: at the root itself it falls on a
        // bracket end, where bisection would move away from it.
        if (std::fabs(next - y) <= 4e-16 * y) return next;
        if (!(next > lo && next < hi)) next = std::isinf(hi) ? 2.0 * y : 0.5 * (lo + hi);
        if (std::fabs(next - y) <= 4e-16 * y) return next;
        y = next;
    }
    throw MathFailure(MathText::SeriesDiverges);
}

// e^y * f, rounded once in each factor: the halves keep e^y from leaving the double range early.
double scaledExp(double y, double f)
{
    const double half = std::exp(0.5 * y);
    return checked::finite(half * f * half);
}

// E_n(x) for x > 170 (n >= 1) by its continued fraction; 0 where it is below the double range.
double exponentialFraction(int n, double x)
{
    constexpr double tiny = 1e-300;
    double b = x + n, c = 1.0 / tiny, d = 1.0 / b, h = d;
    for (int i = 1; i < kTermCap; ++i) {
        const double an = -double(i) * (double(n) - 1.0 + i);
        b += 2.0;
        d = 1.0 / (an * d + b);
        c = b + an / c;
        const double step = c * d;
        h *= step;
        if (std::fabs(step - 1.0) <= 2.0 * kEpsilon) return scaledExp(-x, h);
    }
    throw MathFailure(MathText::SeriesDiverges);
}

// E_-m(x) = e^-x m! sum over k <= m of x^(k - m - 1) / k!, for m >= 0 and x != 0; the terms are
// summed from k = m down, rescaled as they grow, until they no longer count.
double negativeOrderSum(double m, double x)
{
    constexpr double kRescale = 1e250;
    const double logRescale = std::log(kRescale);
    double term = 1.0 / x, sum = term, largest = std::fabs(term), logScale = 0.0;
    for (double k = m; k > 0.0; k -= 1.0) {
        term *= k / x;
        sum += term;
        largest = std::max(largest, std::fabs(term));
        if (largest > kRescale) {
            term /= kRescale;
            sum /= kRescale;
            largest /= kRescale;
            logScale += logRescale;
            // Beyond this the value overflows, or (x < 0) cancels more than the check below allows.
            if (logScale - x > 720.0) throw checked::ArithmeticError(Kind::Overflow);
        }
        if (k < std::fabs(x) / 2.0 && std::fabs(term) <= kEpsilon * std::fabs(sum)) break;
        if (std::fmod(k, 1 << 20) == 0.0) throwIfEscapePressed();
    }
    // Alternating terms (x < 0) may cancel: the digits left must reach the double's.
    if (largest * 1e-16 > 1e-12 * std::fabs(sum)) throw MathFailure(MathText::SeriesDiverges);
    return scaledExp(logScale - x, sum);
}

} // namespace

double lowerRegularized(double a, double x)
{
    return regularized(a, x).p;
}

double upperRegularized(double a, double x)
{
    return regularized(a, x).q;
}

double inverseUpper(double a, double p)
{
    if (!(a > 0.0)) throw MathFailure(MathText::GammaOrderNotPositive);
    if (!(p >= 0.0 && p <= 1.0)) throw MathFailure(MathText::ProbabilityOutOfRange);
    if (p == 0.0) throw MathFailure(MathText::InverseAtZeroInfinite);
    if (p == 1.0) return 0.0;
    if (!std::isfinite(a)) throw checked::ArithmeticError(Kind::Overflow);
    // Q falls from 1 at y = 0: the answer lies below 1 where p is above Q(a, 1).
    if (p > regularized(a, 1.0).q) return inverseBelowOne(a, p);
    // The library's answer is a start; it stops after a fixed number of steps, or fails.
    double y0 = NAN;
    if (a <= kOwnFrom) {
        try {
            y0 = alglibCall([a, p] { return alglib::invincompletegammac(a, p); });
        } catch (const checked::ArithmeticError&) {
        }
    }
    return inverseFromOne(a, p, y0);
}

constexpr double kExpIntBelowRange = 745.0;

double exponentialIntegralE(int n, double x)
{
    if (x < 0.0 && n >= 1) throw MathFailure(MathText::ExpIntNoRealValue);
    if (x == 0.0) {
        if (n <= 1) throw MathFailure(MathText::ExpIntPole);
        return 1.0 / (n - 1.0);
    }
    if (n <= 0) return negativeOrderSum(-double(n), x);
    // E_n(x) <= e^-x / x for n >= 1: below half the least subnormal from here on.
    if (x > kExpIntBelowRange) return 0.0;
    if (x > 170.0) return exponentialFraction(n, x);
    const double v = alglibCall([n, x] { return alglib::exponentialintegralen(x, n); });
    // The library's error value is -1.
    if (v < 0.0) throw checked::ArithmeticError(Kind::InvalidArgument);
    return v;
}

constexpr double kEiZero = 0.37250741078136663;

double exponentialIntegralEi(double x)
{
    if (x == 0.0) throw MathFailure(MathText::ExpIntPole);
    if (x < 0.0) {
        const double e1 = exponentialIntegralE(1, -x);
        return e1 == 0.0 ? 0.0 : -e1;
    }
    // Beside the zero at 0.3725 the library's expansion about it keeps the digits.
    if (std::fabs(x - kEiZero) < 0.1)
        return double(boostCall([x] { return boost::math::expint(x, boostmath::Policy()); }));
    if (x <= 700.0) return alglibCall([x] { return alglib::exponentialintegralei(x); });
    // The asymptotic series e^x / x * sum k! / x^k up to its least term, in long double and
    // rounded once: e^x leaves the double range before the value does.
    long double term = 1.0L, sum = 1.0L;
    for (int k = 1; k < 60; ++k) {
        const long double next = term * k / x;
        if (next >= term) break;
        term = next;
        sum += term;
    }
    return checked::finite(static_cast<double>(std::exp(static_cast<long double>(x)) * sum / x));
}

} // namespace gammaintegrals
