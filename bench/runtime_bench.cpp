/*
 * Times number parsing, number formatting and date arithmetic one call at a time. Each case
 * prepares its input before the loop and hands the result to DoNotOptimize, so the call is kept.
 */
#include "platform/core/runtime.h"
#include "services/numberformat.h"

#include <benchmark/benchmark.h>

// The run-time conversions that every result line and every number literal passes through.

static void BM_Val(benchmark::State& state)
{
    const QString text = QStringLiteral(" -12345.6789e-3 ");
    for (auto _ : state)
        benchmark::DoNotOptimize(rt::val(text));
}
BENCHMARK(BM_Val);

static void BM_CStr(benchmark::State& state)
{
    double x = 1.0 / 3;
    for (auto _ : state) {
        benchmark::DoNotOptimize(rt::cstr(x, u'.'));
        // A slightly different value for each call, so no two successive conversions get the same
        // input.
        x += 1e-9;
    }
}
BENCHMARK(BM_CStr);

static void BM_FormatNumber(benchmark::State& state)
{
    ComBas::numberDisplay().autoExponent = true;
    double x = 12345678.9;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ComBas::formatNumber(x, u"0.########"));
        x *= 1.0001;
    }
}
BENCHMARK(BM_FormatNumber);

static void BM_DateAdd(benchmark::State& state)
{
    double date = 36526;
    // Adding a day and taking 1 off leads back to 36526, while each call still depends on the
    // result before it.
    for (auto _ : state)
        benchmark::DoNotOptimize(date = rt::dateAdd(u"d", 1, date) - 1);
}
BENCHMARK(BM_DateAdd);
