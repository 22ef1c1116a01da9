#include "functions/families.h"
#include "functions/functioncall.h"

#include "engine/evalstate.h"
#include "math/factorials.h"
#include "math/orthogonalpolynomials.h"
#include "math/seriesfunctions.h"
#include "math/sphericalharmonics.h"
#include "platform/core/checked.h"
#include "platform/core/runtime.h"
#include "services/numberformat.h"
#include "services/texts.h"

#include <gmpxx.h>

#include <cmath>
#include <limits>

namespace fieldformulas {

namespace {

constexpr double kProtonMass = 1.67262158e-27;
constexpr double kElectronMass = 9.10938188e-31;
constexpr double kBohrFactor = 6.3215934255889495e-27;
constexpr double kFourPi = 12.56637061435916;

void sphericalHarmonic(FunctionCall& call)
{
    const double theta = call.lastNumber();
    const double phi = call.popNumber();
    const double m = call.popNumber(); // the order, written second
    const double l = call.popNumber(); // the degree, written first
    const std::optional<double> v = modMathSpecialFuncs::Y_lm(l, m, theta);
    if (!v) {
        // "Square of spheric harmonic can't be evaluated", after the call with its values.
        call.state().evalErrorText = ComBas::resText(
            3323, call.name() + "(l=" + ComBas::messageNumber(l) +
                      ";m=" + ComBas::messageNumber(m) + ";phi=" + ComBas::messageNumber(phi) +
                      ";theta=" + ComBas::messageNumber(theta));
        call.push(0.0);
        return;
    }
    call.push(*v);
}

double laguerreG(double x, double n, double l)
{
    modMathSpecialFuncs::requireDegree(std::nearbyint(n));
    return checked::finite(modMathSpecialFuncs::LaguerreG(x, n, l));
}

// The wave function in long double: the rounding of k enters the value raised to the power
// l + 3/2 (and twice that for the density). The checked double steps keep the failures.
double hydrogen(FunctionCall& call, int code)
{
    const double A = call.lastNumber();
    const double Z = call.popNumber();
    const double r = call.popNumber();
    const double l = call.popNumber();
    const double n = call.popNumber();
    const long double kL =
        static_cast<long double>(Z) / n * A / (static_cast<long double>(A) * kProtonMass + kElectronMass) *
        kBohrFactor;
    checked::finite(static_cast<double>(kL));
    const long double rhoL = kL * r;
    const double rho = static_cast<double>(rhoL);
    const double lower = modMathStatistics::factorial(n - l - 1.0);
    const double upper = checked::finite(2.0 * n * modMathStatistics::factorial(n + l));
    const long double topL = kL * kL * kL * lower;
    checked::sqrt(checked::divide(checked::finite(static_cast<double>(topL)), upper));
    const long double N = std::sqrt(topL / upper);
    modMathSpecialFuncs::requireDegree(std::nearbyint(n - l - 1.0));
    const long double L = modMathSpecialFuncs::LaguerreGLong(rhoL, n - l - 1.0, 2.0 * l + 1.0);
    checked::finite(static_cast<double>(L));
    checked::exp(-rho / 2.0);
    checked::pow(rho, l);
    const long double v = std::pow(rhoL, static_cast<long double>(l)) * std::exp(-rhoL / 2.0L) * N * L;
    if (code == RHnl) return checked::finite(static_cast<double>(v));
    const long double radial = v * r;
    return checked::finite(static_cast<double>(radial * radial));
}

// The double nearest to v (mpf's own conversion truncates).
double nearestDouble(const mpf_class& v)
{
    if (sgn(v) != 0 && abs(v) < std::numeric_limits<double>::min()) {
        // Below the normal range: whole units of the smallest subnormal, 2^-1074.
        mpf_class units(abs(v), v.get_prec());
        mpf_mul_2exp(units.get_mpf_t(), units.get_mpf_t(), 1074);
        units += 0.5;
        const double n = mpf_class(floor(units)).get_d();
        return std::copysign(std::ldexp(n, -1074), sgn(v));
    }
    const double toward = v.get_d();
    if (toward == 0.0 || !std::isfinite(toward))
        return toward;
    const double away = std::nextafter(toward, toward > 0 ? HUGE_VAL : -HUGE_VAL);
    if (!std::isfinite(away))
        return toward;
    mpf_class middle(toward, v.get_prec());
    middle += away;
    middle /= 2;
    return abs(v) > abs(middle) ? away : toward;
}

double dipole(FunctionCall& call, int code)
{
    const double pz = call.lastNumber();
    const double py = call.popNumber(), px = call.popNumber();
    const double z0 = call.popNumber(), y0 = call.popNumber(), x0 = call.popNumber();
    const double z = call.popNumber(), y = call.popNumber(), x = call.popNumber();
    const int c = code - DipolX;
    if (x == x0 && y == y0 && z == z0)
        checked::divide(0.0, 0.0); // the dipole's own place: fails as the double steps do
    // (3 t d - p s) / (s^2.5 4 pi) with t = p.d and s = |d|^2, every step in 512 bits and rounded
    // once: beside the cone where the component turns, 3 t d and p s of doubles agree in up to
    // about 20 digits, and the range of a double does not bound s^2.5.
    constexpr mp_bitcnt_t bits = 512;
    const mpf_class d[] = {mpf_class(x, bits) - mpf_class(x0, bits),
                           mpf_class(y, bits) - mpf_class(y0, bits),
                           mpf_class(z, bits) - mpf_class(z0, bits)};
    const mpf_class p[] = {mpf_class(px, bits), mpf_class(py, bits), mpf_class(pz, bits)};
    mpf_class s(0, bits), t(0, bits);
    for (int k = 0; k < 3; ++k) {
        s += d[k] * d[k];
        t += p[k] * d[k];
    }
    mpf_class numerator(3 * t * d[c] - p[c] * s, bits);
    mpf_class denominator(sqrt(s), bits);
    denominator *= s * s * mpf_class(kFourPi, bits);
    return checked::finite(nearestDouble(mpf_class(numerator / denominator, bits)));
}

} // namespace

void evaluate(FunctionCall& call, int code)
{
    switch (code) {
    case Ylm: sphericalHarmonic(call); break;
    case LaguerreG: {
        const double l = call.lastNumber();
        const double n = call.popNumber();
        const double x = call.popNumber();
        call.push(laguerreG(x, n, l));
        break;
    }
    case RHnl:
    case PHnl: call.push(hydrogen(call, code)); break;
    default: call.push(dipole(call, code)); break;
    }
}

} // namespace fieldformulas
