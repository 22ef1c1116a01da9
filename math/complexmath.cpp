#include "math/complexmath.h"

#include "platform/core/checked.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>

namespace modMathGeneral {

namespace {

constexpr double kHalfPi = kPi / 2.0;

// Every intermediate value must stay finite (inf and NaN fail as an overflow).
double chk(double v)
{
    return checked::finite(v);
}

Complex chk(Complex z)
{
    chk(z.x);
    chk(z.y);
    return z;
}

double sgn(double v)
{
    return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0);
}

double div(double a, double b)
{
    return checked::divide(a, b);
}

double ex(double v)
{
    return checked::exp(v);
}

double ln(double v)
{
    return checked::log(v);
}

double root(double v)
{
    return checked::sqrt(v);
}

// sinh and cosh fail where e^|t| leaves the range; sinh has no cancellation near 0.
double SinH(double t)
{
    ex(std::fabs(t));
    return std::sinh(t);
}

double CosH(double t)
{
    ex(std::fabs(t));
    return std::cosh(t);
}

Complex reciprocal(Complex z)
{
    return C_Div(Complex{1.0, 0.0}, z);
}

// z = x + iy, its reciprocal as the argument of another function.
template <typename F>
Complex ofReciprocal(F f, double x, double y)
{
    const Complex r = reciprocal(Complex{x, y});
    return f(r.x, r.y);
}

using Cx = std::complex<double>;
using Kind = checked::ArithmeticError::Kind;

// Minus zero becomes zero: a result shows no "-0".
Complex result(Cx w)
{
    return chk(Complex{w.real() + 0.0, w.imag() + 0.0});
}

// On a branch cut the value is the limit from the side counter-clockwise of it, as the
// principal logarithm and square root give it (arcsin 2 = pi/2 - 1.317i, arctan 2i = pi/2 +
// 0.549i). The standard functions read that side from the sign of a zero part.
Cx cutFromRealAxis(double x, double y) // the cuts (-inf, -1] and [1, inf)
{
    return {x, y != 0.0 ? y : (x > 0.0 ? -0.0 : 0.0)};
}

Cx cutFromImaginaryAxis(double x, double y) // the cuts (-inf i, -i] and [i, inf i)
{
    return {x != 0.0 ? x : (y < 0.0 ? -0.0 : 0.0), y};
}

// The inverse functions of 1/z, for z off both axes. They are written with z -+ 1 and z -+ i
// formed exactly, so that 1/z, rounded, does not spoil them near the branch points (arcsec
// of 1 + 5e-9i), and with Kahan's forms of arcsin, arccos and arcosh, which have no
// cancellation: with s1 = sqrt(1 - w) and s2 = sqrt(1 + w),
//   arcsin w = atan(Re w / Re(s1 s2)) + i asinh(Im(conj(s1) s2)),
//   arccos w = 2 atan(Re s1 / Re s2) + i asinh(Im(conj(s2) s1)),
//   arcosh w = asinh(Re(conj(t1) t2)) + 2i atan(Im t1 / Re t2), t1,2 = sqrt(w -+ 1).
// 1 - 1/z and 1 + 1/z. Where |z|^2 is in range each part is one quotient without
// cancellation: 1 -+ 1/z = (x (x -+ 1) + y^2) / |z|^2 +- i y / |z|^2.
struct Shifted {
    Cx minus;
    Cx plus;
};

Shifted shiftedReciprocal(double x, double y)
{
    constexpr double kRange = 1e150;
    const double m = std::max(std::fabs(x), std::fabs(y));
    if (m > 1.0 / kRange && m < kRange) {
        const double n2 = x * x + y * y;
        return {{(x * (x - 1.0) + y * y) / n2, y / n2}, {(x * (x + 1.0) + y * y) / n2, -y / n2}};
    }
    const Cx w = checked::divide(Cx{1.0, 0.0}, Cx{x, y});
    return {1.0 - w, 1.0 + w};
}

Cx arcsinOfReciprocal(double x, double y)
{
    const Shifted q = shiftedReciprocal(x, y);
    const Cx s1 = std::sqrt(q.minus);
    const Cx s2 = std::sqrt(q.plus);
    const double reW = checked::divide(Cx{1.0, 0.0}, Cx{x, y}).real();
    return {std::atan2(reW, s1.real() * s2.real() - s1.imag() * s2.imag()),
            std::asinh(s1.real() * s2.imag() - s1.imag() * s2.real())};
}

Cx arccosOfReciprocal(double x, double y)
{
    const Shifted q = shiftedReciprocal(x, y);
    const Cx s1 = std::sqrt(q.minus);
    const Cx s2 = std::sqrt(q.plus);
    return {2.0 * std::atan2(s1.real(), s2.real()),
            std::asinh(s2.real() * s1.imag() - s2.imag() * s1.real())};
}

Cx arcoshOfReciprocal(double x, double y)
{
    const Shifted q = shiftedReciprocal(x, y);
    const Cx t1 = std::sqrt(-q.minus); // sqrt(1/z - 1)
    const Cx t2 = std::sqrt(q.plus);   // sqrt(1/z + 1)
    return {std::asinh(t1.real() * t2.real() + t1.imag() * t2.imag()),
            2.0 * std::atan2(t1.imag(), t2.real())};
}

// artanh(1/z) = ln((z + 1) / (z - 1)) / 2 from |z -+ 1| and the angle between them.
Cx artanhOfReciprocal(double x, double y)
{
    constexpr double kHuge = 1e150;
    if (std::fabs(x) > kHuge || std::fabs(y) > kHuge) // artanh w = w to the last digit
        return checked::divide(Cx{1.0, 0.0}, Cx{x, y});
    const double below = (x - 1.0) * (x - 1.0) + y * y; // |z - 1|^2
    const double u = 4.0 * x / below;                  // |z + 1|^2 / |z - 1|^2 - 1
    const double re = std::fabs(u) < 0.5 ? std::log1p(u) / 4.0
                                         : (std::log(std::hypot(x + 1.0, y)) -
                                            std::log(std::hypot(x - 1.0, y))) / 2.0;
    return {re, std::atan2(-2.0 * y, (x - 1.0) * (x + 1.0) + y * y) / 2.0};
}

// -i f(-iz): the hyperbolic twin of a trigonometric inverse, and back.
template <typename F> Cx rotated(F f, double x, double y)
{
    const Cx a = f(y, -x);
    return {a.imag(), -a.real()};
}

bool onAxis(double x, double y)
{
    return x == 0.0 || y == 0.0;
}

}  // namespace

