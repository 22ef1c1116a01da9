// The complex logarithm (behind ln and log) and the complex power behind "^", per call, over
// arguments near |z| = 1, in the middle of the range and at its ends.

#include "math/complexmath.h"

#include <benchmark/benchmark.h>

#include <array>
#include <numbers>

namespace {

struct Argument {
    double x, y;
};

constexpr std::array<Argument, 8> kArguments{{{1.0, 1e-16},
                                              {0.6, 0.8},
                                              {2.0, -3e-17},
                                              {-3.5, 12.25},
                                              {1e-3, -2e-4},
                                              {1e5, 7e4},
                                              {-1e-320, 1e-320},
                                              {1e300, -1e300}}};

void ComplexLn(benchmark::State& state)
{
    const Argument z = kArguments[size_t(state.range(0))];
    for (auto _ : state)
        benchmark::DoNotOptimize(modMathGeneral::cLn(z.x, z.y));
}
BENCHMARK(ComplexLn)->DenseRange(0, 7);

// log divides both parts of the logarithm by ln 10.
void ComplexLog(benchmark::State& state)
{
    const Argument z = kArguments[size_t(state.range(0))];
    for (auto _ : state) {
        modMathGeneral::Complex w = modMathGeneral::cLn(z.x, z.y);
        w.x /= std::numbers::ln10;
        w.y /= std::numbers::ln10;
        benchmark::DoNotOptimize(w);
    }
}
BENCHMARK(ComplexLog)->DenseRange(0, 7);

// A fractional real exponent and a complex one.
void ComplexPower(benchmark::State& state)
{
    const Argument z = kArguments[size_t(state.range(0)) % 6];
    const double c = state.range(0) < 6 ? 1.5 : 0.25;
    const double d = state.range(0) < 6 ? 0.0 : -0.5;
    for (auto _ : state)
        benchmark::DoNotOptimize(modMathGeneral::cPow(z.x, z.y, c, d));
}
BENCHMARK(ComplexPower)->DenseRange(0, 11);

} // namespace
