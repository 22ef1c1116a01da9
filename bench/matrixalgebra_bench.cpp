// Linear algebra through the formula language beside the dense routines' own calls alone (LAPACK
// and the numerical library as the formula's calls choose them): every routine of the
// linear-algebra functions and the product at 100, 300 and 1000 rows and columns; python3
// bench/linearalgebra_numpy.py times numpy on the same routines (scripts/speed shows them side
// by side); the exact determinants of a small and of a 100 x 100 matrix of whole numbers; and
// how long Escape takes to stop inv, det, QR, Schur, eigvec and the product of 3500 x 3500 and
// the singular values of 2000 x 2000 (the time from the press to the end of the evaluation, its worker ended; run it
// beside stress-ng for the figures at full load).

#include "engine/evalstate.h"
#include "engine/modparser.h"
#include "engine/parser.h"
#include "functions/computation.h"
#include "platform/core/keystate.h"

#include <benchmark/benchmark.h>
#include "denselinalg/lapackroutines.h"

#include <libalglib/linalg.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kWholeOrder = 10;
constexpr int kLargeWholeOrder = 100; // the largest order of the exact way
constexpr int kOrders[] = {100, 300, 1000};

struct Fixture {
    Fixture()
    {
        modParser::initParser(state, 8);
        installComputation(state);
        std::mt19937 random(7);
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
    // The named matrix A<order>, the unit matrix plus random cells in [-1, 1] / sqrt(order) (its
    // determinant stays within the range), and the library's array of the same values.
    const alglib::real_2d_array& square(int order)
    {
        alglib::real_2d_array& array = arrays[order];
        if (array.rows() == order)
            return array;
        std::mt19937 random{unsigned(order)};
        std::uniform_real_distribution<double> value(-1.0, 1.0);
        MatrixField m;
        m.columns.resize(size_t(order));
        array.setlength(order, order);
        for (int c = 0; c < order; ++c)
            for (int r = 0; r < order; ++r) {
                const double v = value(random) / std::sqrt(double(order)) + (r == c ? 1.0 : 0.0);
                m.columns[size_t(c)].values.push_back(v);
                array(r, c) = v;
            }
        state.matrices.storeMatrix(state.matrices.getFreeDataSlot(0), m, true,
                                   QStringLiteral("A%1").arg(order));
        return array;
    }
    EvalState state;
    std::map<int, alglib::real_2d_array> arrays;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// Compiled once; every run is one evaluation of the line, its temporaries freed after it as the
// worksheet frees them.
void runFormula(benchmark::State& bench, const QString& formula)
{
    Fixture& f = fixture();
    f.state.evalErrorText.clear(); // a stop before leaves its message, which would end the compile
    CParser parser(f.state);
    parser.ParseInfix(modParser::normalizeFormula(formula, true), QString(), 0, 0, QString(),
                      false);
    for (auto _ : bench) {
        f.state.evalErrorText.clear();
        f.state.matrices.beginTopLevelEvaluation(); // as the worksheet begins each line
        double im = 0.0;
        benchmark::DoNotOptimize(parser.Execute(im));
        if (!f.state.evalErrorText.isEmpty()) {
            const std::string why = "evaluation failed: " + f.state.evalErrorText.toStdString();
            bench.SkipWithError(why.c_str());
            f.state.evalErrorText.clear();
            break;
        }
        f.state.matrices.endTopLevelEvaluation();
    }
}

using alglib::ae_int_t;
using alglib::real_1d_array;
using alglib::real_2d_array;

// The columns of a, one after the other.
std::vector<double> columnsOf(const real_2d_array& a)
{
    std::vector<double> b(size_t(a.rows()) * size_t(a.cols()));
    for (ae_int_t c = 0; c < a.cols(); ++c)
        for (ae_int_t r = 0; r < a.rows(); ++r) b[size_t(c * a.rows() + r)] = a(r, c);
    return b;
}

// The eigenvalues, with or without the vectors, as the formula's calls take them.
void eigen(const real_2d_array& a, ae_int_t n, bool vectors)
{
    real_1d_array wr, wi;
    if (n < lapackroutines::kSmallOrder) {
        real_2d_array vl, vr;
        benchmark::DoNotOptimize(alglib::rmatrixevd(a, n, vectors ? 1 : 0, wr, wi, vl, vr));
        return;
    }
    std::vector<double> b = columnsOf(a), v(vectors ? b.size() : 0);
    wr.setlength(n);
    wi.setlength(n);
    benchmark::DoNotOptimize(lapackroutines::eigenOfColumns(
        b.data(), int(n), wr.getcontent(), wi.getcontent(), vectors ? v.data() : nullptr));
}

// A routine of the formula language (%1 the matrix) and the library's calls that it makes.
struct Routine {
    const char* name;
    const char* formula;
    std::function<void(const real_2d_array& a, ae_int_t n)> library;
};

const Routine kRoutines[] = {
    {"kond", "kond(%1)", [](const real_2d_array& a, ae_int_t n) {
         benchmark::DoNotOptimize(lapackroutines::rmatrixrcond1(a, n));
     }},
    {"det", "det(%1)", [](const real_2d_array& a, ae_int_t n) {
         real_2d_array b = a;
         alglib::integer_1d_array pivots;
         lapackroutines::rmatrixdeterminantlu(b, n, pivots);
         benchmark::DoNotOptimize(b(0, 0));
     }},
    {"inv", "inv(%1)", [](const real_2d_array& a, ae_int_t n) {
         real_2d_array b = a;
         ae_int_t info = 0;
         alglib::matinvreport report;
         lapackroutines::rmatrixinverse(b, n, info, report);
         benchmark::DoNotOptimize(b(0, 0));
     }},
    {"bidiag", "bidiag(%1)", [](const real_2d_array& a, ae_int_t n) {
         real_2d_array b = a, q, pt;
         real_1d_array tauQ, tauP, d, e;
         lapackroutines::rmatrixbd(b, n, n, tauQ, tauP);
         lapackroutines::rmatrixbdunpackq(b, n, n, tauQ, n, q);
         lapackroutines::rmatrixbdunpackpt(b, n, n, tauP, n, pt);
         bool upper = true;
         alglib::rmatrixbdunpackdiagonals(b, n, n, upper, d, e);
     }},
    {"hess", "hess(%1)", [](const real_2d_array& a, ae_int_t n) {
         real_2d_array b = a, q, h;
         real_1d_array tau;
         lapackroutines::rmatrixhessenberg(b, n, tau);
         lapackroutines::rmatrixhessenbergunpackq(b, n, tau, q);
         alglib::rmatrixhessenbergunpackh(b, n, h);
     }},
    {"QR", "decomp(%1;QR)", [](const real_2d_array& a, ae_int_t n) {
         std::vector<double> b = columnsOf(a), q(b.size());
         lapackroutines::qrOfColumns(b.data(), int(n), int(n), q.data());
     }},
    {"LU", "decomp(%1;LU)", [](const real_2d_array& a, ae_int_t n) {
         real_2d_array b = a;
         alglib::integer_1d_array pivots;
         lapackroutines::rmatrixlu(b, n, n, pivots);
     }},
    {"LQ", "decomp(%1;LQ)", [](const real_2d_array& a, ae_int_t n) {
         std::vector<double> b = columnsOf(a), q(b.size());
         lapackroutines::lqOfColumns(b.data(), int(n), int(n), q.data());
     }},
    {"Schur", "decomp(%1;Schur)", [](const real_2d_array& a, ae_int_t n) {
         if (n < lapackroutines::kSmallOrder) {
             real_2d_array b = a, s;
             benchmark::DoNotOptimize(alglib::rmatrixschur(b, n, s));
             return;
         }
         std::vector<double> b = columnsOf(a), s(b.size());
         benchmark::DoNotOptimize(lapackroutines::schurOfColumns(b.data(), int(n), s.data()));
     }},
    {"SV", "decomp(%1;SV)", [](const real_2d_array& a, ae_int_t n) {
         // The rows of a are the columns of its transpose, which the formula takes.
         std::vector<double> b(static_cast<size_t>(n * n)), w(static_cast<size_t>(n)), u(b.size()),
             vt(b.size());
         for (ae_int_t r = 0; r < n; ++r) std::copy(a[r], a[r] + n, b.begin() + r * n);
         benchmark::DoNotOptimize(
             lapackroutines::svdOfColumns(b.data(), int(n), int(n), w.data(), u.data(), vt.data()));
     }},
    {"eigval", "eigval(%1)", [](const real_2d_array& a, ae_int_t n) { eigen(a, n, false); }},
    {"eigvec", "eigvec(%1)", [](const real_2d_array& a, ae_int_t n) { eigen(a, n, true); }},
    {"product", "%1*%1", [](const real_2d_array& a, ae_int_t n) {
         std::vector<double> b = columnsOf(a), c(b.size());
         lapackroutines::realProduct(int(n), int(n), int(n), b.data(), b.data(), c.data(), {});
         benchmark::DoNotOptimize(c[0]);
     }},
};

void formulaOf(benchmark::State& bench, const Routine& routine, int order)
{
    fixture().square(order);
    runFormula(bench, QString::fromLatin1(routine.formula).arg(QStringLiteral("A%1").arg(order)));
}

void libraryAlone(benchmark::State& bench, const Routine& routine, int order)
{
    const real_2d_array& a = fixture().square(order);
    for (auto _ : bench)
        routine.library(a, order);
}

// Answers Escape from a moment on; the time from that moment to the end of the evaluation is
// the stop time.
class PressAt : public keystate::EscapePoller {
public:
    using Clock = std::chrono::steady_clock;
    explicit PressAt(Clock::time_point at) : at_(at) {}
    bool escapePressed() override { return Clock::now() >= at_; }

private:
    Clock::time_point at_;
};

// Escape pressed 1.5 s into the call (its worker computes then): the stop time of each run.
void stopTime(benchmark::State& bench, const QString& formula, int order)
{
    fixture().square(order);
    Fixture& f = fixture();
    f.state.evalErrorText.clear(); // a stop before leaves its message, which would end the compile
    CParser parser(f.state);
    parser.ParseInfix(modParser::normalizeFormula(formula, true), QString(), 0, 0, QString(),
                      false);
    double longest = 0.0;
    for (auto _ : bench) {
        f.state.evalErrorText.clear();
        const PressAt::Clock::time_point press =
            PressAt::Clock::now() + std::chrono::milliseconds(1500);
        PressAt escape(press);
        keystate::setEscapePoller(&escape);
        f.state.matrices.beginTopLevelEvaluation();
        double im = 0.0;
        parser.Execute(im);
        const double seconds =
            std::chrono::duration<double>(PressAt::Clock::now() - press).count();
        keystate::setEscapePoller(nullptr);
        if (seconds < 0.0) {
            const std::string why = "ended before Escape: " + f.state.evalErrorText.toStdString();
            bench.SkipWithError(why.c_str());
            break;
        }
        f.state.matrices.endTopLevelEvaluation();
        bench.SetIterationTime(seconds);
        longest = std::max(longest, seconds);
    }
    bench.counters["longest_ms"] = longest * 1e3;
}

void BM_DetWholeFormula(benchmark::State& bench)
{
    runFormula(bench, QStringLiteral("det(W)"));
}

void BM_DetWhole100Formula(benchmark::State& bench)
{
    runFormula(bench, QStringLiteral("det(W100)"));
}

const bool registered = [] {
    for (const Routine& routine : kRoutines)
        for (const int order : kOrders) {
            const std::string suffix = std::string(routine.name) + '/' + std::to_string(order);
            const benchmark::TimeUnit unit =
                order >= 1000 ? benchmark::kMillisecond : benchmark::kMicrosecond;
            benchmark::RegisterBenchmark(("BM_Formula/" + suffix).c_str(),
                                         [&routine, order](benchmark::State& s) {
                                             formulaOf(s, routine, order);
                                         })
                ->Unit(unit);
            benchmark::RegisterBenchmark(("BM_Library/" + suffix).c_str(),
                                         [&routine, order](benchmark::State& s) {
                                             libraryAlone(s, routine, order);
                                         })
                ->Unit(unit);
        }
    for (const auto& [name, formula, order] :
         {std::tuple{"inv", "inv(A3500)", 3500}, std::tuple{"det", "det(A3500)", 3500},
          std::tuple{"product", "A3500*A3500", 3500}, std::tuple{"SV", "decomp(A2000;SV)", 2000},
          std::tuple{"QR", "decomp(A3500;QR)", 3500}, std::tuple{"Schur", "decomp(A3500;Schur)", 3500},
          std::tuple{"eigvec", "eigvec(A3500)", 3500}})
        benchmark::RegisterBenchmark((std::string("BM_StopTime/") + name).c_str(),
                                     [formula = QString::fromLatin1(formula),
                                      order = order](benchmark::State& s) {
                                         stopTime(s, formula, order);
                                     })
            ->UseManualTime()
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace

BENCHMARK(BM_DetWholeFormula)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DetWhole100Formula)->Unit(benchmark::kMillisecond);
