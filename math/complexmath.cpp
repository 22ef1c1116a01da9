#include "math/complexmath.h"

#include "platform/core/checked.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>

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

double SinH(double t)
{
    return chk((ex(t) - ex(-t)) / 2.0);
}

double CosH(double t)
{
    return chk((ex(t) + ex(-t)) / 2.0);
}

Complex add(Complex a, Complex b)
{
    return chk(Complex{a.x + b.x, a.y + b.y});
}

Complex sub(Complex a, Complex b)
{
    return chk(Complex{a.x - b.x, a.y - b.y});
}

Complex half(Complex z)
{
    return Complex{z.x / 2.0, z.y / 2.0};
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

// sqrt(y^2 + x^2 + r1*r2 - 1) and (r1 - r2)/2 are mathematically within range; rounding
// must not push them out of it.
double clampUnit(double t)
{
    return std::clamp(t, -1.0, 1.0);
}

struct ArcParts {
    double ratio;  // (r1 - r2) / 2
    double logPart;  // L, 0 on the real axis
};

ArcParts arcParts(double x, double y)
{
    const double r1 = root(chk(y * y + chk(x * x + 2.0 * x) + 1.0));
    const double r2 = root(chk(y * y + chk(x * x - 2.0 * x) + 1.0));
    ArcParts parts{clampUnit((r1 - r2) / 2.0), 0.0};
    if (y != 0.0) {
        const double inner = std::max(0.0, chk(y * y + x * x + r1 * r2 - 1.0));
        parts.logPart = ln((r1 + r2 + std::sqrt(2.0 * inner)) / 2.0);
    }
    return parts;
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
    const double norm = chk(a * a + b * b);
    double lnAbs = 0.0;
    double theta = 0.0;
    if (b != 0.0) {
        lnAbs = ln(norm) / 2.0;
        theta = sgn(b) * kHalfPi - std::atan(a / b);
    } else {
        lnAbs = ln(a * a) / 2.0;
        theta = a > 0 ? 0.0 : kPi;
    }
    const double modulus = chk(chk(std::pow(norm, c / 2.0)) * ex(-d * theta));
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

Complex cTan(double x, double y)
{
    const double e = ex(2.0 * y);
    const double c = std::cos(x);
    const double s = std::sin(x);
    const double d = chk(4.0 * e * c * c + chk((e - 1.0) * (e - 1.0)));
    return Complex{div(4.0 * e * c * s, d), div(chk((e - 1.0) * (e + 1.0)), d)};
}

Complex cExp(double x, double y)
{
    const double m = ex(x);
    return chk(Complex{m * std::cos(y), m * std::sin(y)});
}

Complex cLn(double x, double y)
{
    if (y != 0.0)
        return Complex{ln(chk(x * x + y * y)) / 2.0, sgn(y) * kHalfPi - std::atan(x / y)};
    if (x > 0.0)
        return Complex{ln(x), 0.0};
    return Complex{ln(std::fabs(x)), kPi};
}

Complex cSqr(double x, double y)
{
    // r >= |x| holds exactly; rounding of x * x must not break it.
    const double r = std::max(std::sqrt(chk(x * x + y * y)), std::fabs(x));
    const double s = (y == 0.0 && x < 0.0) ? 1.0 : sgn(y);
    return chk(Complex{root(2.0 * (r + x)) / 2.0, s * root(2.0 * (r - x)) / 2.0});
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
    if (x == 0.0) {
        const Complex l1 = cLn(1.0 - y, 0.0);
        const Complex l2 = cLn(1.0 + y, 0.0);
        return Complex{(l1.y - l2.y) / 2.0, (l2.x - l1.x) / 2.0};
    }
    const double re = (sgn(x) * kPi - std::atan(div(y + 1.0, x)) + std::atan(div(y - 1.0, x))) / 2.0;
    const double num = chk(x * x + chk((y + 1.0) * (y + 1.0)));
    const double den = chk(x * x + chk((y - 1.0) * (y - 1.0)));
    return Complex{re, ln(div(num, den)) / 4.0};
}

Complex cCot(double x, double y)
{
    return reciprocal(cTan(x, y));
}

Complex cSinh(double x, double y)
{
    return half(sub(cExp(x, y), cExp(-x, -y)));
}

Complex cCosh(double x, double y)
{
    return half(add(cExp(x, y), cExp(-x, -y)));
}

Complex cTanh(double x, double y)
{
    const Complex ep = cExp(x, y);
    const Complex em = cExp(-x, -y);
    return C_Div(sub(ep, em), add(ep, em));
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
    const ArcParts p = arcParts(x, y);
    return Complex{ArcSin(p.ratio), y != 0.0 ? sgn(y) * p.logPart : 0.0};
}

Complex cArccos(double x, double y)
{
    const ArcParts p = arcParts(x, y);
    return Complex{ArcCos(p.ratio), y != 0.0 ? -sgn(y) * p.logPart : 0.0};
}

Complex cArcsec(double x, double y)
{
    return ofReciprocal(cArccos, x, y);
}

Complex cArccosec(double x, double y)
{
    return ofReciprocal(cArcsin, x, y);
}

Complex cArccot(double x, double y)
{
    return ofReciprocal(cArctan, x, y);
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
    Complex w = C_Sqr(newComplex(x, y));
    w.x = chk(w.x + 1.0);
    const Complex s = cSqr(w.x, w.y);
    return cLn(chk(x + s.x), chk(y + s.y));
}

Complex cArcosh(double x, double y)
{
    Complex w = C_Sqr(newComplex(x, y));
    w.x = chk(w.x - 1.0);
    const Complex s = cSqr(w.x, w.y);
    return cLn(chk(x + s.x), chk(y + s.y));
}

Complex cArtanh(double x, double y)
{
    const Complex q = C_Div(Complex{1.0 + x, y}, Complex{1.0 - x, -y});
    return half(cLn(q.x, q.y));
}

Complex cArsech(double x, double y)
{
    return ofReciprocal(cArcosh, x, y);
}

Complex cArcosech(double x, double y)
{
    return ofReciprocal(cArsinh, x, y);
}

Complex cArcoth(double x, double y)
{
    return ofReciprocal(cArtanh, x, y);
}

double arcsecReal(double x)
{
    return ArcCos(div(1.0, x));
}

double arccosecReal(double x)
{
    return ArcSin(div(1.0, x));
}

double arccotReal(double x)
{
    return std::atan(div(1.0, x));
}

double cosechReal(double x)
{
    return div(2.0, chk(ex(x) - ex(-x)));
}

double sechReal(double x)
{
    return div(2.0, chk(ex(x) + ex(-x)));
}

double cothReal(double x)
{
    return div(chk(ex(x) + ex(-x)), chk(ex(x) - ex(-x)));
}

double arsinhReal(double x)
{
    // Odd symmetry keeps negative arguments accurate (x + sqrt(x*x + 1) cancels there).
    if (x < 0.0)
        return -arsinhReal(-x);
    return ln(x + std::sqrt(chk(x * x + 1.0)));
}

double arcoshReal(double x)
{
    return ln(x + root(chk(x * x - 1.0)));
}

double artanhReal(double x)
{
    return ln(div(x + 1.0, 1.0 - x)) / 2.0;
}

double arsechReal(double x)
{
    return arcoshReal(div(1.0, x));
}

double arcosechReal(double x)
{
    return arsinhReal(div(1.0, x));
}

double arcothReal(double x)
{
    return artanhReal(div(1.0, x));
}

}  // namespace modMathGeneral
