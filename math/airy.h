#pragma once

// The Airy functions Ai, Ai', Bi and Bi' of a real argument.
namespace algLibSpecialFuncs {

struct AiryValues {
    double ai = 0.0;
    double aip = 0.0;
    double bi = 0.0;
    double bip = 0.0;
};

// The library's routine for |x| < 10, the asymptotic expansions beyond: Ai and Ai' become 0
// only where they fall below the least subnormal, Bi and Bi' are infinite where they exceed
// the double range (Bi' beyond x = 104.2, Bi beyond 104.4). Below x = -1E+12 the phase of the
// oscillation is taken in MPFR, to every x of the range. The library's failures throw
// checked::ArithmeticError.
AiryValues airyFunctions(double x);

} // namespace algLibSpecialFuncs
