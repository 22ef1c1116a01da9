#include "math/orthogonalpolynomials.h"

#include "math/mathfailure.h"
#include "platform/core/checked.h"

#include <cmath>

namespace modMathSpecialFuncs {

namespace {

// p_n from p_0, p_1 and the step p_k+1 = next(k, p_k, p_k-1), carried in long double: the
// recurrences lose a few units of the last place per step where their terms cancel.
template <class Step> double recurrence(double n, long double p0, long double p1, Step next)
{
    n = std::nearbyint(n);
    requireDegree(n);
    if (n == 0.0) return checked::finite(static_cast<double>(p0));
    long double previous = p0, current = p1;
    for (double k = 1.0; k < n; k += 1.0) {
        if (std::fmod(k, 4096.0) == 0.0) throwIfEscapePressed();
        const long double following = next(static_cast<long double>(k), current, previous);
        if (!std::isfinite(following)) throw checked::ArithmeticError(checked::ArithmeticError::Kind::Overflow);
        previous = current;
        current = following;
    }
    return checked::finite(static_cast<double>(current));
}

} // namespace

void requireDegree(double n)
{
    if (n < 0.0) throw MathFailure(MathText::NegativeDegree);
}

double hermitePoly(double x, double n)
{
    const long double t = 2.0L * x;
    return recurrence(n, 1.0L, t, [t](long double k, long double h, long double hPrev) {
        return t * h - 2.0L * k * hPrev;
    });
}

double legendrePoly(double x, double n)
{
    const long double t = x;
    return recurrence(n, 1.0L, t, [t](long double k, long double p, long double pPrev) {
        const long double m = k + 1.0L;
        return ((2.0L * m - 1.0L) * t * p - (m - 1.0L) * pPrev) / m;
    });
}

double chebyshevPoly(double x, double n)
{
    requireDegree(n);
    return std::cos(n * checked::acos(x));
}

double chebyshevValue(double x, double n, int kind)
{
    n = std::nearbyint(n);
    requireDegree(n);
    const long double t = x;
    if (kind == 2)
        return recurrence(n, 1.0L, 2.0L * t, [t](long double, long double u, long double uPrev) {
            return 2.0L * t * u - uPrev;
        });
    // T_n(x) = cos(n arccos x) inside [-1, 1], cosh(n arcosh |x|) with the sign of (-1)^n
    // outside: the recurrence would lose digits near x = 1, where its error grows with n^2.
    const long double a = std::fabs(t);
    long double v;
    if (a <= 1.0L) {
        v = std::cos(static_cast<long double>(n) * std::acos(t));
    } else {
        v = std::cosh(static_cast<long double>(n) * std::acosh(a));
        if (t < 0.0L && std::fmod(n, 2.0) != 0.0) v = -v;
    }
    return checked::finite(static_cast<double>(v));
}

double laguerrePoly(double x, double n)
{
    const long double t = x;
    return recurrence(n, 1.0L, 1.0L - t, [t](long double k, long double l, long double lPrev) {
        return ((2.0L * k + 1.0L - t) * l - k * lPrev) / (k + 1.0L);
    });
}

} // namespace modMathSpecialFuncs
