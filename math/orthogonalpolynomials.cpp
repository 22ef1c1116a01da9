#include "math/orthogonalpolynomials.h"

#include "math/mathfailure.h"
#include "platform/core/checked.h"

#include <algorithm>
#include <cmath>

namespace modMathSpecialFuncs {

namespace {

using Quad = __float128;

// Each step of the recurrence may add a unit of the long double's last place of the largest
// term: where n of them reach a sixteenth of the double's last place of the value (beside a
// zero, or a large value the terms cancel to), it is computed again in 113 bits.
constexpr long double kRoundingShare = 0x1p-7L; // 2^-64 of the term against 2^-57 of the value
// A cosine of T_n this far below its largest value 1 lies beside a zero.
constexpr long double kCancellation = 1e-3L;
constexpr double kLongestQuadRecurrence = 1e5;

// p_n from p_0, p_1 and the step p_k+1 = next(k, p_k, p_k-1), carried in Real, and the largest
// magnitude of the terms met.
template <class Real, class Step>
Real run(double n, Real p0, Real p1, Step next, long double& largest)
{
    Real previous = p0, current = p1;
    largest = std::fabs(static_cast<long double>(p1));
    for (double k = 1.0; k < n; k += 1.0) {
        if (std::fmod(k, 4096.0) == 0.0) throwIfEscapePressed();
        const Real following = next(static_cast<Real>(k), current, previous);
        if (!std::isfinite(static_cast<long double>(following)))
            throw checked::ArithmeticError(checked::ArithmeticError::Kind::Overflow);
        previous = current;
        current = following;
        largest = std::max(largest, std::fabs(static_cast<long double>(current)));
    }
    return current;
}

// p_n in long double (the recurrences lose a few units of the last place per step where their
// terms cancel), and again in 113 bits beside a zero.
template <class Step> double recurrence(double n, long double p0, long double p1, Step next)
{
    n = std::nearbyint(n);
    requireDegree(n);
    if (n == 0.0) return checked::finite(static_cast<double>(p0));
    long double largest = 0.0L;
    const long double v = run<long double>(n, p0, p1, next, largest);
    if (std::fabs(v) >= kRoundingShare * n * largest || n > kLongestQuadRecurrence)
        return checked::finite(static_cast<double>(v));
    return checked::finite(static_cast<double>(run<Quad>(n, Quad(p0), Quad(p1), next, largest)));
}

} // namespace

void requireDegree(double n)
{
    if (n < 0.0) throw MathFailure(MathText::NegativeDegree);
}

double hermitePoly(double x, double n)
{
    const long double t = 2.0L * x;
    return recurrence(n, 1.0L, t, [x](auto k, auto h, auto hPrev) {
        using Real = decltype(h);
        return Real(2) * Real(x) * h - Real(2) * k * hPrev;
    });
}

double legendrePoly(double x, double n)
{
    const long double t = x;
    return recurrence(n, 1.0L, t, [x](auto k, auto p, auto pPrev) {
        using Real = decltype(p);
        const Real m = k + Real(1);
        return ((Real(2) * m - Real(1)) * Real(x) * p - (m - Real(1)) * pPrev) / m;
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
        return recurrence(n, 1.0L, 2.0L * t, [x](auto, auto u, auto uPrev) {
            using Real = decltype(u);
            return Real(2) * Real(x) * u - uPrev;
        });
    // T_n(x) = cos(n arccos x) inside [-1, 1], cosh(n arcosh |x|) with the sign of (-1)^n
    // outside: the recurrence would lose digits near x = 1, where its error grows with n^2.
    const long double a = std::fabs(t);
    long double v;
    if (a <= 1.0L) {
        v = std::cos(static_cast<long double>(n) * std::acos(t));
        // Beside a zero the angle's rounding is the value's: the recurrence in 113 bits.
        if (std::fabs(v) < kCancellation && n >= 2.0 && n <= kLongestQuadRecurrence) {
            long double largest = 0.0L;
            return checked::finite(static_cast<double>(run<Quad>(
                n, Quad(1), Quad(x),
                [x](Quad, Quad c, Quad cPrev) { return Quad(2) * Quad(x) * c - cPrev; },
                largest)));
        }
    } else {
        v = std::cosh(static_cast<long double>(n) * std::acosh(a));
        if (t < 0.0L && std::fmod(n, 2.0) != 0.0) v = -v;
    }
    return checked::finite(static_cast<double>(v));
}

double laguerrePoly(double x, double n)
{
    const long double t = x;
    return recurrence(n, 1.0L, 1.0L - t, [x](auto k, auto l, auto lPrev) {
        using Real = decltype(l);
        return ((Real(2) * k + Real(1) - Real(x)) * l - k * lPrev) / (k + Real(1));
    });
}

} // namespace modMathSpecialFuncs
