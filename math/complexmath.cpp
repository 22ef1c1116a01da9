#include "math/complexmath.h"

#include "platform/core/checked.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>
#include <utility>

#include <mpfr.h>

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

using Kind = checked::ArithmeticError::Kind;

// The inverse functions in long double: no step of theirs leaves the range or falls below the
// double's normal numbers for parts of doubles, and each part is rounded to a double once.
using Wide = long double;
using Cx = std::complex<Wide>;

// Minus zero becomes zero: a result shows no "-0".
Complex result(Cx w)
{
    return chk(Complex{static_cast<double>(w.real()) + 0.0, static_cast<double>(w.imag()) + 0.0});
}

// On a branch cut the value is the limit from the side counter-clockwise of it, as the
// principal logarithm and square root give it (arcsin 2 = pi/2 - 1.317i, arctan 2i = pi/2 +
// 0.549i). The standard functions read that side from the sign of a zero part.
Cx cutFromRealAxis(Wide x, Wide y) // the cuts (-inf, -1] and [1, inf)
{
    return {x, y != 0.0L ? y : (x > 0.0L ? -0.0L : 0.0L)};
}

Cx cutFromImaginaryAxis(Wide x, Wide y) // the cuts (-inf i, -i] and [i, inf i)
{
    return {x != 0.0L ? x : (y < 0.0L ? -0.0L : 0.0L), y};
}

Cx arcsinOf(Wide x, Wide y) {
    return std::asin(cutFromRealAxis(x, y));
}

Cx arccosOf(Wide x, Wide y) {
    return std::acos(cutFromRealAxis(x, y));
}

Cx arctanOf(Wide x, Wide y) {
    if (x == 0.0L && std::fabs(y) == 1.0L) throw checked::ArithmeticError(Kind::InvalidArgument);
    return std::atan(cutFromImaginaryAxis(x, y));
}

Cx arsinhOf(Wide x, Wide y) {
    return std::asinh(cutFromImaginaryAxis(x, y));
}

Cx arcoshOf(Wide x, Wide y) {
    return std::acosh(Cx{x, y != 0.0L ? y : 0.0L});
}

Cx artanhOf(Wide x, Wide y) {
    if (y == 0.0L && x == 1.0L) throw checked::ArithmeticError(Kind::DivisionByZero);
    if (y == 0.0L && x == -1.0L) throw checked::ArithmeticError(Kind::InvalidArgument);
    return std::atanh(cutFromRealAxis(x, y));
}

// 1/z, exact to the long double's last bit (and its zero parts signed as a quotient signs them).
Cx reciprocalOf(double x, double y) {
    const Wide norm = Wide(x) * x + Wide(y) * y;
    if (norm == 0.0L) throw checked::ArithmeticError(Kind::DivisionByZero);
    return {x / norm, -y / norm};
}

// z = x + iy, its reciprocal as the argument of another function.
template <typename F> Complex ofReciprocal(F f, double x, double y) {
    const Cx w = reciprocalOf(x, y);
    return result(f(w.real(), w.imag()));
}

// The inverse functions of 1/z, for z off both axes. They are written with z -+ 1 and z -+ i
// formed exactly, so that 1/z, rounded, does not spoil them near the branch points (arcsec
// of 1 + 5e-9i), and with Kahan's forms of arcsin, arccos and arcosh, which have no
// cancellation: with s1 = sqrt(1 - w) and s2 = sqrt(1 + w),
//   arcsin w = atan(Re w / Re(s1 s2)) + i asinh(Im(conj(s1) s2)),
//   arccos w = 2 atan(Re s1 / Re s2) + i asinh(Im(conj(s2) s1)),
//   arcosh w = asinh(Re(conj(t1) t2)) + 2i atan(Im t1 / Re t2), t1,2 = sqrt(w -+ 1).
// 1 - 1/z and 1 + 1/z, each part one quotient without cancellation:
// 1 -+ 1/z = (x (x -+ 1) + y^2) / |z|^2 +- i y / |z|^2.
struct Shifted {
    Cx minus;
    Cx plus;
};

