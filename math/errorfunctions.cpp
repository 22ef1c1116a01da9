#include "math/errorfunctions.h"

#include "platform/core/checked.h"

#include <cmath>
#include <numbers>

namespace modMathStatistics {

namespace {

constexpr double kBoltzmann = 1.3806503e-23;            // J/K
constexpr double kElectronVolts = 6.241509744511525e18; // eV per J
constexpr double kSaturation = 1000.0;
constexpr double kZeroTemperature = 1e-20;
constexpr double kBoseAtZero = 1e50;
// Above this y, 1 / (e^y - 1) is e^-y to far beyond the long double's digits.
constexpr long double kBoseTail = 64.0L;

// k_B * T in the chosen energy unit.
double thermalEnergy(double T, double unit)
{
    return T * kBoltzmann * (unit == 0.0 ? kElectronVolts : 1.0);
}

// y = (E - mu) / kT and the occupations from it are formed in long double: the rounding of y
// enters e^y multiplied by |y|, which reaches several hundred.
long double reducedEnergy(double E, double mu, double T, double unit)
{
    const double kT = thermalEnergy(T, unit);
    if (kT == 0.0) checked::divide(E - mu, kT); // fails as a division by 0 does
    return (static_cast<long double>(E) - mu) / kT;
}

constexpr double kSubnormalComplementFrom = 26.0;
// Below this |x| erf(x) is 2 x / sqrt(pi) (1 - x^2 / 3) to far beyond the double's digits.
constexpr double kLinearErfBelow = 1e-10;

} // namespace

double erf(double x, bool complement, [[maybe_unused]] int digits)
{
    // The complement is computed directly: 1 - erf(x) would lose every digit in the tail.
    if (complement) {
        // Below the double's normal range (from x = 26.5 on) in long double, rounded once.
        if (x > kSubnormalComplementFrom)
            return static_cast<double>(std::erfc(static_cast<long double>(x)));
        return x == 0.0 ? 1.0 : std::erfc(x);
    }
    if (x == 0.0) return 0.0;
    if (std::fabs(x) > kSaturation) return x > 0 ? 1.0 : -1.0;
    // Formed in long double and rounded once: the library's product rounds twice, which costs
    // a subnormal result several of its few units.
    if (std::fabs(x) < kLinearErfBelow) {
        const long double t = x;
        return static_cast<double>(t * std::numbers::inv_sqrtpi_v<long double> * 2.0L *
                                   (1.0L - t * t / 3.0L));
    }
    return std::erf(x);
}

double f_FD(double E, double mu, double T, double unit)
{
    if (T == 0.0) return E >= mu ? 0.0 : 1.0;
    const long double y = reducedEnergy(E, mu, T, unit);
    // 1 / (e^y + 1) = e^-y / (1 + e^-y): above y = 0 the small value underflows gracefully.
    if (y > 0.0L) {
        const long double e = std::exp(-y);
        return static_cast<double>(e / (1.0L + e));
    }
    return static_cast<double>(1.0L / (std::exp(y) + 1.0L));
}

double f_BE(double E, double T, double unit)
{
    if (T == 0.0) T = kZeroTemperature;
    if (E == 0.0) return kBoseAtZero;
    const long double y = reducedEnergy(E, 0.0, T, unit);
    // Far above y = 0 the value is e^-y, which underflows to 0, never overflows.
    if (y > kBoseTail) return static_cast<double>(std::exp(-y));
    return checked::finite(static_cast<double>(1.0L / std::expm1(y)));
}

} // namespace modMathStatistics