Complex newComplex(double x, double y)
{
    return Complex{x, y};
}

Complex polarToComplex(double r, double phi)
{
    return chk(Complex{r * std::cos(phi), r * std::sin(phi)});
}

double Pythag2(double x, double y)
{
    const double ax = std::fabs(x);
    const double ay = std::fabs(y);
    const double big = std::max(ax, ay);
    const double small = std::min(ax, ay);
    if (small == 0.0)
        return big;
    const double ratio = small / big;
    return chk(big * std::sqrt(1.0 + ratio * ratio));
}

Complex C_Div(Complex a, Complex b)
{
    const std::complex<double> q = checked::divide({a.x, a.y}, {b.x, b.y});
    return Complex{q.real(), q.imag()};
}

Complex C_Sqr(Complex z)
{
    return chk(Complex{z.x * z.x - z.y * z.y, 2.0 * z.x * z.y});
}

double ArcSin(double t)
{
    return checked::asin(t);
}

double ArcCos(double t)
{
    return checked::acos(t);
}

namespace {

// ln |z| of z = x + iy (not 0) in the form that keeps its digits:
// - |z| near 1 (the larger part in [1/2, 2]): log1p of x^2 + y^2 - 1, the squares split into
//   their rounded values and rounding errors and summed without losing a bit, so that
//   ln |1 + 1e-16i| = 5e-33 is not the logarithm of a rounded 1;
// - parts between 2^-500 and 2^500: the logarithm of x^2 + y^2, as it is;
// - beyond: the parts scaled by a power of two first, so that |z|^2 is neither rounded to a
//   subnormal nor out of the range.
struct LogModulus {
    enum class Form { NearOne, Squares, Scaled } form = Form::Squares;
    double squares = 0.0;        // Squares: x^2 + y^2; Scaled: the same of the scaled parts
    double squaresLessOne = 0.0; // NearOne: x^2 + y^2 - 1
    int exponent = 0;            // Scaled: the parts were multiplied by 2^-exponent

