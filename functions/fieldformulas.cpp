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

#include <cmath>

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

double dipole(FunctionCall& call, int code)
{
    const double pz = call.lastNumber();
    const double py = call.popNumber(), px = call.popNumber();
    const double z0 = call.popNumber(), y0 = call.popNumber(), x0 = call.popNumber();
    const double z = call.popNumber(), y = call.popNumber(), x = call.popNumber();
    const int c = code - DipolX;
    // (3 t d - p s) / (s^2.5 4 pi) with t = p.d and s = |d|^2. The numerator cancels where
    // the component is small beside the field (on the cone where it turns): it is formed with
    // 113-bit products, in which the differences and squares of doubles are exact or nearly so.
    // The denominator in long double stays in range where the double's s^2.5 would leave it.
    using Q = __float128;
    using L = long double;
    const Q d[] = {Q(x) - Q(x0), Q(y) - Q(y0), Q(z) - Q(z0)};
    const Q p[] = {px, py, pz};
    const Q s = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    if (s == 0) { // the dipole's own place: fails as the double steps do
        const double dc[] = {x - x0, y - y0, z - z0};
        checked::divide(3.0 * dc[c], 0.0);
    }
    const Q t = p[0] * d[0] + p[1] * d[1] + p[2] * d[2];
    const Q numerator = 3 * t * d[c] - p[c] * s;
    const L sl = static_cast<L>(s);
    const L field = static_cast<L>(numerator) / (sl * sl * std::sqrt(sl) * L(kFourPi));
    return checked::finite(static_cast<double>(field));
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
