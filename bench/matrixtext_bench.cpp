// The text form of a large matrix, as the worksheet writes a matrix result.

#include "matrixstore/matrixstore.h"
#include "matrixstore/matrixtext.h"

#include <benchmark/benchmark.h>

namespace {

void BM_TextFormOfMatrix(benchmark::State& state)
{
    const int n = int(state.range(0));
    MatrixStore store;
    MatrixField m;
    m.name = QStringLiteral("m");
    for (int j = 0; j < n; ++j) {
        FieldColumn column;
        for (int i = 0; i < n; ++i)
            column.values.push_back((i * 1000.0 + j) / 7.0 - 50000.0);
        m.columns.push_back(std::move(column));
    }
    StoreMatrixText text(store);
    for (auto _ : state) {
        const QString out = text.matrixToText(m, QStringLiteral(" \t"), false, true, true, false,
                                              0, QString());
        benchmark::DoNotOptimize(out.size());
    }
    state.SetItemsProcessed(state.iterations() * n * n);
}
BENCHMARK(BM_TextFormOfMatrix)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// Marks between 10 and 100 with one decimal: no common factor writes a cell shorter, so every
// cell is looked at before the body is written.
void BM_TextFormWithoutAFactor(benchmark::State& state)
{
    const int n = int(state.range(0));
    MatrixStore store;
    MatrixField m;
    m.name = QStringLiteral("m");
    for (int j = 0; j < n; ++j) {
        FieldColumn column;
        for (int i = 0; i < n; ++i)
            column.values.push_back(10.5 + double((i * 37 + j * 11) % 890) / 10.0);
        m.columns.push_back(std::move(column));
    }
    StoreMatrixText text(store);
    for (auto _ : state) {
        const QString out = text.matrixToText(m, QStringLiteral(" \t"), false, true, true, false,
                                              0, QString());
        benchmark::DoNotOptimize(out.size());
    }
    state.SetItemsProcessed(state.iterations() * n * n);
}
BENCHMARK(BM_TextFormWithoutAFactor)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