    double value() const
    {
        switch (form) {
        case Form::NearOne: return std::log1p(squaresLessOne) / 2.0;
        case Form::Squares: return std::log(squares) / 2.0;
        case Form::Scaled: return exponent * std::numbers::ln2 + std::log(squares) / 2.0;
        }
        return 0.0;
    }
};

// The angle of x + iy (y not 0) in (-pi, pi], as atan2 gives it, from the arctangent of the
// smaller part over the larger one: the quotient is at most 1, so no digit is lost for a small
// y, and the quarter and half turns added are those of the exact pi.
double angleOf(double x, double y)
{
    constexpr double kExactPi = std::numbers::pi;
    if (std::fabs(y) > std::fabs(x)) return std::copysign(kExactPi / 2.0, y) - std::atan(x / y);
    const double a = std::atan(y / x);
    return x > 0.0 ? a : a + std::copysign(kExactPi, y);
}

// a + b as the rounded sum and its exact rounding error.
void twoSum(double a, double b, double& sum, double& error)
{
    sum = a + b;
    const double bPart = sum - a;
    error = (a - (sum - bPart)) + (b - bPart);
}

// The rounding error of the square xx = x * x, exact (Dekker's product; |x| <= 2).
double squareError(double x, double xx)
{
    constexpr double kSplitter = 134217729.0; // 2^27 + 1
    const double c = kSplitter * x;
    const double hi = c - (c - x);
    const double lo = x - hi;
    return ((hi * hi - xx) + 2.0 * hi * lo) + lo * lo;
}

LogModulus logModulus(double x, double y)
{
    const double large = std::max(std::fabs(x), std::fabs(y));
    LogModulus m;
    if (large >= 0.5 && large <= 2.0) {
        const double xx = x * x, yy = y * y;
        // Far from 1 the sum of the squares as it is loses nothing.
        if (std::fabs((xx - 1.0) + yy) >= 0.5) {
            m.form = LogModulus::Form::Squares;
            m.squares = xx + yy;
            return m;
        }
        // The rounding error of a square below 2^-60 is beyond every digit of the sum: x^2 - 1
        // of the other part is 0 or at least 2^-54.
        constexpr double kNegligible = 0x1p-30;
        const double xxLow = std::fabs(x) < kNegligible ? 0.0 : squareError(x, xx);
        const double yyLow = std::fabs(y) < kNegligible ? 0.0 : squareError(y, yy);
        double s1 = 0.0, e1 = 0.0, s2 = 0.0, e2 = 0.0;
        twoSum(xx, -1.0, s1, e1);
        twoSum(s1, yy, s2, e2);
        m.form = LogModulus::Form::NearOne;
        m.squaresLessOne = s2 + (e1 + e2 + xxLow + yyLow);
        return m;
    }
    constexpr double kSmall = 0x1p-500, kLarge = 0x1p500;
    if (large > kSmall && large < kLarge) {
        m.form = LogModulus::Form::Squares;
        m.squares = x * x + y * y;
        return m;
    }
    // 2^-+600 (exact) brings the larger part between 2^-474 and 2^424.
    m.form = LogModulus::Form::Scaled;
    m.exponent = large <= kSmall ? -600 : 600;
    const double factor = large <= kSmall ? 0x1p600 : 0x1p-600;
    const double xs = x * factor, ys = y * factor;
    m.squares = xs * xs + ys * ys;
    return m;
}

// z ^ n by repeated squaring: exact where the products are, so (1+i)^2 = 2i and i^2 = -1.
Complex integerPower(Complex z, std::int64_t n)
{
    std::uint64_t e = static_cast<std::uint64_t>(n < 0 ? -n : n);
    Complex result{1.0, 0.0};
    while (e) {
        if (e & 1u)
            result = chk(Complex{result.x * z.x - result.y * z.y, result.x * z.y + result.y * z.x});
        e >>= 1;
        if (e)
            z = C_Sqr(z);
    }
    return n < 0 ? reciprocal(result) : result;
}

} // namespace

