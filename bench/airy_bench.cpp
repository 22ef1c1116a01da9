// The Airy functions per call: the library near 0 and the asymptotic forms beyond |x| = 10,
// with the double-double phase on the left and Bi near the end of the range on the right.

#include "math/airy.h"

#include <benchmark/benchmark.h>

namespace {

void AiryFunctions(benchmark::State& state)
{
    const double x = double(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(algLibSpecialFuncs::airyFunctions(x));
}
BENCHMARK(AiryFunctions)->Arg(-1000000)->Arg(-50)->Arg(2)->Arg(30)->Arg(104);

} // namespace