Shifted shiftedReciprocal(Wide x, Wide y) {
    const Wide n2 = x * x + y * y;
    return {{(x * (x - 1.0L) + y * y) / n2, y / n2}, {(x * (x + 1.0L) + y * y) / n2, -y / n2}};
}

Cx arcsinOfReciprocal(Wide x, Wide y) {
    const Shifted q = shiftedReciprocal(x, y);
    const Cx s1 = std::sqrt(q.minus);
    const Cx s2 = std::sqrt(q.plus);
    const Wide reW = x / (x * x + y * y);
    return {std::atan2(reW, s1.real() * s2.real() - s1.imag() * s2.imag()),
            std::asinh(s1.real() * s2.imag() - s1.imag() * s2.real())};
}

Cx arccosOfReciprocal(Wide x, Wide y) {
    const Shifted q = shiftedReciprocal(x, y);
    const Cx s1 = std::sqrt(q.minus);
    const Cx s2 = std::sqrt(q.plus);
    return {2.0L * std::atan2(s1.real(), s2.real()),
            std::asinh(s2.real() * s1.imag() - s2.imag() * s1.real())};
}

Cx arcoshOfReciprocal(Wide x, Wide y) {
    const Shifted q = shiftedReciprocal(x, y);
    const Cx t1 = std::sqrt(-q.minus); // sqrt(1/z - 1)
    const Cx t2 = std::sqrt(q.plus);   // sqrt(1/z + 1)
    return {std::asinh(t1.real() * t2.real() + t1.imag() * t2.imag()),
            2.0L * std::atan2(t1.imag(), t2.real())};
}

// artanh(1/z) = ln((z + 1) / (z - 1)) / 2 from |z -+ 1| and the angle between them.
Cx artanhOfReciprocal(Wide x, Wide y) {
    constexpr Wide kHuge = 1e150L;
    const Wide n2 = x * x + y * y;
    if (std::fabs(x) > kHuge || std::fabs(y) > kHuge) // artanh w = w to the last digit
        return {x / n2, -y / n2};
    const Wide below = (x - 1.0L) * (x - 1.0L) + y * y; // |z - 1|^2
    const Wide u = 4.0L * x / below;                    // |z + 1|^2 / |z - 1|^2 - 1
    const Wide re =
        std::fabs(u) < 0.5L
            ? std::log1p(u) / 4.0L
            : (std::log(std::hypot(x + 1.0L, y)) - std::log(std::hypot(x - 1.0L, y))) / 2.0L;
    return {re, std::atan2(-2.0L * y, (x - 1.0L) * (x + 1.0L) + y * y) / 2.0L};
}

