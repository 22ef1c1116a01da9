#include "math/orthogonalpolynomials.h"

#include "math/mathfailure.h"
#include "platform/core/checked.h"

#include <cmath>

namespace modMathSpecialFuncs {

namespace {

// p_n from p_0, p_1 and the step p_k+1 = next(k, p_k, p_k-1).
template <class Step> double recurrence(double n, double p0, double p1, Step next)
{
    n = std::nearbyint(n);
    requireDegree(n);
    if (n == 0.0) return p0;
    double previous = p0, current = p1;
    for (double k = 1.0; k < n; k += 1.0) {
        const double following = checked::finite(next(k, current, previous));
        previous = current;
        current = following;
    }
    return checked::finite(current);
}

} // namespace

void requireDegree(double n)
{
    if (n < 0.0) throw MathFailure(MathText::NegativeDegree);
}

double hermitePoly(double x, double n)
{
    return recurrence(n, 1.0, 2.0 * x, [x](double k, double h, double hPrev) {
        return 2.0 * x * h - 2.0 * k * hPrev;
    });
}

double legendrePoly(double x, double n)
{
    return recurrence(n, 1.0, x, [x](double k, double p, double pPrev) {
        const double m = k + 1.0;
        return ((2.0 * m - 1.0) * x * p - (m - 1.0) * pPrev) * (1.0 / m);
    });
}

double chebyshevPoly(double x, double n)
{
    requireDegree(n);
    return std::cos(n * checked::acos(x));
}

double laguerrePoly(double x, double n)
{
    return recurrence(n, 1.0, 1.0 - x, [x](double k, double l, double lPrev) {
        return ((2.0 * k + 1.0 - x) * l - k * lPrev) / (k + 1.0);
    });
}

} // namespace modMathSpecialFuncs
