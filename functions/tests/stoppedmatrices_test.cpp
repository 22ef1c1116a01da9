#include "matrixalgebra/tests/matrixfixture.h"

#include "platform/core/stoppablecall.h"

#include <cerrno>
#include <cstdint>
#include <string>

#include <sys/wait.h>

namespace {

// Every long step of a matrix function or operator on a large matrix takes Escape (an end
// request answers the poll as Escape does) at the poll it comes: the evaluation ends with
// "Berechnung unterbrochen", keeps nothing under the name, polls no more, and leaves no worker
// process behind, running or not.
class StoppedMatricesTest : public MatrixTest {
protected:
    // A named matrix of rows x cols values between 0 and 1.
    void randomMatrix(const QString& name, int rows, int cols)
    {
        Columns columns(size_t(cols), std::vector<double>(size_t(rows), 0.0));
        std::uint64_t seed = 88172645463325252ull;
        for (auto& column : columns)
            for (double& v : column) {
                seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
                v = double(seed >> 11) / double(1ull << 53);
            }
        namedMatrix(name, std::move(columns));
    }

    // Evaluates the formula with Escape at the given poll. With mayEndFirst, a run that ended
    // before that poll (the polls of a wait depend on the time it takes) is no failure.
    void expectStoppedAt(const QString& formula, int press, bool mayEndFirst = false)
    {
        SCOPED_TRACE(formula.toStdString() + " stopped at poll " + std::to_string(press));
        if (state.matrices.isDataName(QStringLiteral("ans")))
            state.matrices.deleteMatrix(QStringLiteral("ans"));
        keystate::ScriptedEscapePoller escape;
        escape.pressAt(press);
        keystate::setEscapePoller(&escape);
        eval(formula);
        keystate::setEscapePoller(nullptr);
        expectNoWorker();
        if (mayEndFirst && escape.polls() < press && state.evalErrorText.isEmpty())
            return;
        EXPECT_EQ(state.evalErrorText, ComBas::resText(3956));
        EXPECT_EQ(escape.polls(), press);
        EXPECT_TRUE(rowsOf("ans").empty());
    }

    // Polls of an evaluation without Escape.
    int pollsOf(const QString& formula)
    {
        keystate::ScriptedEscapePoller none;
        keystate::setEscapePoller(&none);
        eval(formula);
        keystate::setEscapePoller(nullptr);
        EXPECT_EQ(state.evalErrorText, QString()) << formula.toStdString();
        return none.polls();
    }

    static void expectNoWorker()
    {
        EXPECT_EQ(stoppable::runningWorkers(), 0);
        errno = 0;
        EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1); // no child at all, not even ended
        EXPECT_EQ(errno, ECHILD);
    }
};

// The library's routines on 3000 x 3000, each held in its worker as on a slow machine: the stop
// comes at the first poll of the call, while the worker computes, and later. (The first poll
// of an evaluation only takes a press made before it.)
TEST_F(StoppedMatricesTest, TheLibrarysRoutinesOnALargeMatrixStopAtThePollAndEndTheirWorker)
{
    randomMatrix("A", 3000, 3000);
    const stoppable::ScopedHold held;
    for (const char* formula :
         {"det(A)", "inv(A)", "kond(A;1)", "eigval(A)", "eigvec(A)", "decomp(A;SV)",
          "decomp(A;LU)", "decomp(A;QR)", "decomp(A;LQ)", "decomp(A;Schur)", "hess(A)",
          "bidiag(A)", "inv(rr2c(A;A))"})
        for (const int press : {2, 3, 5})
            expectStoppedAt(formula, press);
    EXPECT_GE(stoppable::ScopedHold::started(), 13 * 2);
}

// Once the worker has finished, its results come back between polls: a stop at any of them
// ends the evaluation there, and so does one at the store's steps after.
TEST_F(StoppedMatricesTest, AStopWhileTheResultsComeBackIsTakenAtItsPoll)
{
    randomMatrix("B", 260, 260); // just large enough for a worker
    for (const char* formula : {"inv(B)", "decomp(B;SV)"}) {
        const int polls = pollsOf(formula);
        ASSERT_GE(polls, 2) << formula;
        for (int press = 2; press <= polls; ++press)
            expectStoppedAt(formula, press, press > 2);
    }
}

// The operators, merge and the element-wise functions poll as they go: on 3000 x 3000 a stop is
// taken at once wherever it comes, and a whole run polls after every block of cells (a product
// after every column).
TEST_F(StoppedMatricesTest, OperatorsMergeAndElementwiseFunctionsPollAsTheyGo)
{
    randomMatrix("A", 3000, 3000);
    randomMatrix("V", 3000000, 1); // a single long column
    SteppingClock clock; // the element-wise functions poll at their reports
    keystate::setClock(&clock);
    const struct {
        const char* formula;
        int minimumPolls; // of a whole run
    } cases[] = {
        {"A+A", 30},   {"A-A", 30},          {"A/A", 30},      {"A*2", 30},
        {"2-A", 30},   {"A/3", 30},          {"-A+1", 30},     {"merge(A;A)", 30},
        {"merge(A;A;bottom)", 30}, {"sin(A)", 30}, {"exp(V)", 20}, {"V*2", 10},
    };
    for (const auto& c : cases) {
        EXPECT_GE(pollsOf(c.formula), c.minimumPolls) << c.formula;
        for (const int press : {2, 3, 7})
            expectStoppedAt(c.formula, press);
    }
    // A product polls after each column: 3000 x 3000 is stopped after a few.
    for (const int press : {2, 3, 7})
        expectStoppedAt("A*A", press);
    keystate::setClock(nullptr);
}

// The exact determinant of Gaussian integers polls before each of its primes: order 200 with
// parts from -1 to 1 takes 14, and a stop at any of them ends it there.
TEST_F(StoppedMatricesTest, AnExactComplexDeterminantStopsAtThePollOfAPrime)
{
    Columns re(200, std::vector<double>(200)), im = re;
    std::uint64_t seed = 88172645463325252ull;
    for (Columns* part : {&re, &im})
        for (auto& row : *part)
            for (double& v : row) {
                seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
                v = double(std::int64_t(seed % 3) - 1);
            }
    byRows("G", re, im);
    EXPECT_GE(pollsOf("det(G)"), 14);
    for (const int press : {2, 3, 10})
        expectStoppedAt("det(G)", press);
}

} // namespace
