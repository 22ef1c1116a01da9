#include "platform/core/stoppablecall.h"

#include "platform/core/checked.h"
#include "platform/core/keystate.h"

#include <gtest/gtest.h>

#include <csignal>
#include <new>
#include <stdexcept>
#include <vector>

#include <unistd.h>

namespace {

// A matrix as the library's arrays show their size.
struct Grid {
    int rowCount = 0, colCount = 0;
    std::vector<double> cells;
    int rows() const { return rowCount; }
    int cols() const { return colCount; }
};

Grid grid(int order, double value)
{
    return {order, order, std::vector<double>(std::size_t(order * order), value)};
}

} // namespace

template <>
struct stoppable::Transfer<Grid> {
    static void write(Sink& sink, const Grid& g)
    {
        put(sink, g.rowCount);
        put(sink, g.colCount);
        put(sink, g.cells);
    }
    static void read(Source& source, Grid& g)
    {
        get(source, g.rowCount);
        get(source, g.colCount);
        get(source, g.cells);
    }
    static void take(Grid& target, Grid& fresh) { target = std::move(fresh); }
};

namespace {

// Doubles every cell of a into b, tells the process it ran in and answers the order.
int twice(const Grid& a, Grid& b, const int& scale, int& ranIn)
{
    b = a;
    for (double& c : b.cells)
        c *= scale;
    ranIn = int(::getpid());
    return a.rows();
}

TEST(StoppableCall, ResultsComeBackFromTheWorkerAndSmallCallsRunInPlace)
{
    for (const int order : {8, 300}) {
        SCOPED_TRACE(order);
        const Grid a = grid(order, 1.5);
        Grid b;
        int ranIn = 0;
        const int answer = stoppable::call(
            [](auto&... v) { return twice(v...); }, a, b, 2, ranIn);
        EXPECT_EQ(answer, order);
        ASSERT_EQ(b.cells.size(), a.cells.size());
        EXPECT_EQ(b.cells.front(), 3.0);
        EXPECT_EQ(b.rows(), order);
        EXPECT_EQ(ranIn == int(::getpid()),
                  std::size_t(order * order) < stoppable::kWorkerCells);
    }
    EXPECT_EQ(stoppable::runningWorkers(), 0);
}

// The call's own failure reaches the caller from the worker as it would in place.
TEST(StoppableCall, FailuresOfTheWorkerReachTheCaller)
{
    using checked::ArithmeticError;
    Grid big = grid(300, 0);
    const auto failing = [&big](auto thrower) { stoppable::call(thrower, big); };
    EXPECT_THROW(failing([](Grid&) { throw std::range_error("library"); }), std::runtime_error);
    EXPECT_THROW(failing([](Grid&) { throw std::bad_alloc(); }), std::bad_alloc);
    try {
        failing([](Grid&) { throw ArithmeticError(ArithmeticError::Kind::Overflow); });
        ADD_FAILURE() << "no failure";
    } catch (const ArithmeticError& e) {
        EXPECT_EQ(e.kind(), ArithmeticError::Kind::Overflow);
    }
    // A worker the system ends (as when memory runs out) is out of memory, not a result.
    EXPECT_THROW(failing([](Grid&) { std::raise(SIGKILL); }), std::bad_alloc);
    EXPECT_EQ(stoppable::runningWorkers(), 0);
}

// Answers Escape from the n-th poll on.
class EscapeAt : public keystate::EscapePoller {
public:
    explicit EscapeAt(int n) : n_(n) {}
    bool escapePressed() override { return ++polls >= n_; }
    int polls = 0;

private:
    int n_;
};

// A call held in its worker, as one that would run for hours: Escape ends the wait at the
// poll it is seen, the caller's arguments keep their values, and the worker is gone at once.
TEST(StoppableCall, EscapeEndsTheCallAndItsWorkerAtOnce)
{
    EscapeAt escape(3);
    keystate::setEscapePoller(&escape);
    {
        const stoppable::ScopedHold hold;
        const int startedBefore = stoppable::ScopedHold::started();
        Grid small = grid(2, 1.0); // small, but the hold sends it to a worker
        EXPECT_THROW(stoppable::call([](Grid& g) { g.cells.assign(g.cells.size(), 9.0); }, small),
                     stoppable::Stopped);
        EXPECT_EQ(escape.polls, 3);
        EXPECT_EQ(stoppable::ScopedHold::started(), startedBefore + 1);
        EXPECT_EQ(small.cells, std::vector<double>(4, 1.0));
        EXPECT_EQ(stoppable::runningWorkers(), 0);
    }
    keystate::setEscapePoller(nullptr);
    // Released, a worker goes on with the call.
    stoppable::ScopedHold hold;
    hold.release();
    Grid small = grid(2, 1.0);
    stoppable::call([](Grid& g) { g.cells.assign(g.cells.size(), 9.0); }, small);
    EXPECT_EQ(small.cells, std::vector<double>(4, 9.0));
}

} // namespace
