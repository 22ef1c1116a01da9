#include "math/errorfunctions.h"

#include "platform/core/checked.h"

#include <cmath>

namespace modMathStatistics {

namespace {

constexpr double kBoltzmann = 1.3806503e-23;            // J/K
constexpr double kElectronVolts = 6.241509744511525e18; // eV per J
constexpr double kSaturation = 1000.0;
constexpr double kFermiExponentLimit = 700.0;
constexpr double kZeroTemperature = 1e-20;
constexpr double kBoseAtZero = 1e50;

// k_B * T in the chosen energy unit.
double thermalEnergy(double T, double unit)
{
    return T * kBoltzmann * (unit == 0.0 ? kElectronVolts : 1.0);
}

} // namespace

double erf(double x, bool complement, [[maybe_unused]] int digits)
{
    // The complement is computed directly: 1 - erf(x) would lose every digit in the tail.
    if (complement) return x == 0.0 ? 1.0 : std::erfc(x);
    if (std::fabs(x) > kSaturation) return x > 0 ? 1.0 : -1.0;
    return x == 0.0 ? 0.0 : std::erf(x);
}

double f_FD(double E, double mu, double T, double unit)
{
    if (T == 0.0) return E >= mu ? 0.0 : 1.0;
    const double y = checked::divide(E - mu, thermalEnergy(T, unit));
    if (y >= kFermiExponentLimit) return 0.0;
    return 1.0 / (std::exp(y) + 1.0);
}

double f_BE(double E, double T, double unit)
{
    if (T == 0.0) T = kZeroTemperature;
    if (E == 0.0) return kBoseAtZero;
    const double y = checked::divide(E, thermalEnergy(T, unit));
    checked::exp(y); // overflows where e^y leaves the double range
    return checked::divide(1.0, std::expm1(y));
}

} // namespace modMathStatistics