Complex cPow(double a, double b, double c, double d)
{
    constexpr double kLargestSquaredExponent = 2147483648.0; // 2^31
    if (d == 0.0 && std::abs(c) <= kLargestSquaredExponent && c == std::trunc(c) &&
        (a != 0.0 || b != 0.0))
        return integerPower(Complex{a, b}, static_cast<std::int64_t>(c));
    // A half-integer exponent: the whole power times the square root, whose parts keep their
    // digits where the angle of the polar form would round a part near 0 to its noise.
    if (d == 0.0 && std::abs(c) <= 64.0 && 2.0 * c == std::trunc(2.0 * c) &&
        (a != 0.0 || b != 0.0)) {
        const Complex root = cSqr(a, b);
        const Complex whole = integerPower(Complex{a, b}, static_cast<std::int64_t>(std::floor(c)));
        return chk(Complex{whole.x * root.x - whole.y * root.y, whole.x * root.y + whole.y * root.x});
    }
    if (a == 0.0 && b == 0.0) ln(0.0); // the logarithm of 0 fails
    chk(a);
    chk(b);
    const LogModulus m = logModulus(a, b);
    // The angle of the base from both parts (the axis values as they were).
    const double theta = b != 0.0 ? angleOf(a, b) : (a > 0 ? 0.0 : kPi);
    // ln |z| turns the angle unless the exponent is real; near |z| = 1 it gives the modulus.
    const bool nearOne = m.form == LogModulus::Form::NearOne;
    const double lnAbs = d != 0.0 || nearOne ? m.value() : 0.0;
    double modulus = 0.0;
    if (nearOne) {
        modulus = ex(c * lnAbs); // ln |z| holds the digits that |z| itself does not
    } else if (m.form == LogModulus::Form::Squares) {
        modulus = chk(std::pow(m.squares, c / 2.0));
    } else {
        // |z|^c = (h^2)^(c/2) 2^(e c), the power of two split into its whole and fractional part.
        const double t = chk(m.exponent * c);
        const double whole = std::floor(t);
        modulus = std::ldexp(std::pow(m.squares, c / 2.0) * std::exp2(t - whole),
                             static_cast<int>(std::clamp(whole, -4000.0, 4000.0)));
    }
    modulus = chk(chk(modulus) * ex(-d * theta));
    const double angle = chk(c * theta + d * lnAbs);
    return polarToComplex(modulus, angle);
}

double euler(double x, double y, double& arg)
{
    const double modulus = Pythag2(x, y);
    if (x > 0 && y > 0)
        arg = std::atan(y / x);
    else if (x > 0 && y < 0)
        arg = 6.28318530717958 + std::atan(y / x);
    else if (x < 0)
        arg = std::atan(y / x) + kPi;
    else if (x == 0 && y > 0)
        arg = kHalfPi;
    else if (x == 0 && y < 0)
        arg = -kHalfPi;
    else
        arg = 0.0;
    return modulus;
}

Complex cSin(double x, double y)
{
    return chk(Complex{std::sin(x) * CosH(y), std::cos(x) * SinH(y)});
}

Complex cCos(double x, double y)
{
    return chk(Complex{std::cos(x) * CosH(y), -std::sin(x) * SinH(y)});
}

// tan z = -i tanh(iz)
Complex cTan(double x, double y)
{
    const Complex w = cTanh(-y, x);
    return Complex{w.y, -w.x};
}

Complex cExp(double x, double y)
{
    const double m = ex(x);
    return chk(Complex{m * std::cos(y), m * std::sin(y)});
}

Complex cLn(double x, double y)
{
    if (y != 0.0) {
        chk(x);
        return Complex{logModulus(x, y).value(), angleOf(x, y)};
    }
    if (x > 0.0)
        return Complex{ln(x), 0.0};
    return Complex{ln(std::fabs(x)), kPi};
}

Complex cSqr(double x, double y)
{
    if (x == 0.0 && y == 0.0) return Complex{0.0, 0.0};
    chk(x);
    chk(y);
    // Parts scaled by an even power of two near 1: the modulus and r + |x| stay in range at
    // both ends of it, and the root scales back exactly by half that power.
    const int e = std::ilogb(std::max(std::fabs(x), std::fabs(y))) & ~1;
    const double xs = std::ldexp(x, -e), ys = std::ldexp(y, -e);
    // r >= |x| holds exactly; rounding must not break it.
    const double r = std::max(std::hypot(xs, ys), std::fabs(xs));
    // The larger part from r + |x|, the other from y / (2 larger): no cancellation for x < 0.
    const double larger = std::sqrt((r + std::fabs(xs)) / 2.0);
    const double other = std::fabs(ys) / (2.0 * larger);
    const double s = (y == 0.0 && x < 0.0) ? 1.0 : sgn(y);
    const Complex z = x >= 0.0 ? Complex{larger, s * other} : Complex{other, s * larger};
    return chk(Complex{std::ldexp(z.x, e / 2), std::ldexp(z.y, e / 2)});
}

