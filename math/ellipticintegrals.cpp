/*
 * Evaluates elliptic integrals by reducing the angle to a remainder r and a count k of half turns.
 * The remainder goes through Carlson's forms, and each half turn adds twice the complete integral.
 * Both Carlson functions iterate until their arguments nearly agree, then finish with a short
 * series. Arguments without a finite real result throw instead of returning NaN or infinity.
 */
#include "math/ellipticintegrals.h"

#include "math/mathfailure.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ellipticintegrals {

namespace {

// The duplication steps end when the arguments agree to this; the remaining error of the
// fifth-order series is then below 1e-17.
constexpr double kAgreement = 0.001;

// phi = r + k pi with |r| <= pi/2.
struct Reduced {
    double r;
    double k;
};

Reduced reduce(double phi)
{
    // For phi = 3, phi / pi is about 0.955, so k = 1 and r is about -0.1416.
    const double k = std::nearbyint(phi / std::numbers::pi);
    return {phi - k * std::numbers::pi, k};
}

// 1 - m sin^2(r) as cos^2(r) + (1 - m) sin^2(r), which does not cancel for m <= 1; the range
// where the integrals are complex is refused.
double delta2(double s, double c, double m, double k)
{
    // With m > 1, a nonzero k means the integration path has already crossed angles where the root
    // is imaginary, even if r itself looks acceptable.
    if (m > 1.0 && (k != 0.0 || m * s * s > 1.0)) throw MathFailure(MathText::EllipticNoRealValue);
    return std::max(0.0, c * c + (1.0 - m) * s * s);
}

} // namespace

double carlsonRF(double x, double y, double z)
{
    for (int i = 0; i < 200; ++i) {
        const double sx = std::sqrt(x), sy = std::sqrt(y), sz = std::sqrt(z);
        const double lambda = sx * (sy + sz) + sy * sz;
        // Each pass divides the differences between the arguments by four, so they converge on
        // their mean.
        x = 0.25 * (x + lambda);
        y = 0.25 * (y + lambda);
        z = 0.25 * (z + lambda);
        const double mean = (x + y + z) / 3.0;
        const double dx = (mean - x) / mean, dy = (mean - y) / mean, dz = (mean - z) / mean;
        if (std::max({std::fabs(dx), std::fabs(dy), std::fabs(dz)}) < kAgreement) {
            const double e2 = dx * dy - dz * dz, e3 = dx * dy * dz;
            return (1.0 + (e2 / 24.0 - 0.1 - 3.0 / 44.0 * e3) * e2 + e3 / 14.0) / std::sqrt(mean);
        }
    }
    // Two zero arguments or a NaN never reach agreement and end here.
    throw MathFailure(MathText::SeriesDiverges);
}

double carlsonRD(double x, double y, double z)
{
    double sum = 0.0, factor = 1.0;
    for (int i = 0; i < 200; ++i) {
        const double sx = std::sqrt(x), sy = std::sqrt(y), sz = std::sqrt(z);
        const double lambda = sx * (sy + sz) + sy * sz;
        // Must use z before it is updated below; factor is 4^-i in pass i.
        sum += factor / (sz * (z + lambda));
        factor *= 0.25;
        x = 0.25 * (x + lambda);
        y = 0.25 * (y + lambda);
        z = 0.25 * (z + lambda);
        // z counts three times, matching its heavier weight in R_D.
        const double mean = 0.2 * (x + y + 3.0 * z);
        const double dx = (mean - x) / mean, dy = (mean - y) / mean, dz = (mean - z) / mean;
        if (std::max({std::fabs(dx), std::fabs(dy), std::fabs(dz)}) < kAgreement) {
            constexpr double c1 = 3.0 / 14.0, c2 = 1.0 / 6.0, c3 = 9.0 / 22.0, c4 = 3.0 / 26.0,
                             c5 = 0.25 * c3, c6 = 1.5 * c4;
            const double ea = dx * dy, eb = dz * dz, ec = ea - eb, ed = ea - 6.0 * eb,
                         ee = ed + ec + ec;
            return 3.0 * sum + factor *
                                   (1.0 + ed * (-c1 + c5 * ed - c6 * dz * ee) +
                                    dz * (c2 * ee + dz * (-c3 * ec + dz * c4 * ea))) /
                                   (mean * std::sqrt(mean));
        }
    }
    throw MathFailure(MathText::SeriesDiverges);
}

double completeFirstKind(double m)
{
    if (m > 1.0) throw MathFailure(MathText::EllipticNoRealValue);
    if (m == 1.0) throw MathFailure(MathText::EllipticInfinite);
    return carlsonRF(0.0, 1.0 - m, 1.0);
}

double completeSecondKind(double m)
{
    if (m > 1.0) throw MathFailure(MathText::EllipticNoRealValue);
    // Returned directly because R_D(0, 0, 1) diverges.
    if (m == 1.0) return 1.0;
    const double y = 1.0 - m;
    // For m > 0 the difference RF - m/3 RD cancels (both grow like ln(1/y) as m nears 1); the
    // sum of two positive terms does not.
    if (m > 0.0) return y / 3.0 * (carlsonRD(0.0, y, 1.0) + carlsonRD(0.0, 1.0, y));
    return carlsonRF(0.0, y, 1.0) - m / 3.0 * carlsonRD(0.0, y, 1.0);
}

double firstKind(double phi, double m)
{
    const auto [r, k] = reduce(phi);
    const double s = std::sin(r), c = std::cos(r);
    const double d2 = delta2(s, c, m, k);
    if (m == 1.0 && (k != 0.0 || c == 0.0)) throw MathFailure(MathText::EllipticInfinite);
    const double f = s * carlsonRF(c * c, d2, 1.0);
    // The k == 0 case must skip completeFirstKind, which throws for m >= 1 although F(r) may be
    // finite.
    return k == 0.0 ? f : f + 2.0 * k * completeFirstKind(m);
}

double secondKind(double phi, double m)
{
    const auto [r, k] = reduce(phi);
    const double s = std::sin(r), c = std::cos(r);
    const double d2 = delta2(s, c, m, k);
    // The integrand is |cos| here, adding 2 per half turn: phi = 3 gives -0.1411 + 2 = 1.8589.
    if (m == 1.0) return s + 2.0 * k;
    const double e =
        s * carlsonRF(c * c, d2, 1.0) - m / 3.0 * s * s * s * carlsonRD(c * c, d2, 1.0);
    return k == 0.0 ? e : e + 2.0 * k * completeSecondKind(m);
}

} // namespace ellipticintegrals
