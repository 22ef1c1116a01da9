#pragma once

// Bessel functions of the first kind of real order: J_v(x) and the modified I_v(x). Orders
// that are not whole numbers have no real value at a negative argument (MathFailure
// NoRealValue); a value that is infinite there (J_v(0), I_v(0) for a negative non-integer v)
// fails with InfiniteValue. Overflow and other faults throw checked::ArithmeticError.
namespace algLibSpecialFuncs {

// J_v(x): power series, Hankel expansion, continued fraction with backward recurrence, the
// uniform asymptotic expansion and the transition-region expansion for large orders; orders at
// or below -500 through J_-nu = cos(nu pi) J_nu - sin(nu pi) Y_nu.
double besselJRealOrder(double v, double x);

// I_v(x) = (x/2)^v e^-x / Gamma(v + 1) 1F1(v + 1/2; 2v + 1; 2x).
double besselIRealOrder(double v, double x);

// Y_v(x) for x > 0 and every real v (the value of (cos(v pi) J_v - J_-v) / sin(v pi) and its
// limit at whole v) by Temme's method, without that formula's cancellation near whole orders.
double besselYRealOrder(double v, double x);
// K_v(x) for x > 0 and every real v, whole orders too, by Temme's method: K_mu and K_mu+1 for
// |mu| <= 1/2 and upward recurrence. The same value as pi/2 (I_-v - I_v) / sin(v pi), without
// that difference's cancellation.
double besselKRealOrder(double v, double x);

} // namespace algLibSpecialFuncs
