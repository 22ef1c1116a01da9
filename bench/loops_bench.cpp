// Running-variable loops against the bare evaluation of their compiled term: SUM over 10^6
// terms and an adaptive integral must cost little beyond the same number of Execute calls.
// Then a loop whose passes make matrices (time and peak memory, which must not grow with the
// passes) and the power C^n of a 2 x 2 matrix for n = 10^8; derivatives.

#include "engine/evalstate.h"
#include "engine/modparser.h"
#include "engine/parser.h"
#include "engine/variables.h"
#include "functions/computation.h"
#include "math/adaptiveintegration.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

constexpr int kTerms = 1'000'000;
const QString kSumTerm = QStringLiteral("k*k/(k+1)");
const QString kIntegrand = QStringLiteral("sin(x)*exp(-x/5)");

struct Engine {
    Engine()
    {
        modParser::initParser(state, 8);
        installComputation(state);
        MatrixField a;
        a.columns = {{QString(), {1.0, 3.0}}, {QString(), {2.0, 4.0}}};
        state.matrices.storeMatrix(state.matrices.getFreeDataSlot(0), a, true,
                                   QStringLiteral("A"));
        MatrixField c; // a stochastic matrix: its powers stay finite
        c.columns = {{QString(), {0.5, 0.25}}, {QString(), {0.5, 0.75}}};
        state.matrices.storeMatrix(state.matrices.getFreeDataSlot(0), c, true,
                                   QStringLiteral("C"));
    }
    EvalState state;
};

Engine& engine()
{
    static Engine e;
    return e;
}

// One top-level evaluation: its temporaries are dropped at the end, as the worksheet does.
double evaluateLine(const QString& formula)
{
    EvalState& state = engine().state;
    state.matrices.beginTopLevelEvaluation();
    CParser parser(state);
    parser.ParseInfix(modParser::normalizeFormula(formula, true));
    double im = 0.0;
    const double v = parser.Execute(im);
    state.matrices.endTopLevelEvaluation();
    return v;
}

double peakResidentMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// The compiled term run as often as the loop runs it, the variable set through its slot.
double executeTerm(const QString& term, const QString& variable, int count, double x0, double step)
{
    EvalState& state = engine().state;
    CParser parser(state);
    parser.Variables().Add(variable, 0.0);
    parser.ParseInfix(term, variable, -10, 0, QString(), true);
    const int slot = parser.Variables().slotOf(variable);
    double sum = 0.0;
    double im = 0.0;
    double x = x0;
    for (int k = 0; k < count; ++k, x += step) {
        parser.Variables().setValueAt(slot, x);
        sum += parser.Execute(im);
    }
    return sum;
}

void BM_SumOfAMillionTerms(benchmark::State& st)
{
    const QString line = QStringLiteral("SUM(%1;k;1;%2)").arg(kSumTerm).arg(kTerms);
    for (auto _ : st)
        benchmark::DoNotOptimize(evaluateLine(line));
    if (!engine().state.evalErrorText.isEmpty())
        st.SkipWithError(qPrintable(engine().state.evalErrorText));
}
BENCHMARK(BM_SumOfAMillionTerms)->Unit(benchmark::kMillisecond);

void BM_AMillionExecuteCalls(benchmark::State& st)
{
    for (auto _ : st)
        benchmark::DoNotOptimize(executeTerm(kSumTerm, QStringLiteral("k"), kTerms, 1, 1));
}
BENCHMARK(BM_AMillionExecuteCalls)->Unit(benchmark::kMillisecond);

// The number of evaluations the integral makes, counted on the core with the same term.
int integrationSamples()
{
    static const int samples = [] {
        int count = 0;
        modMathNumerical::adaptiveSimpson(
            [&count](double x) {
                ++count;
                return std::sin(x) * std::exp(-x / 5);
            },
            0, 30, 12);
        return count;
    }();
    return samples;
}

void BM_AdaptiveIntegral(benchmark::State& st)
{
    const QString line = QStringLiteral("int(%1;x;0;30;12)").arg(kIntegrand);
    for (auto _ : st)
        benchmark::DoNotOptimize(evaluateLine(line));
    if (!engine().state.evalErrorText.isEmpty())
        st.SkipWithError(qPrintable(engine().state.evalErrorText));
    st.counters["samples"] = integrationSamples();
}
BENCHMARK(BM_AdaptiveIntegral)->Unit(benchmark::kMillisecond);

void BM_ExecuteCallsOfTheIntegral(benchmark::State& st)
{
    const int n = integrationSamples();
    for (auto _ : st)
        benchmark::DoNotOptimize(executeTerm(kIntegrand, QStringLiteral("x"), n, 0, 30.0 / n));
    st.counters["samples"] = n;
}
BENCHMARK(BM_ExecuteCallsOfTheIntegral)->Unit(benchmark::kMillisecond);

// Derivatives: a smooth term near 0, one next to a pole and one at a pole, where the message
// comes; a term at its own zero, a derivative of a derivative, and a smooth part beside a
// staircase.
void BM_Derivative(benchmark::State& st)
{
    static const QString lines[] = {QStringLiteral("diff(exp(x)*sin(x);x;1e-8)"),
                                    QStringLiteral("diff(1/(x-3);x;3.0000001;2)"),
                                    QStringLiteral("diff(tan(x);x;1.5707963267948966;3)"),
                                    QStringLiteral("diff(cosh(x)-cosh(8);x;8)"),
                                    QStringLiteral("diff(x*diff(exp(0.3*y);y;x);x;2.6180339887)"),
                                    QStringLiteral("diff(3*ROUND(x;1)+ln(1+x^2);x;-19.37;2)")};
    const QString& line = lines[st.range(0)];
    for (auto _ : st)
        benchmark::DoNotOptimize(evaluateLine(line));
    st.SetLabel(line.toStdString());
}
BENCHMARK(BM_Derivative)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

// det(A*k) makes a matrix in every pass; the passes' matrices are dropped as they end, so the
// peak memory of the process stays where the other benchmarks left it.
void BM_MillionPassesWithMatrixTemporaries(benchmark::State& st)
{
    const QString line = QStringLiteral("sum(det(A*k);k;1;%1)").arg(kTerms);
    for (auto _ : st)
        benchmark::DoNotOptimize(evaluateLine(line));
    if (!engine().state.evalErrorText.isEmpty())
        st.SkipWithError(qPrintable(engine().state.evalErrorText));
    st.counters["peakRSS_MB"] = peakResidentMegabytes();
    st.counters["temporaries"] = double(engine().state.matrices.tempFields().size());
}
BENCHMARK(BM_MillionPassesWithMatrixTemporaries)->Unit(benchmark::kMillisecond);

// C^100000000 by repeated squaring: at most 54 products.
void BM_MatrixPowerOfAHundredMillion(benchmark::State& st)
{
    const QString line = QStringLiteral("det(C^100000000)");
    for (auto _ : st)
        benchmark::DoNotOptimize(evaluateLine(line));
    if (!engine().state.evalErrorText.isEmpty())
        st.SkipWithError(qPrintable(engine().state.evalErrorText));
}
BENCHMARK(BM_MatrixPowerOfAHundredMillion)->Unit(benchmark::kMicrosecond);

} // namespace
