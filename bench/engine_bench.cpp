// Engine speed: compiling worksheet lines, and re-evaluating a compiled formula through the
// function library as the worksheet installs it, side by side with muparser on the same
// expressions and the same argument values.

#include "engine/evalstate.h"
#include "engine/modparser.h"
#include "engine/parser.h"
#include "engine/variables.h"
#include "functions/computation.h"

#include <benchmark/benchmark.h>
#include <muParser.h>

#include <QStringList>

#include <array>
#include <cmath>
#include <complex>

namespace {

struct Engine {
    Engine()
    {
        installComputation(state);
        modParser::initParser(state, 8);
    }
    EvalState state;
};

Engine& engine()
{
    static Engine e;
    return e;
}

// The values x runs through on both sides: a small cycle, so that every iteration evaluates
// the functions at ordinary arguments.
constexpr std::array<double, 8> kArguments{0.5, 1.25, -0.75, 2.0, 0.1, -1.5, 3.0, 0.9};

// The formulas in the engine's language and in muparser's ("sqr" is the square root here).
struct Formula {
    const char* zorvan;
    const char* muparser; // nullptr: muparser has no complex numbers
};

constexpr std::array<Formula, 6> kFormulas{{
    {"x+1", "x+1"},
    {"sin(x)^2+cos(x)^2", "sin(x)^2+cos(x)^2"},
    {"(x^2-3*x+2)/(x+1)", "(x^2-3*x+2)/(x+1)"},
    {"exp(-x/3)*cos(2*x)+sqr(abs(x))", "exp(-x/3)*cos(2*x)+sqrt(abs(x))"},
    {"sin(cos(exp(-sqr(abs(x)))))+ln(1+exp(sin(x)))",
     "sin(cos(exp(-sqrt(abs(x)))))+ln(1+exp(sin(x)))"},
    {"(x+2*i)*(x-i)/(x+3*i)", nullptr},
}};
constexpr int kMuparserFormulas = 5;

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

// One evaluation on either side, out of line alike (and no tail call), so that callgrind counts
// the instructions of each call from the caller's call to its return.
[[gnu::noinline]] double evaluate(CParser& parser, double& im)
{
    double value = parser.Execute(im);
    benchmark::DoNotOptimize(value);
    return value;
}

[[gnu::noinline]] double evaluate(const mu::Parser& parser)
{
    double value = parser.Eval();
    benchmark::DoNotOptimize(value);
    return value;
}

void BM_EvaluateEngine(benchmark::State& st)
{
    Engine& e = engine();
    const Formula& f = kFormulas[std::size_t(st.range(0))];
    CParser parser(e.state);
    parser.Variables().Add(QStringLiteral("x"), kArguments[0]);
    parser.ParseInfix(QString::fromLatin1(f.zorvan), QString(), 0, 0, QString(), true);
    const int slot = parser.Variables().slotOf(QStringLiteral("x"));
    double im = 0.0;
    for (double x : kArguments) {
        parser.Variables().setValueAt(slot, x);
        parser.Execute(im);
        if (!e.state.evalErrorText.isEmpty()) {
            st.SkipWithError(qPrintable(e.state.evalErrorText));
            return;
        }
    }
    std::size_t k = 0;
    for (auto _ : st) {
        parser.Variables().setValueAt(slot, kArguments[k++ % kArguments.size()]);
        benchmark::DoNotOptimize(evaluate(parser, im));
    }
    st.SetLabel(f.zorvan);
}
BENCHMARK(BM_EvaluateEngine)->DenseRange(0, int(kFormulas.size()) - 1);

void BM_EvaluateMuparser(benchmark::State& st)
{
    const Formula& f = kFormulas[std::size_t(st.range(0))];
    double x = kArguments[0];
    mu::Parser parser;
    parser.DefineVar("x", &x);
    parser.SetExpr(f.muparser);
    parser.Eval(); // the first evaluation parses the text
    std::size_t k = 0;
    for (auto _ : st) {
        x = kArguments[k++ % kArguments.size()];
        benchmark::DoNotOptimize(evaluate(parser));
    }
    st.SetLabel(f.muparser);
}
BENCHMARK(BM_EvaluateMuparser)->DenseRange(0, kMuparserFormulas - 1);

// The complex formula in plain C++, the floor for the engine's complex arithmetic.
void BM_EvaluateStdComplex(benchmark::State& st)
{
    using C = std::complex<double>;
    std::size_t k = 0;
    for (auto _ : st) {
        const C x = kArguments[k++ % kArguments.size()];
        const C i(0.0, 1.0);
        benchmark::DoNotOptimize((x + 2.0 * i) * (x - i) / (x + 3.0 * i));
    }
    st.SetLabel("(x+2*i)*(x-i)/(x+3*i)");
}
BENCHMARK(BM_EvaluateStdComplex);

// A running-variable sum over 10^6 terms, as a worksheet line, beside muparser evaluating the
// same term for the same 10^6 values.
constexpr int kTerms = 1'000'000;
const char* const kSumTerm = "sin(k*0.001)*exp(-k*0.000001)+sqr(abs(k))";

void BM_SumOfAMillionTerms(benchmark::State& st)
{
    Engine& e = engine();
    const QString line = QStringLiteral("SUM(%1;k;1;%2)").arg(QLatin1String(kSumTerm)).arg(kTerms);
    for (auto _ : st) {
        CParser parser(e.state);
        parser.ParseInfix(modParser::normalizeFormula(line, true));
        double im = 0.0;
        benchmark::DoNotOptimize(parser.Execute(im));
    }
    if (!e.state.evalErrorText.isEmpty())
        st.SkipWithError(qPrintable(e.state.evalErrorText));
}
BENCHMARK(BM_SumOfAMillionTerms)->Unit(benchmark::kMillisecond);

void BM_MillionMuparserEvaluations(benchmark::State& st)
{
    double k = 0.0;
    mu::Parser parser;
    parser.DefineVar("k", &k);
    parser.SetExpr("sin(k*0.001)*exp(-k*0.000001)+sqrt(abs(k))");
    for (auto _ : st) {
        double sum = 0.0;
        for (int n = 1; n <= kTerms; ++n) {
            k = n;
            sum += parser.Eval();
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_MillionMuparserEvaluations)->Unit(benchmark::kMillisecond);

// A pasted line of many superscript runs, read as the worksheet reads it: the check for what
// the dead key ^ typed, then the normaliser. Its time grows with the runs, not their square
// (the argument: thousands of runs "2²+").
void BM_LineOfSuperscriptRuns(benchmark::State& st)
{
    Engine& e = engine();
    const QString line = QStringLiteral("2\u00B2+").repeated(st.range(0) * 1000) + u'1';
    for (auto _ : st) {
        benchmark::DoNotOptimize(modParser::refuseReservedMark(e.state, line));
        benchmark::DoNotOptimize(modParser::normalizeFormula(line, true));
    }
    st.SetComplexityN(st.range(0));
}
BENCHMARK(BM_LineOfSuperscriptRuns)->Arg(3)->Arg(30)->Complexity()->Unit(benchmark::kMillisecond);

} // namespace
