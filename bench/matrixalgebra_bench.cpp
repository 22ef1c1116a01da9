// Linear algebra through the formula language against calling the numerical library directly:
// determinant, inverse and eigenvalues of one 300 x 300 matrix, side by side in one run, and
// the exact determinants of a small and of a 100 x 100 matrix of whole numbers.

#include "engine/evalstate.h"
#include "engine/modparser.h"
#include "engine/parser.h"
#include "functions/computation.h"

#include <benchmark/benchmark.h>
#include <libalglib/linalg.h>

#include <random>

namespace {

constexpr int kOrder = 300;
constexpr int kWholeOrder = 10;
constexpr int kLargeWholeOrder = 100; // the largest order of the exact way

struct Fixture {
    Fixture()
    {
        modParser::initParser(state, 8);
        installComputation(state);
        std::mt19937 random(7);
        std::uniform_real_distribution<double> value(-1.0, 1.0);
        MatrixField m;
        m.columns.resize(kOrder);
        array.setlength(kOrder, kOrder);
        for (int c = 0; c < kOrder; ++c)
            for (int r = 0; r < kOrder; ++r) {
                const double v = value(random) + (r == c ? 4.0 : 0.0);
                m.columns[size_t(c)].values.push_back(v);
                array(r, c) = v;
            }
        state.matrices.storeMatrix(state.matrices.getFreeDataSlot(0), m, true,
                                   QStringLiteral("A"));
        storeWhole(random, kWholeOrder, 9, QStringLiteral("W"));
        // Cells up to 99: the determinant, about 1e270, stays within the range.
        storeWhole(random, kLargeWholeOrder, 99, QStringLiteral("W100"));
    }
    void storeWhole(std::mt19937& random, int order, int bound, const QString& name)
    {
        std::uniform_int_distribution<int> whole(-bound, bound);
        MatrixField w;
        w.columns.resize(size_t(order));
        for (FieldColumn& c : w.columns)
            for (int r = 0; r < order; ++r)
                c.values.push_back(whole(random));
        state.matrices.storeMatrix(state.matrices.getFreeDataSlot(0), w, true, name);
    }
    EvalState state;
    alglib::real_2d_array array;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// Compiled once; every run is one top-level evaluation of the line.
void runFormula(benchmark::State& bench, const char* formula)
{
    Fixture& f = fixture();
    CParser parser(f.state);
    parser.ParseInfix(modParser::normalizeFormula(QString::fromLatin1(formula), true), QString(),
                      0, 0, QString(), false);
    for (auto _ : bench) {
        f.state.evalErrorText.clear();
        double im = 0.0;
        benchmark::DoNotOptimize(parser.Execute(im));
        if (!f.state.evalErrorText.isEmpty()) bench.SkipWithError("evaluation failed");
    }
}

void BM_DetFormula(benchmark::State& bench)
{
    runFormula(bench, "det(A)");
}

void BM_DetAlglib(benchmark::State& bench)
{
    const alglib::real_2d_array& a = fixture().array;
    for (auto _ : bench)
        benchmark::DoNotOptimize(alglib::rmatrixdet(a, kOrder));
}

void BM_DetWholeFormula(benchmark::State& bench)
{
    runFormula(bench, "det(W)");
}

void BM_DetWhole100Formula(benchmark::State& bench)
{
    runFormula(bench, "det(W100)");
}

void BM_InvFormula(benchmark::State& bench)
{
    runFormula(bench, "inv(A)");
}

void BM_InvAlglib(benchmark::State& bench)
{
    for (auto _ : bench) {
        alglib::real_2d_array a = fixture().array;
        alglib::ae_int_t info = 0;
        alglib::matinvreport report;
        alglib::rmatrixinverse(a, kOrder, info, report);
        benchmark::DoNotOptimize(a(0, 0));
    }
}

void BM_EigvalFormula(benchmark::State& bench)
{
    runFormula(bench, "eigval(A)");
}

void BM_EigvalAlglib(benchmark::State& bench)
{
    const alglib::real_2d_array& a = fixture().array;
    for (auto _ : bench) {
        alglib::real_1d_array wr, wi;
        alglib::real_2d_array vl, vr;
        benchmark::DoNotOptimize(alglib::rmatrixevd(a, kOrder, 0, wr, wi, vl, vr));
    }
}

} // namespace

BENCHMARK(BM_DetFormula)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetAlglib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetWholeFormula)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DetWhole100Formula)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InvFormula)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InvAlglib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EigvalFormula)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EigvalAlglib)->Unit(benchmark::kMillisecond);
