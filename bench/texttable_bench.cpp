#include "resources/texttable.h"

#include <benchmark/benchmark.h>

// Looking up texts after the table is loaded (the load itself runs once, on first use).
static void BM_TextLookup(benchmark::State& state)
{
    int n = 1000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(texttable::text(n));
        n = n == 6999 ? 1000 : n + 1;
    }
}
BENCHMARK(BM_TextLookup);
