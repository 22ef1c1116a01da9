#pragma once

// The elliptic integrals of the first and second kind with parameter m, by Carlson's symmetric
// forms, for every real m where they are real: m <= 1 for the complete ones, m sin^2(phi) <= 1
// for the incomplete ones (and |phi| <= pi/2 when m > 1). Elsewhere, and at the infinite K(1),
// they fail with a MathFailure of the texts below.
namespace ellipticintegrals {

// Carlson's R_F(x, y, z) and R_D(x, y, z) for x, y, z >= 0, at most one of them 0 (z > 0 for
// R_D).
double carlsonRF(double x, double y, double z);
double carlsonRD(double x, double y, double z);

double firstKind(double phi, double m);  // F(phi | m)
double secondKind(double phi, double m); // E(phi | m)
double completeFirstKind(double m);      // K(m)
double completeSecondKind(double m);     // E(m)

} // namespace ellipticintegrals

namespace MathText {
inline constexpr int EllipticNoRealValue = 3306;
inline constexpr int EllipticInfinite = 3307;
} // namespace MathText
