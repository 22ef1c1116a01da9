// Engine speed: compiling worksheet lines, and re-evaluating a compiled formula with a
// changing variable, side by side with muparser on the same real expressions.

#include "engine/evalstate.h"
#include "engine/modparser.h"
#include "engine/parser.h"
#include "engine/valuestack.h"
#include "engine/variables.h"
#include "functions/computation.h"

#include <benchmark/benchmark.h>
#include <muParser.h>

#include <QStringList>

#include <array>
#include <cmath>

namespace {

// The few elementary functions the benchmark formulas call, standing in for the function
// library: one value in, one value out, no argument checks.
class BenchFunctions : public FunctionDispatcher {
public:
    int functionId(const QString& upperName) const override
    {
        return int(kNames.indexOf(upperName));
    }

    double ExecFunct(CDoubleStack& stack, int functionId, const QString& funct,
                     CVariables&) override
    {
        const int id = functionId >= 0 ? functionId : int(kNames.indexOf(funct));
        const StackValue v = stack.Pop();
        double r = 0.0;
        switch (id) {
        case 0: r = std::sin(v.item); break;
        case 1: r = std::cos(v.item); break;
        case 2: r = std::exp(v.item); break;
        case 3: r = std::sqrt(v.item); break;
        case 4: r = std::fabs(v.item); break;
        default: break;
        }
        stack.Push(r, false, 0.0);
        return r;
    }

private:
    inline static const QStringList kNames{"SIN", "COS", "EXP", "SQR", "ABS"};
};

struct Engine {
    Engine()
    {
        installComputation(state, &functions);
        modParser::initParser(state, 8);
    }
    BenchFunctions functions;
    EvalState state;
};

Engine& engine()
{
    static Engine e;
    return e;
}

// The formulas in the engine's language and in muparser's ("sqr" is the square root here).
struct Formula {
    const char* zorvan;
    const char* muparser;  // nullptr: muparser has no complex numbers
};

constexpr std::array<Formula, 5> kFormulas{{
    {"x+1", "x+1"},
    {"sin(x)^2+cos(x)^2", "sin(x)^2+cos(x)^2"},
    {"(x^2-3*x+2)/(x+1)", "(x^2-3*x+2)/(x+1)"},
    {"exp(-x/3)*cos(2*x)+sqr(abs(x))", "exp(-x/3)*cos(2*x)+sqrt(abs(x))"},
    {"(x+2*i)*(x-i)/(x+3*i)", nullptr},
}};

// Typical worksheet lines, compiled as the worksheet compiles them.
const QStringList kLines{
    "2*sin(pi/4)",
    "(1+2)*3-4/5",
    "1,5e3 + 2^0,5",
    "exp(-x/3)*cos(2*x)+sqr(abs(x))",
    "(x+2*i)*(x-i)/(x+3*i)",
    "x^2-3x+2",
};

void BM_CompileLine(benchmark::State& st)
{
    Engine& e = engine();
    const QString line = kLines[st.range(0)];
    for (auto _ : st) {
        CParser parser(e.state);
        parser.Variables().Add(QStringLiteral("x"), 1.0);
        parser.ParseInfix(modParser::normalizeFormula(line, true));
        benchmark::DoNotOptimize(parser.postfix().size());
    }
    st.SetLabel(line.toStdString());
}
BENCHMARK(BM_CompileLine)->DenseRange(0, int(kLines.size()) - 1)->Unit(benchmark::kMicrosecond);

void BM_EvaluateEngine(benchmark::State& st)
{
    Engine& e = engine();
    const Formula& f = kFormulas[std::size_t(st.range(0))];
    CParser parser(e.state);
    parser.Variables().Add(QStringLiteral("x"), 0.5);
    parser.ParseInfix(QString::fromLatin1(f.zorvan), QString(), 0, 0, QString(), true);
    if (!e.state.evalErrorText.isEmpty()) {
        st.SkipWithError(qPrintable(e.state.evalErrorText));
        return;
    }
    const int slot = parser.Variables().slotOf(QStringLiteral("x"));
    double x = 0.5;
    double im = 0.0;
    parser.Execute(im);
    if (!e.state.evalErrorText.isEmpty()) {
        st.SkipWithError(qPrintable(e.state.evalErrorText));
        return;
    }
    for (auto _ : st) {
        parser.Variables().setValueAt(slot, x);
        benchmark::DoNotOptimize(parser.Execute(im));
        x += 1e-3;
    }
    st.SetLabel(f.zorvan);
}
BENCHMARK(BM_EvaluateEngine)->DenseRange(0, int(kFormulas.size()) - 1);

void BM_EvaluateMuparser(benchmark::State& st)
{
    const Formula& f = kFormulas[std::size_t(st.range(0))];
    double x = 0.5;
    mu::Parser parser;
    parser.DefineVar("x", &x);
    parser.SetExpr(f.muparser);
    for (auto _ : st) {
        benchmark::DoNotOptimize(parser.Eval());
        x += 1e-3;
    }
    st.SetLabel(f.muparser);
}
BENCHMARK(BM_EvaluateMuparser)->DenseRange(0, 3);

}  // namespace
