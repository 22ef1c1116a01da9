#pragma once

#include <optional>

// The squared modulus of the orthonormal spherical harmonics.
namespace modMathSpecialFuncs {

// |Y_l^m(theta, phi)|^2 = (2l + 1)/(4 pi) (l - |m|)!/(l + |m|)! (P_l^|m|(cos theta))^2 from its
// closed form, for whole l and m (compared exactly) with 0 <= l <= 10 and -l <= m <= l; nothing
// for any other pair. The value does not depend on phi.
std::optional<double> Y_lm(double l, double m, double theta);

} // namespace modMathSpecialFuncs
