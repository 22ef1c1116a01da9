// The special functions that iterate: the distribution functions of the normal and Student
// families per call (centre and far tail), the real-order Bessel functions in their different
// regimes, the hypergeometric functions and the incomplete gamma function at large orders; and
// per call the densities, beta and the incomplete gamma and beta functions at small orders.

#include "math/besselrealorder.h"
#include "math/distributions.h"
#include "math/gammaintegrals.h"
#include "math/hypergeometric.h"
#include "math/seriesfunctions.h"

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

// Densities: 0 normal (far tail), 1 von Mises, 2 beta (small), 3 beta (saddle point),
// 4 Poisson, 5 Student, 6 Erlang; 7 the binomial distribution of n = 150.
void ProbabilityFamily(benchmark::State& state)
{
    using namespace modMathStatistics;
    const int which = int(state.range(0));
    for (auto _ : state) {
        switch (which) {
        case 0: benchmark::DoNotOptimize(normalDist(28.1, 0, 1, true)); break;
        case 1: benchmark::DoNotOptimize(vonMisesDens(2.5, -0.75, 600)); break;
        case 2: benchmark::DoNotOptimize(betaDens(0.3, 2.5, 7.25)); break;
        case 3: benchmark::DoNotOptimize(betaDens(0.635, 139.6, 832.2)); break;
        case 4: benchmark::DoNotOptimize(poissonDist(1167, 1929.5, true)); break;
        case 5: benchmark::DoNotOptimize(studentDist(7.2e57, 0.2588, true)); break;
        case 6: benchmark::DoNotOptimize(erlangDist(1.70, 450.3, 129, true)); break;
        default: benchmark::DoNotOptimize(binomialDist(75, 150, 0.5, false)); break;
        }
    }
}
BENCHMARK(ProbabilityFamily)->DenseRange(0, 7);

// beta(a; b): 0 small arguments, 1 a + b above 171.
void Beta(benchmark::State& state)
{
    const bool large = state.range(0) == 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(large ? modMathSpecialFuncs::beta(124.4, 83.17)
                                       : modMathSpecialFuncs::beta(0.37, 4.5));
}
BENCHMARK(Beta)->Arg(0)->Arg(1);

// P(a, x) at small orders: 0 lower tail, 1 centre, 2 upper tail.
void IncompleteGammaSmallOrder(benchmark::State& state)
{
    const double x[] = {0.4, 7.25, 49.2};
    const double at = x[state.range(0)];
    for (auto _ : state)
        benchmark::DoNotOptimize(gammaintegrals::lowerRegularized(7.58, at));
}
BENCHMARK(IncompleteGammaSmallOrder)->DenseRange(0, 2);

// I_x(a, b): 0 small parameters, 1 moderate, 2 large.
void IncompleteBeta(benchmark::State& state)
{
    const double args[][3] = {{0.5, 0.5, 0.3}, {41.5, 25.8, 0.14}, {272.2, 259.9, 0.08}};
    const auto& a = args[state.range(0)];
    for (auto _ : state)
        benchmark::DoNotOptimize(modMathStatistics::regularizedBeta(a[0], a[1], a[2]));
}
BENCHMARK(IncompleteBeta)->DenseRange(0, 2);

} // namespace
