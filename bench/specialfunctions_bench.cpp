// The special functions that iterate: the distribution functions of the normal and Student
// families per call (centre and far tail), the real-order Bessel functions in their different
// regimes, the hypergeometric functions and the incomplete gamma function at large orders.

#include "math/besselrealorder.h"
#include "math/distributions.h"
#include "math/gammaintegrals.h"
#include "math/hypergeometric.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// dist_norm(x / 10; 0; 1)
void NormalDistribution(benchmark::State& state)
{
    const double x = double(state.range(0)) / 10.0;
    for (auto _ : state)
        benchmark::DoNotOptimize(modMathStatistics::normalDist(x, 0, 1, false));
}
BENCHMARK(NormalDistribution)->Arg(7)->Arg(-300);

// dist_stud(1.3; n)
void StudentDistribution(benchmark::State& state)
{
    const double n = double(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(modMathStatistics::studentDist(1.3, n, false));
}
BENCHMARK(StudentDistribution)->Arg(5)->Arg(1000);

void BesselJRealOrder(benchmark::State& state)
{
    const double v = double(state.range(0)) + 0.5;
    const double x = double(state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(algLibSpecialFuncs::besselJRealOrder(v, x));
}
BENCHMARK(BesselJRealOrder)->Args({2, 3})->Args({2, 15})->Args({30, 10})->Args({600, 700});

void BesselIRealOrder(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(algLibSpecialFuncs::besselIRealOrder(2.5, double(state.range(0))));
}
BENCHMARK(BesselIRealOrder)->Arg(1)->Arg(50)->Arg(400);

void BesselKRealOrder(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(algLibSpecialFuncs::besselKRealOrder(7.3, double(state.range(0))));
}
BENCHMARK(BesselKRealOrder)->Arg(1)->Arg(25);

void BesselYRealOrder(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(
            algLibSpecialFuncs::besselYRealOrder(2.0000001, double(state.range(0))));
}
BENCHMARK(BesselYRealOrder)->Arg(1)->Arg(25);

void Hypergeometric2F1(benchmark::State& state)
{
    bool loss = false;
    for (auto _ : state)
        benchmark::DoNotOptimize(algLibSpecialFuncs::hypergeometric2F1(0.5, 0.5, 2.0, 0.95, loss));
}
BENCHMARK(Hypergeometric2F1);

void Hypergeometric1F1(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(algLibSpecialFuncs::hypergeometric1F1(1.5, 2.5, 30.0));
}
BENCHMARK(Hypergeometric1F1);

// incgamma(x; a) at large a: at x = a (the uniform expansion), in the lower tail (the series)
// and in the upper tail (the continued fraction).
void IncompleteGammaLargeOrder(benchmark::State& state)
{
    const double a = std::pow(10.0, double(state.range(0)));
    const double x = a * double(state.range(1)) / 100.0;
    for (auto _ : state)
        benchmark::DoNotOptimize(gammaintegrals::lowerRegularized(a, x));
}
BENCHMARK(IncompleteGammaLargeOrder)
    ->Args({3, 100})
    ->Args({12, 100})
    ->Args({300, 100})
    ->Args({2, 40})
    ->Args({2, 150});

} // namespace