Complex cSgn(double x, double y)
{
    const double h = Pythag2(x, y);
    if (h == 0.0)
        return Complex{0.0, 0.0};
    return Complex{x / h, y / h};
}

Complex cArctan(double x, double y)
{
    if (x == 0.0 && std::fabs(y) == 1.0) throw checked::ArithmeticError(Kind::InvalidArgument);
    return result(std::atan(cutFromImaginaryAxis(x, y)));
}

Complex cCot(double x, double y)
{
    return reciprocal(cTan(x, y));
}

Complex cSinh(double x, double y)
{
    return chk(Complex{SinH(x) * std::cos(y), CosH(x) * std::sin(y)});
}

Complex cCosh(double x, double y)
{
    return chk(Complex{CosH(x) * std::cos(y), SinH(x) * std::sin(y)});
}

// Kahan's form: with t = tan y, b = 1 + t^2, s = sinh x,
// tanh z = (b s cosh x + i t) / (1 + b s^2), without cancellation anywhere; beyond |x| = 22
// the real part is +-1 and the imaginary part 2 sin 2y e^(-2|x|) to the last digit.
Complex cTanh(double x, double y)
{
    if (std::fabs(x) > 22.0)
        return Complex{sgn(x), 2.0 * std::sin(2.0 * y) * std::exp(-2.0 * std::fabs(x))};
    const double t = std::tan(y);
    const double b = 1.0 + t * t;
    const double s = std::sinh(x);
    const double d = chk(1.0 + b * s * s);
    return chk(Complex{b * s * std::cosh(x) / d, t / d});
}

Complex cSec(double x, double y)
{
    return reciprocal(cCos(x, y));
}

Complex cCosec(double x, double y)
{
    return reciprocal(cSin(x, y));
}

Complex cArcsin(double x, double y)
{
    return result(std::asin(cutFromRealAxis(x, y)));
}

Complex cArccos(double x, double y)
{
    return result(std::acos(cutFromRealAxis(x, y)));
}

Complex cArcsec(double x, double y)
{
    if (onAxis(x, y)) return ofReciprocal(cArccos, x, y);
    return result(arccosOfReciprocal(x, y));
}

Complex cArccosec(double x, double y)
{
    if (onAxis(x, y)) return ofReciprocal(cArcsin, x, y);
    return result(arcsinOfReciprocal(x, y));
}

Complex cArccot(double x, double y)
{
    if (onAxis(x, y)) return ofReciprocal(cArctan, x, y);
    // arctan(1/z) = -i artanh(i/z) = -i artanh(1/(-iz))
    return result(rotated(artanhOfReciprocal, x, y));
}

Complex cCoth(double x, double y)
{
    return reciprocal(cTanh(x, y));
}

Complex cCosech(double x, double y)
{
    return reciprocal(cSinh(x, y));
}

Complex cSech(double x, double y)
{
    return reciprocal(cCosh(x, y));
}

Complex cArsinh(double x, double y)
{
    return result(std::asinh(cutFromImaginaryAxis(x, y)));
}

Complex cArcosh(double x, double y)
{
    return result(std::acosh(Cx{x, y != 0.0 ? y : 0.0}));
}

Complex cArtanh(double x, double y)
{
    if (y == 0.0 && x == 1.0) throw checked::ArithmeticError(Kind::DivisionByZero);
    if (y == 0.0 && x == -1.0) throw checked::ArithmeticError(Kind::InvalidArgument);
    return result(std::atanh(cutFromRealAxis(x, y)));
}

Complex cArsech(double x, double y)
{
    if (onAxis(x, y)) return ofReciprocal(cArcosh, x, y);
    return result(arcoshOfReciprocal(x, y));
}

Complex cArcosech(double x, double y)
{
    if (onAxis(x, y)) return ofReciprocal(cArsinh, x, y);
    // arsinh(1/z) = -i arcsin(i/z) = -i arcsin(1/(-iz))
    return result(rotated(arcsinOfReciprocal, x, y));
}

