// Running-variable loops against the bare evaluation of their compiled term: SUM over 10^6
// terms and an adaptive integral must cost little beyond the same number of Execute calls.

#include "engine/evalstate.h"
#include "engine/modparser.h"
#include "engine/parser.h"
#include "engine/variables.h"
#include "functions/computation.h"
#include "math/adaptiveintegration.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kTerms = 1'000'000;
const QString kSumTerm = QStringLiteral("k*k/(k+1)");
const QString kIntegrand = QStringLiteral("sin(x)*exp(-x/5)");

struct Engine {
    Engine()
    {
        modParser::initParser(state, 8);
        installComputation(state);
    }
    EvalState state;
};

Engine& engine()
{
    static Engine e;
    return e;
}

double evaluateLine(const QString& formula)
{
    EvalState& state = engine().state;
    CParser parser(state);
    parser.ParseInfix(modParser::normalizeFormula(formula, true));
    double im = 0.0;
    return parser.Execute(im);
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

} // namespace
