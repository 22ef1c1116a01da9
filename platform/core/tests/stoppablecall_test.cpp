#include "platform/core/stoppablecall.h"

#include "platform/core/keystate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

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

// Doubles every cell of a into b, tells the thread it ran on and answers the order.
int twice(const Grid& a, Grid& b, const int& scale, std::thread::id& ranOn)
{
    b = a;
    for (double& c : b.cells)
        c *= scale;
    ranOn = std::this_thread::get_id();
    return a.rows();
}

TEST(StoppableCall, ResultsComeBackFromTheWorkerAndSmallCallsRunInPlace)
{
    for (const int order : {8, 80}) {
        SCOPED_TRACE(order);
        const Grid a = grid(order, 1.5);
        Grid b;
        std::thread::id ranOn;
        const int answer = stoppable::call(
            [](auto&... v) { return twice(v...); }, a, b, 2, ranOn);
        EXPECT_EQ(answer, order);
        ASSERT_EQ(b.cells.size(), a.cells.size());
        EXPECT_EQ(b.cells.front(), 3.0);
        EXPECT_EQ(ranOn == std::this_thread::get_id(), order * order < int(stoppable::kWorkerCells));
    }
    // The call's own failure reaches the caller, from the worker too.
    Grid big = grid(80, 0);
    EXPECT_THROW(stoppable::call([](Grid&) { throw std::range_error("library"); }, big),
                 std::range_error);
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

// A call held on its worker until the test lets it go: Escape ends the wait while it is still
// held, the caller's arguments keep their values, and the worker finishes afterwards.
TEST(StoppableCall, EscapeEndsTheWaitWithoutWaitingForTheCall)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> entered = false, finished = false;
    EscapeAt escape(3);
    keystate::setEscapePoller(&escape);
    {
        const stoppable::ScopedGate gate([&] {
            entered = true;
            released.wait();
        });
        Grid small = grid(2, 1.0); // small, but the gate sends it to a worker
        EXPECT_THROW(stoppable::call(
                         [&finished](Grid& g) {
                             g.cells.assign(g.cells.size(), 9.0);
                             finished = true;
                         },
                         small),
                     stoppable::Stopped);
        EXPECT_EQ(escape.polls, 3);
        EXPECT_FALSE(finished);
        EXPECT_EQ(small.cells, std::vector<double>(4, 1.0));
    }
    keystate::setEscapePoller(nullptr);
    release.set_value();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!finished && std::chrono::steady_clock::now() < limit)
        std::this_thread::yield();
    EXPECT_TRUE(entered);
    EXPECT_TRUE(finished);
}

} // namespace
