// Plot sampling: a 10^5-point curve of one formula through the real function library, beside
// the same number of runs of the compiled formula alone.

#include "diagram/model/diagramslots.h"
#include "diagram/model/sampler.h"
#include "engine/evalstate.h"
#include "engine/modparser.h"
#include "engine/parser.h"
#include "engine/variables.h"
#include "functions/computation.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kPoints = 100'000;
const QString kTerm = QStringLiteral("sin(x)*exp(-x/10)");

struct Plotting {
    Plotting()
    {
        installComputation(state);
        state.diagrams = &diagrams;
        modParser::initParser(state, 8);
    }
    EvalState state;
    DiagramStore diagrams;
};

void BM_SampleCurve(benchmark::State& bs)
{
    Plotting p;
    CVariables vars;
    modPlot::PlotRequest plot;
    plot.term = kTerm;
    plot.variable = QStringLiteral("x");
    plot.end = 10;
    plot.pointCount = kPoints;
    for (auto _ : bs) {
        p.state.holdFlags[1] = true;
        modPlot::plotFunction(p.state, vars, plot);
    }
    if (p.diagrams.current()->plots[0].pointUBound < kPoints)
        bs.SkipWithError("the curve is short");
    bs.SetItemsProcessed(bs.iterations() * kPoints);
}
BENCHMARK(BM_SampleCurve)->Unit(benchmark::kMillisecond);

// The floor: the compiled term run as often, with the variable set through its slot.
void BM_ExecuteOnly(benchmark::State& bs)
{
    Plotting p;
    CVariables vars;
    vars.Add(QStringLiteral("x"), 0);
    CParser parser(p.state);
    parser.setVariables(vars);
    parser.ParseInfix(kTerm, QStringLiteral("x"), -10, 0, QString(), true);
    const int slot = vars.slotOf(QStringLiteral("x"));
    for (auto _ : bs) {
        double sum = 0;
        for (int k = 0; k <= kPoints; ++k) {
            vars.setValueAt(slot, k * 1e-4);
            double im = 0;
            sum += parser.Execute(im);
        }
        benchmark::DoNotOptimize(sum);
    }
    bs.SetItemsProcessed(bs.iterations() * kPoints);
}
BENCHMARK(BM_ExecuteOnly)->Unit(benchmark::kMillisecond);

} // namespace