// -i f(-iz): the hyperbolic twin of a trigonometric inverse, and back.
template <typename F> Cx rotated(F f, Wide x, Wide y) {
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
    return chk(Complex{checked::productDifference(z.x, z.x, z.y, z.y), 2.0 * z.x * z.y});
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

using WideComplex = std::complex<Wide>;

// z ^ n by repeated squaring, with a bound of its relative error: a product of values whose
// relative errors are e and f, its parts rounded with the unit r, is off by at most
// e + f + e f + 3 r of its modulus (a part rounds |ur vr| + |ui vi| <= |u| |v| twice, and both
// parts together are sqrt 2 of one). A part is settled, and rounds to the double it should,
// where the bound is below 2^-58 of it or far below the least subnormal, where it lies beyond
// the double range, and where it is 0 on an axis (a base on an axis keeps the other part 0).
bool partSettled(Wide part, Wide modulus, Wide relativeError, bool axis)
{
    if (relativeError == 0.0L || (axis && part == 0.0L)) return true;
    const Wide p = std::fabs(part), error = relativeError * modulus;
    return error <= 0x1p-58L * p || error <= 0x1p-1080L ||
           (p >= 0x1p1025L && relativeError < 0x1p-10L);
}

constexpr Wide kWideUnit = 0x1p-64L;

// z ^ n in long double (whose range holds every step for |n| <= 2^31 beside the double's):
// empty when a step leaves that range; settled tells whether both parts are.
std::optional<WideComplex> integerPower(double a, double b, std::int64_t n, bool& settled) {
    std::uint64_t e = static_cast<std::uint64_t>(n < 0 ? -n : n);
    WideComplex z{a, b}, result{1.0L, 0.0L};
    Wide zError = 0.0L, resultError = 0.0L;
    bool one = true; // result is still the exact 1
    const auto times = [](WideComplex u, WideComplex v) {
        return WideComplex{u.real() * v.real() - u.imag() * v.imag(),
                           u.real() * v.imag() + u.imag() * v.real()};
    };
    while (e) {
        if (e & 1u) {
            if (one) {
                result = z;
                resultError = zError;
                one = false;
            } else {
                result = times(result, z);
                resultError += zError + resultError * zError + 3.0L * kWideUnit;
            }
        }
        e >>= 1;
        if (e) {
            z = times(z, z);
            zError = 2.0L * zError + zError * zError + 3.0L * kWideUnit;
        }
    }
    if (!std::isfinite(result.real()) || !std::isfinite(result.imag())) return std::nullopt;
    if (n < 0) {
        const Wide norm = result.real() * result.real() + result.imag() * result.imag();
        if (!std::isfinite(norm)) return std::nullopt;
        result = WideComplex{result.real() / norm, -result.imag() / norm};
        resultError += 4.0L * kWideUnit;
    }
    const bool axis = a == 0.0 || b == 0.0;
    const Wide modulus = std::hypot(result.real(), result.imag());
    settled = partSettled(result.real(), modulus, resultError, axis) &&
              partSettled(result.imag(), modulus, resultError, axis);
    return result;
}

// The same power in MPFR at `bits` bits, for a base whose long double power is finite (so is
// every step here): false when the bound leaves a part unsettled at this precision. A step
// that rounds nothing adds nothing to the bound, so that a part that cancels to 0 exactly is 0.
bool bigIntegerPower(double a, double b, std::int64_t n, mpfr_prec_t bits, Complex& out)
{
    mpfr_t zr, zi, rr, ri, t1, t2, t3;
    mpfr_inits2(bits, zr, zi, rr, ri, t1, t2, t3, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_d(zr, a, MPFR_RNDN);
    mpfr_set_d(zi, b, MPFR_RNDN);
    const Wide unit = std::ldexp(1.0L, -static_cast<int>(bits));
    // u v into u; true when no step rounded (u and v may be one).
    const auto times = [&](mpfr_ptr ur, mpfr_ptr ui, mpfr_srcptr vr, mpfr_srcptr vi) {
        int rounded = mpfr_mul(t1, ur, vr, MPFR_RNDN);
        rounded |= mpfr_mul(t2, ui, vi, MPFR_RNDN);
        rounded |= mpfr_mul(t3, ur, vi, MPFR_RNDN);
        rounded |= mpfr_fma(ui, ui, vr, t3, MPFR_RNDN);
        rounded |= mpfr_sub(ur, t1, t2, MPFR_RNDN);
        return rounded == 0;
    };
    std::uint64_t e = static_cast<std::uint64_t>(n < 0 ? -n : n);
    Wide zError = 0.0L, resultError = 0.0L;
    bool one = true;
    while (e) {
        if (e & 1u) {
            if (one) {
                mpfr_set(rr, zr, MPFR_RNDN);
                mpfr_set(ri, zi, MPFR_RNDN);
                resultError = zError;
                one = false;
            } else if (!times(rr, ri, zr, zi) || resultError != 0.0L || zError != 0.0L) {
                resultError += zError + resultError * zError + 3.0L * unit;
            }
        }
        e >>= 1;
        if (e && (!times(zr, zi, zr, zi) || zError != 0.0L))
            zError = 2.0L * zError + zError * zError + 3.0L * unit;
    }
    if (n < 0) {
        int rounded = mpfr_sqr(t1, rr, MPFR_RNDN);
        rounded |= mpfr_fma(t1, ri, ri, t1, MPFR_RNDN);
        rounded |= mpfr_div(rr, rr, t1, MPFR_RNDN);
        rounded |= mpfr_div(ri, ri, t1, MPFR_RNDN);
        mpfr_neg(ri, ri, MPFR_RNDN);
        if (rounded != 0 || resultError != 0.0L) resultError += 4.0L * unit;
    }
    // The parts and the modulus in long double, whose range holds every step of such a power.
    const Wide re = mpfr_get_ld(rr, MPFR_RNDN), im = mpfr_get_ld(ri, MPFR_RNDN);
    const bool axis = a == 0.0 || b == 0.0;
    const Wide modulus = std::hypot(re, im);
    const bool settled = partSettled(re, modulus, resultError, axis) &&
                         partSettled(im, modulus, resultError, axis);
    out = Complex{mpfr_get_d(rr, MPFR_RNDN) + 0.0, mpfr_get_d(ri, MPFR_RNDN) + 0.0};
    mpfr_clears(zr, zi, rr, ri, t1, t2, t3, static_cast<mpfr_ptr>(nullptr));
    return settled;
}

// Numbers of MPFR at the precision of the scope that made them: just what the polar power
// needs.
class Big {
public:
    // The precision of the numbers made while it lives.
    class Precision {
    public:
        explicit Precision(mpfr_prec_t bits) : previous_(current) { current = bits; }
        ~Precision() { current = previous_; }
        Precision(const Precision&) = delete;
        Precision& operator=(const Precision&) = delete;

    private:
        mpfr_prec_t previous_;
    };

    Big() { mpfr_init2(v_, current); }
    Big(double x) : Big() { mpfr_set_d(v_, x, MPFR_RNDN); }
    Big(const Big& o) : Big() { mpfr_set(v_, o.v_, MPFR_RNDN); }
    Big& operator=(const Big& o) {
        mpfr_set(v_, o.v_, MPFR_RNDN);
        return *this;
    }
    ~Big() { mpfr_clear(v_); }

    static Big halfPi() {
        Big r;
        mpfr_const_pi(r.v_, MPFR_RNDN);
        mpfr_div_2ui(r.v_, r.v_, 1, MPFR_RNDN);
        return r;
    }
    double toDouble() const { return mpfr_get_d(v_, MPFR_RNDN); }
    Wide toWide() const { return mpfr_get_ld(v_, MPFR_RNDN); }
    bool isZero() const { return mpfr_zero_p(v_) != 0; }

    friend Big operator+(const Big& x, const Big& y) { return apply(mpfr_add, x, y); }
    friend Big operator-(const Big& x, const Big& y) { return apply(mpfr_sub, x, y); }
    friend Big operator*(const Big& x, const Big& y) { return apply(mpfr_mul, x, y); }
    friend Big operator/(const Big& x, const Big& y) { return apply(mpfr_div, x, y); }
    friend Big operator-(const Big& x) { return apply(mpfr_neg, x); }
    friend Big atan(const Big& x) { return apply(mpfr_atan, x); }
    friend Big log(const Big& x) { return apply(mpfr_log, x); }
    friend Big exp(const Big& x) { return apply(mpfr_exp, x); }
    friend Big sin(const Big& x) { return apply(mpfr_sin, x); }
    friend Big cos(const Big& x) { return apply(mpfr_cos, x); }
    friend Big hypot(const Big& x, const Big& y) { return apply(mpfr_hypot, x, y); }
    friend Big pow(const Big& x, const Big& y) { return apply(mpfr_pow, x, y); }

private:
    template <typename F> static Big apply(F f, const Big& x) {
        Big r;
        f(r.v_, x.v_, MPFR_RNDN);
        return r;
    }
    template <typename F> static Big apply(F f, const Big& x, const Big& y) {
        Big r;
        f(r.v_, x.v_, y.v_, MPFR_RNDN);
        return r;
    }

    static thread_local mpfr_prec_t current;
    mpfr_t v_;
};

thread_local mpfr_prec_t Big::current = 128;

// The same few operations of the long double.
struct WideOps {
    static Wide halfPi() { return std::numbers::pi_v<Wide> / 2.0L; }
    static double toDouble(Wide x) { return static_cast<double>(x); }
    static Wide toWide(Wide x) { return x; }
    static bool isZero(Wide x) { return x == 0.0L; }
};

struct BigOps {
    static Big halfPi() { return Big::halfPi(); }
    static double toDouble(const Big& x) { return x.toDouble(); }
    static Wide toWide(const Big& x) { return x.toWide(); }
    static bool isZero(const Big& x) { return x.isZero(); }
};

struct PolarPower {
    Complex value;   // a part beyond the double range is +-inf
    bool determined; // every part to better than a quarter of its last bit
};

// (a + ib)^(c + id) in the polar form at a precision of `bits` bits (R and its Ops). The angle
// of the base is taken as q quarter turns and a rest r (atan of the smaller part over the larger,
// exact 0 on the axes), and c q as a whole number n and a fraction f, so that the angle of the
// result is n quarter turns, exactly, and the rest f pi/2 + c r + d ln|z|, whose digits the
// precision keeps: a part near 0 beside a large one is its own small number, not the noise of
// the angle. Each part's error is bounded from the sizes of the terms; `determined` tells
// whether all of them are below a quarter of the double's last bit.
template <typename R, typename Ops>
PolarPower polarPower(double a, double b, double c, double d, int bits) {
    using std::atan, std::cos, std::exp, std::hypot, std::log, std::pow, std::sin;
    const R ra(a), rb(b), rc(c), rd(d);
    int q = 0;
    R r(0.0);
    if (b == 0.0) {
        q = a > 0.0 ? 0 : 2;
    } else if (std::fabs(b) <= std::fabs(a)) {
        q = a > 0.0 ? 0 : (b > 0.0 ? 2 : -2);
        r = atan(rb / ra);
    } else {
        q = b > 0.0 ? 1 : -1;
        r = -atan(ra / rb);
    }
    const R halfPi = Ops::halfPi();
    const R modulusOfBase = hypot(ra, rb);
    const R lnAbs = log(modulusOfBase);
    const double cq = c * q; // exact: q is 0, +-1 or +-2
    const double n = std::nearbyint(cq);
    const double f = cq - n; // exact, |f| <= 1/2
    const R theta = R(double(q)) * halfPi + r;
    const R rest = R(f) * halfPi + rc * r + rd * lnAbs;
    const R modulus = d == 0.0 ? pow(modulusOfBase, rc) : exp(rc * lnAbs - rd * theta);
    R x = cos(rest), y = sin(rest);
    switch (static_cast<int>(std::fmod(std::fmod(n, 4.0) + 4.0, 4.0))) {
    case 1:
        std::swap(x, y), x = -x;
        break;
    case 2:
        x = -x, y = -y;
        break;
    case 3:
        std::swap(x, y), y = -y;
        break;
    default:
        break;
    }
    // An exact zero of the rest: on an axis, with no fraction of a quarter turn, and no turn by
    // d ln|z| (d = 0 or |z| = 1 exactly).
    const bool unitOnAxis = (a == 0.0 && std::fabs(b) == 1.0) || (b == 0.0 && std::fabs(a) == 1.0);
    const bool exactRest = f == 0.0 && (Ops::isZero(r) || c == 0.0) && (d == 0.0 || unitOnAxis);
    const auto part = [&](const R& t) { return Ops::isZero(t) ? R(0.0) : modulus * t; };
    const R re = part(x), im = part(y);

    // Error bounds (relative, of the modulus; absolute, of the rest), in units of 2^-bits.
    const Wide unit = std::ldexp(Wide(1), 3 - bits);
    const Wide aLn = std::fabs(Ops::toWide(lnAbs)), aTheta = std::fabs(Ops::toWide(theta));
    const Wide modulusError =
        unit * (1 + std::fabs(c) * (1 + (d == 0.0 ? 0 : aLn)) + std::fabs(d) * (1 + aTheta));
    const Wide restError =
        unit * (std::fabs(f) + std::fabs(Ops::toWide(rc * r)) + std::fabs(d) * (1 + aLn));
    const Wide m = std::fabs(Ops::toWide(modulus));
    const auto settled = [&](const R& partValue) {
        const Wide p = std::fabs(Ops::toWide(partValue));
        if (Ops::isZero(partValue) && exactRest) return true;
        if (std::isinf(p) || std::isinf(m)) return true; // beyond the range, whatever the digits
        const Wide error = p * (modulusError + unit) + m * restError;
        constexpr Wide kQuarterBit = 0x1p-55L;
        return error <= kQuarterBit * p || p + error < 0x1p-1076L || p - error > 0x1p1024L;
    };
    return {Complex{Ops::toDouble(re) + 0.0, Ops::toDouble(im) + 0.0}, settled(re) && settled(im)};
}

// The power with parts beyond the double range as +-inf (the parts within it keep their value).
Complex powerParts(double a, double b, double c, double d) {
    if (a == 0.0 && b == 0.0) ln(0.0); // the logarithm of 0 fails
    chk(a);
    chk(b);
    constexpr double kLargestSquaredExponent = 2147483648.0; // 2^31
    if (d == 0.0 && std::abs(c) <= kLargestSquaredExponent && c == std::trunc(c)) {
        const auto n = static_cast<std::int64_t>(c);
        bool settled = false;
        if (const auto w = integerPower(a, b, n, settled)) {
            if (settled)
                return Complex{static_cast<double>(w->real()) + 0.0,
                               static_cast<double>(w->imag()) + 0.0};
            // Parts that cancel: more bits until the bound settles them, as far as the exact
            // power of the doubles can ask (2^31 steps, a part 2^-16000 of the modulus).
            Complex big{};
            for (mpfr_prec_t bits = 128; bits <= 16384; bits *= 2)
                if (bigIntegerPower(a, b, n, bits, big)) break;
            return big;
        }
    }
    const PolarPower wide = polarPower<Wide, WideOps>(a, b, c, d, 64);
    if (wide.determined) return wide.value;
    // Enough bits for every part: doubled until the bounds hold, as far as the parts of doubles
    // can ask (a part 2^-2100 of the other, an angle of 2^1030 turns).
    constexpr int kMostBits = 16384;
    PolarPower big{};
    for (int bits = 128; bits <= kMostBits; bits *= 2) {
        const Big::Precision precision(bits);
        big = polarPower<Big, BigOps>(a, b, c, d, bits);
        if (big.determined) break;
    }
    return big.value;
}

// The functions of e^z in long double, whose range holds e^|x| where the double's does not and
// whose normal numbers reach far below the double's subnormal ones: each part is rounded to a
// double once, at the end, so that a part within the range is neither lost to an overflow of
// e^|x| on the way nor to the rounding of a subnormal step.

// Beyond this e^-2|x| is below 2^-140 of every part of sech and cosech (the sine and cosine of
// a double are at least about 2^-62 where they are not 0): the one-sided forms hold.
constexpr Wide kOneSided = 50.0L;

// A part beyond the double range fails as an overflow.
Complex narrowed(WideComplex w) {
    return chk(Complex{static_cast<double>(w.real()) + 0.0, static_cast<double>(w.imag()) + 0.0});
}

WideComplex reciprocalOf(WideComplex w) {
    const Wide norm = w.real() * w.real() + w.imag() * w.imag();
    if (norm == 0.0L) throw checked::ArithmeticError(Kind::DivisionByZero);
    return {w.real() / norm, -w.imag() / norm};
}

// sinh and cosh (and sin and cos of their imaginary part) fail where e^|t| leaves the double
// range, as the real ones do.
void hyperbolicRange(double t) {
    ex(std::fabs(t));
}

WideComplex expOf(double x, double y) {
    const Wide m = std::exp(Wide(x));
    return {m * std::cos(Wide(y)), m * std::sin(Wide(y))};
}

WideComplex coshOf(double x, double y) {
    return {std::cosh(Wide(x)) * std::cos(Wide(y)), std::sinh(Wide(x)) * std::sin(Wide(y))};
}

WideComplex sinhOf(double x, double y) {
    return {std::sinh(Wide(x)) * std::cos(Wide(y)), std::cosh(Wide(x)) * std::sin(Wide(y))};
}

// Kahan's form: with t = tan y, b = 1 + t^2, s = sinh x, tanh z = (b s cosh x + i t) /
// (1 + b s^2), without cancellation anywhere; beyond kOneSided the real part is +-1 and the
// imaginary part 4 sin y cos y e^(-2|x|) to the last digit.
WideComplex tanhOf(double x, double y) {
    const Wide wx = x, wy = y;
    if (std::fabs(wx) > kOneSided)
        return {x > 0.0 ? 1.0L : -1.0L,
                4.0L * std::sin(wy) * std::cos(wy) * std::exp(-2.0L * std::fabs(wx))};
    const Wide t = std::tan(wy), b = 1.0L + t * t, s = std::sinh(wx);
    const Wide d = 1.0L + b * s * s;
    return {b * s * std::cosh(wx) / d, t / d};
}

// sech z = 2 e^-|x| e^(-+iy) and cosech z = +-2 e^-|x| e^(-+iy) beyond kOneSided, where cosh z
// and sinh z may leave every range while their reciprocals have values.
WideComplex sechOf(double x, double y) {
    if (std::fabs(x) <= kOneSided) return reciprocalOf(coshOf(x, y));
    const Wide e = 2.0L * std::exp(-std::fabs(Wide(x)));
    return {e * std::cos(Wide(y)), (x > 0.0 ? -e : e) * std::sin(Wide(y))};
}

WideComplex cosechOf(double x, double y) {
    if (std::fabs(x) <= kOneSided) return reciprocalOf(sinhOf(x, y));
    const Wide e = 2.0L * std::exp(-std::fabs(Wide(x)));
    return {(x > 0.0 ? e : -e) * std::cos(Wide(y)), -e * std::sin(Wide(y))};
}

} // namespace

Complex cPowParts(double a, double b, double c, double d) {
    return powerParts(a, b, c, d);
}

Complex cPow(double a, double b, double c, double d) {
    return chk(powerParts(a, b, c, d));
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

// sin z = -i sinh(iz), iz = -y + ix; it fails where e^|y| leaves the range, as sinh does.
Complex cSin(double x, double y)
{
    hyperbolicRange(y);
    const WideComplex w = sinhOf(-y, x);
    return narrowed({w.imag(), -w.real()});
}

// cos z = cosh(iz)
Complex cCos(double x, double y)
{
    hyperbolicRange(y);
    return narrowed(coshOf(-y, x));
}

// tan z = -i tanh(iz)
Complex cTan(double x, double y)
{
    const WideComplex w = tanhOf(-y, x);
    return narrowed({w.imag(), -w.real()});
}

Complex cExp(double x, double y)
{
    return narrowed(expOf(x, y));
}

Complex cExpSaturated(double x, double y, double limit) {
    const WideComplex w = expOf(x, y);
    const auto part = [limit](Wide t) {
        if (std::isnan(t)) return 0.0; // e^x beyond every range times a sine of exactly 0
        const double v = static_cast<double>(t);
        return std::isinf(v) ? std::copysign(limit, v) : v + 0.0;
    };
    return Complex{part(w.real()), part(w.imag())};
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
    // In long double, whose range holds |z| and r + |x| of every double and whose normal numbers
    // hold the quotient below: a subnormal part keeps its digits.
    const Wide ax = std::fabs(Wide(x));
    // r >= |x| holds exactly; rounding must not break it.
    const Wide r = std::max(std::hypot(Wide(x), Wide(y)), ax);
    // The larger part from r + |x|, the other from y / (2 larger): no cancellation for x < 0.
    const Wide larger = std::sqrt((r + ax) / 2.0L);
    const Wide other = std::fabs(Wide(y)) / (2.0L * larger);
    const Wide s = (y == 0.0 && x < 0.0) ? 1.0L : sgn(y);
    return result(x >= 0.0 ? Cx{larger, s * other} : Cx{other, s * larger});
}

Complex cSgn(double x, double y)
{
    // |z| in long double: of subnormal parts it keeps every digit.
    const Wide h = std::hypot(Wide(x), Wide(y));
    if (h == 0.0L) return Complex{0.0, 0.0};
    return result(Cx{x / h, y / h});
}

Complex cArctan(double x, double y)
{
    return result(arctanOf(x, y));
}

// cot z = 1 / tan z = i coth(iz)
Complex cCot(double x, double y)
{
    const WideComplex w = reciprocalOf(tanhOf(-y, x));
    return narrowed({-w.imag(), w.real()});
}

Complex cSinh(double x, double y)
{
    hyperbolicRange(x);
    return narrowed(sinhOf(x, y));
}

Complex cCosh(double x, double y)
{
    hyperbolicRange(x);
    return narrowed(coshOf(x, y));
}

Complex cTanh(double x, double y)
{
    return narrowed(tanhOf(x, y));
}

// sec z = sech(iz)
Complex cSec(double x, double y)
{
    return narrowed(sechOf(-y, x));
}

// cosec z = 1 / sin z = i cosech(iz)
Complex cCosec(double x, double y)
{
    const WideComplex w = cosechOf(-y, x);
    return narrowed({-w.imag(), w.real()});
}

Complex cArcsin(double x, double y)
{
    return result(arcsinOf(x, y));
}

Complex cArccos(double x, double y)
{
    return result(arccosOf(x, y));
}

Complex cArcsec(double x, double y)
{
    if (onAxis(x, y)) return ofReciprocal(arccosOf, x, y);
    return result(arccosOfReciprocal(x, y));
}

Complex cArccosec(double x, double y)
{
    if (onAxis(x, y)) return ofReciprocal(arcsinOf, x, y);
    return result(arcsinOfReciprocal(x, y));
}

Complex cArccot(double x, double y)
{
    if (onAxis(x, y)) return ofReciprocal(arctanOf, x, y);
    // arctan(1/z) = -i artanh(i/z) = -i artanh(1/(-iz))
    return result(rotated(artanhOfReciprocal, x, y));
}

Complex cCoth(double x, double y)
{
    return narrowed(reciprocalOf(tanhOf(x, y)));
}

Complex cCosech(double x, double y)
{
    return narrowed(cosechOf(x, y));
}

Complex cSech(double x, double y)
{
    return narrowed(sechOf(x, y));
}

Complex cArsinh(double x, double y)
{
    return result(arsinhOf(x, y));
}

Complex cArcosh(double x, double y)
{
    return result(arcoshOf(x, y));
}

Complex cArtanh(double x, double y)
{
    return result(artanhOf(x, y));
}

Complex cArsech(double x, double y)
{
    if (onAxis(x, y)) return ofReciprocal(arcoshOf, x, y);
    return result(arcoshOfReciprocal(x, y));
}

Complex cArcosech(double x, double y)
{
    if (onAxis(x, y)) return ofReciprocal(arsinhOf, x, y);
    // arsinh(1/z) = -i arcsin(i/z) = -i arcsin(1/(-iz))
    return result(rotated(arcsinOfReciprocal, x, y));
}

Complex cArcoth(double x, double y)
{
    if (onAxis(x, y)) return ofReciprocal(artanhOf, x, y);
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

namespace {

// 2 e^-|x| in long double, rounded once: below the range it is the nearest subnormal, not 0.
double twiceTail(double x) {
    return static_cast<double>(2.0L * std::exp(-std::fabs(static_cast<long double>(x))));
}

} // namespace

double cosechReal(double x)
{
    if (std::fabs(x) > kExponentialTail) return std::copysign(twiceTail(x), x);
    return div(1.0, std::sinh(x));
}

double sechReal(double x)
{
    if (std::fabs(x) > kExponentialTail) return twiceTail(x);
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