Complex cArcoth(double x, double y)
{
    if (onAxis(x, y)) return ofReciprocal(cArtanh, x, y);
    return result(artanhOfReciprocal(x, y));
}

namespace {

// sqrt(x^2 - 1) for |x| >= 1 as sqrt(|x| - 1) sqrt(|x| + 1): exact factors near +-1, no
// overflow for |x| beyond 1e154.
double rootOfSquareLessOne(double x)
{
    return std::sqrt(std::fabs(x) - 1.0) * std::sqrt(std::fabs(x) + 1.0);
}

} // namespace

// The arccosine and arcsine of the rounded 1/x would lose the digits near x = +-1.
double arcsecReal(double x)
{
    ArcCos(div(1.0, x)); // fails as the arccosine of 1/x does
    return std::atan2(rootOfSquareLessOne(x), x > 0.0 ? 1.0 : -1.0);
}

double arccosecReal(double x)
{
    ArcSin(div(1.0, x));
    return std::atan2(x > 0.0 ? 1.0 : -1.0, rootOfSquareLessOne(x));
}

// Below this magnitude 1/x may leave the range while the inverse functions of it have values.
constexpr double kReciprocalOverflows = 1e-300;

double arccotReal(double x)
{
    if (x != 0.0 && std::fabs(x) < kReciprocalOverflows)
        return std::copysign(std::numbers::pi / 2.0, x) - x;
    return std::atan(div(1.0, x));
}

// Beyond |x| = 700 e^-|x| is the whole of e^|x| -+ e^-|x| to the last digit: 2 e^-|x|, which
// falls below the range with the values rather than overflowing. Both keep their digits near 0.
constexpr double kExponentialTail = 700.0;

double cosechReal(double x)
{
    if (std::fabs(x) > kExponentialTail) return std::copysign(2.0 * std::exp(-std::fabs(x)), x);
    return div(1.0, std::sinh(x));
}

double sechReal(double x)
{
    if (std::fabs(x) > kExponentialTail) return 2.0 * std::exp(-std::fabs(x));
    return div(2.0, chk(ex(x) + ex(-x)));
}

double cothReal(double x)
{
    return div(1.0, std::tanh(x)); // 1 or -1 where e^|x| leaves the range
}

double arsinhReal(double x)
{
    // Without the cancellation of ln(x + sqrt(x^2 + 1)) for negative and for small x.
    return std::asinh(x);
}

double arcoshReal(double x)
{
    if (!(x >= 1.0)) throw checked::ArithmeticError(Kind::InvalidArgument);
    return std::acosh(chk(x));
}

double artanhReal(double x)
{
    // ln((1 + x) / (1 - x)) / 2 fails as the logarithm would: at -1 and beyond +-1 with an
    // invalid argument, at 1 with a division by zero.
    if (x == 1.0) throw checked::ArithmeticError(Kind::DivisionByZero);
    if (!(std::fabs(x) < 1.0)) throw checked::ArithmeticError(Kind::InvalidArgument);
    return std::atanh(x);
}

double arsechReal(double x)
{
    // ln(2/x) where 1/x would leave the range.
    if (x > 0.0 && x < kReciprocalOverflows) return std::numbers::ln2 - std::log(x);
    arcoshReal(div(1.0, x)); // fails as arcosh of 1/x does
    // ln((1 + sqrt(1 - x^2)) / x) for 0 < x <= 1, without the rounding of 1/x near 1.
    return std::log1p((1.0 - x + std::sqrt((1.0 - x) * (1.0 + x))) / x);
}

double arcosechReal(double x)
{
    if (x != 0.0 && std::fabs(x) < kReciprocalOverflows)
        return std::copysign(std::numbers::ln2 - std::log(std::fabs(x)), x);
    return arsinhReal(div(1.0, x));
}

double arcothReal(double x)
{
    if (!(std::fabs(x) > 1.0))
        return artanhReal(div(1.0, x)); // fails as artanh of 1/x does
    // ln((x + 1) / (x - 1)) / 2 with x - 1 exact: digits near +-1 kept.
    const double a = std::fabs(x);
    return std::copysign(std::log1p(2.0 / (a - 1.0)) / 2.0, x);
}

}  // namespace modMathGeneral
