// Exact determinants of whole-number matrices of order 50, 100 and 200, cells from -99 to 99:
// FLINT's fmpz_mat_det alone on a matrix made once, the program's exact determinant of the
// record, and det(W) typed as a formula where the order takes the exact way. The same for
// Gaussian integers, both parts from -99 to 99 (the imaginary parts from a second sequence), and
// from -1 to 1.
// bench/exactdet_python.py times a plain Python fraction-free elimination on the same matrices.

#include "engine/evalstate.h"
#include "engine/modparser.h"
#include "engine/parser.h"
#include "functions/computation.h"
#include "matrixalgebra/reductions.h"

#include <benchmark/benchmark.h>
#include <flint/fmpz.h>
#include <flint/fmpz_mat.h>

#include <complex>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>

namespace {

// The cells of both programs: a 64-bit linear congruential sequence from the order as seed.
MatrixField wholeMatrix(int order, std::uint64_t seed = 0, int bound = 99)
{
    std::uint64_t x = std::uint64_t(order) + seed;
    MatrixField m;
    m.columns.resize(size_t(order));
    std::vector<std::vector<double>> rows(static_cast<size_t>(order), std::vector<double>(static_cast<size_t>(order)));
    for (int r = 0; r < order; ++r)
        for (int c = 0; c < order; ++c) {
            x = x * 6364136223846793005ULL + 1442695040888963407ULL;
            rows[size_t(r)][size_t(c)] = double(int((x >> 33) % std::uint64_t(2 * bound + 1)) - bound);
        }
    for (int c = 0; c < order; ++c)
        for (int r = 0; r < order; ++r)
            m.columns[size_t(c)].values.push_back(rows[size_t(r)][size_t(c)]);
    return m;
}

const MatrixField& matrixOf(int order)
{
    static std::map<int, MatrixField> made;
    auto it = made.find(order);
    if (it == made.end()) it = made.emplace(order, wholeMatrix(order)).first;
    return it->second;
}

// The real and imaginary parts of a Gaussian-integer matrix with parts up to bound.
const std::pair<MatrixField, MatrixField>& gaussianOf(int order, int bound)
{
    static std::map<std::pair<int, int>, std::pair<MatrixField, MatrixField>> made;
    auto it = made.find({order, bound});
    if (it == made.end())
        it = made.emplace(std::pair{order, bound},
                          std::pair{wholeMatrix(order, 0, bound), wholeMatrix(order, 1000, bound)})
                 .first;
    return it->second;
}

void BM_FlintDet(benchmark::State& bench)
{
    const int order = int(bench.range(0));
    const MatrixField& m = matrixOf(order);
    fmpz_mat_t a;
    fmpz_mat_init(a, order, order);
    for (int c = 0; c < order; ++c)
        for (int r = 0; r < order; ++r)
            fmpz_set_si(fmpz_mat_entry(a, r, c), slong(m.columns[size_t(c)].values[size_t(r)]));
    fmpz_t d;
    fmpz_init(d);
    for (auto _ : bench) {
        fmpz_mat_det(d, a);
        benchmark::DoNotOptimize(d);
    }
    fmpz_clear(d);
    fmpz_mat_clear(a);
}

void BM_ExactDet(benchmark::State& bench)
{
    const int order = int(bench.range(0));
    const MatrixField& m = matrixOf(order);
    for (auto _ : bench) {
        const std::optional<double> d = modMathMatrix::exactDeterminant(m, {}, 1e300);
        if (!d) bench.SkipWithError("no exact determinant");
        benchmark::DoNotOptimize(d);
    }
}

void BM_ExactComplexDet(benchmark::State& bench)
{
    const auto& [re, im] = gaussianOf(int(bench.range(0)), int(bench.range(1)));
    for (auto _ : bench) {
        const std::optional<std::complex<double>> d = modMathMatrix::exactDeterminant(re, im);
        if (!d) bench.SkipWithError("no exact determinant");
        benchmark::DoNotOptimize(d);
    }
}

EvalState& formulaState()
{
    static EvalState state;
    static bool ready = false;
    if (!ready) {
        modParser::initParser(state, 8);
        installComputation(state);
        ready = true;
    }
    return state;
}

void BM_ExactDetFormula(benchmark::State& bench)
{
    const int order = int(bench.range(0));
    EvalState& state = formulaState();
    const QString name = QStringLiteral("W%1").arg(order);
    state.matrices.storeMatrix(state.matrices.getFreeDataSlot(0), matrixOf(order), true, name);
    CParser parser(state);
    parser.ParseInfix(modParser::normalizeFormula(QStringLiteral("det(%1)").arg(name), true),
                      QString(), 0, 0, QString(), false);
    for (auto _ : bench) {
        state.evalErrorText.clear();
        double im = 0.0;
        benchmark::DoNotOptimize(parser.Execute(im));
        if (!state.evalErrorText.isEmpty()) bench.SkipWithError("evaluation failed");
    }
}

// det(G) typed, G complex with both parts from -1 to 1 (from -99 to 99 the determinant of
// order 200 lies beyond the range: an overflow).
void BM_ExactComplexDetFormula(benchmark::State& bench)
{
    const int order = int(bench.range(0));
    EvalState& state = formulaState();
    const auto& [re, im] = gaussianOf(order, 1);
    MatrixStore& store = state.matrices;
    const QString name = QStringLiteral("G%1").arg(order);
    const int real = store.storeMatrix(store.getFreeDataSlot(0), re, true, name);
    const int imag = store.storeMatrix(store.getFreeDataSlot(0), im, true, QLatin1Char('#') + name);
    store.mutableField(real).imagIndex = imag;
    CParser parser(state);
    parser.ParseInfix(modParser::normalizeFormula(QStringLiteral("det(%1)").arg(name), true),
                      QString(), 0, 0, QString(), false);
    for (auto _ : bench) {
        state.evalErrorText.clear();
        double im = 0.0;
        benchmark::DoNotOptimize(parser.Execute(im));
        if (!state.evalErrorText.isEmpty()) bench.SkipWithError(qPrintable(state.evalErrorText));
    }
}

} // namespace

BENCHMARK(BM_FlintDet)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExactDet)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExactDetFormula)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExactComplexDet)
    ->Args({100, 99})
    ->Args({200, 99})
    ->Args({100, 1})
    ->Args({200, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExactComplexDetFormula)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
