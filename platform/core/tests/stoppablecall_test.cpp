#include "platform/core/stoppablecall.h"

#include "platform/core/checked.h"
#include "platform/core/keystate.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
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

// Every value comes back whole and in its place: small ones that travel together, large ones
// that travel alone, and small ones after a large one.
TEST(StoppableCall, ResultsComeBackFromTheWorkerAndSmallCallsRunInPlace)
{
    for (const int order : {8, 300, 800}) {
        SCOPED_TRACE(order);
        Grid a = grid(order, 0.0);
        for (std::size_t k = 0; k < a.cells.size(); ++k)
            a.cells[k] = double(k) + 0.25;
        Grid b;
        int ranIn = 0;
        const int answer = stoppable::call(
            [](auto&... v) { return twice(v...); }, a, b, 2, ranIn);
        EXPECT_EQ(answer, order);
        ASSERT_EQ(b.cells.size(), a.cells.size());
        for (std::size_t k = 0; k < a.cells.size(); ++k)
            ASSERT_EQ(b.cells[k], 2 * a.cells[k]) << k;
        EXPECT_EQ(b.rows(), order);
        const bool inPlace = stoppable::denseWork(order, order) < stoppable::kWorkerWork;
        EXPECT_EQ(ranIn, inPlace ? int(::getpid()) : stoppable::ScopedHold::lastWorker());
    }
    EXPECT_EQ(stoppable::runningWorkers(), 0);
}

// The work decides, not the size: a short call on a large matrix runs in place, and so does
// every call it makes; a long one on a small matrix goes to a worker.
TEST(StoppableCall, TheWorkOfTheCallDecidesWhereItRuns)
{
    const Grid a = grid(400, 1.0);
    const auto ranIn = [](const Grid&) { return int(::getpid()); };
    const int self = int(::getpid());
    EXPECT_EQ(stoppable::callWithWork(1.0, ranIn, a), self);
    EXPECT_NE(stoppable::callWithWork(stoppable::kWorkerWork, ranIn, grid(2, 1.0)), self);
    const int nested = stoppable::callWithWork(1.0, [&](const Grid& g) {
        return stoppable::call(ranIn, g); // a large matrix, in place within a call in place
    }, a);
    EXPECT_EQ(nested, self);
    EXPECT_EQ(stoppable::runningWorkers(), 0);
}

// When memory runs out, the kernel's out-of-memory killer takes the worker, not the program.
TEST(StoppableCall, TheWorkerIsTheFirstTheOutOfMemoryKillerTakes)
{
    const auto score = [](const Grid&) {
        char text[16] = {};
        const int fd = ::open("/proc/self/oom_score_adj", O_RDONLY);
        if (fd < 0)
            return -1;
        const ssize_t got = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        return got > 0 ? std::atoi(text) : -1;
    };
    const int own = score(Grid());
    ASSERT_GE(own, -1000);
    EXPECT_EQ(stoppable::callWithWork(stoppable::kWorkerWork, score, Grid()), 1000);
    EXPECT_EQ(score(Grid()), own);
}

// The call's own failure reaches the caller from the worker as it would in place.
TEST(StoppableCall, FailuresOfTheWorkerReachTheCaller)
{
    using checked::ArithmeticError;
    Grid big = grid(2, 0);
    const auto failing = [&big](auto thrower) {
        stoppable::callWithWork(stoppable::kWorkerWork, thrower, big);
    };
    EXPECT_THROW(failing([](Grid&) { throw std::range_error("library"); }), std::runtime_error);
    EXPECT_THROW(failing([](Grid&) { throw std::bad_alloc(); }), std::bad_alloc);
    // A crash inside the call is its own failure, never a signal from outside.
    EXPECT_THROW(failing([](Grid&) { std::raise(SIGSEGV); }), stoppable::WorkerFailed);
    EXPECT_THROW(failing([](Grid&) { std::abort(); }), stoppable::WorkerFailed);
    EXPECT_THROW(failing([](Grid&) { __builtin_trap(); }), stoppable::WorkerFailed);
    EXPECT_THROW(failing([](Grid&) { ::_exit(0); }), stoppable::WorkerFailed);
    try {
        failing([](Grid&) { throw ArithmeticError(ArithmeticError::Kind::Overflow); });
        ADD_FAILURE() << "no failure";
    } catch (const ArithmeticError& e) {
        EXPECT_EQ(e.kind(), ArithmeticError::Kind::Overflow);
    }
    EXPECT_EQ(stoppable::runningWorkers(), 0);
}

// Kills the worker from outside at the first poll of the caller's wait; the kernel's count of
// out-of-memory kills rises with it when memory ran out.
class KillAtFirstPoll : public keystate::EscapePoller {
public:
    explicit KillAtFirstPoll(bool outOfMemory) : outOfMemory_(outOfMemory)
    {
        stoppable::setOutOfMemoryKillsForTests([this] { return kills_; });
    }
    ~KillAtFirstPoll() override { stoppable::setOutOfMemoryKillsForTests({}); }
    bool escapePressed() override
    {
        if (!killed_ && stoppable::ScopedHold::started() > before_) {
            killed_ = true;
            kills_ += outOfMemory_ ? 1 : 0;
            if (const int worker = stoppable::ScopedHold::lastWorker(); worker > 0)
                ::kill(worker, SIGKILL);
        }
        return false;
    }

private:
    bool outOfMemory_;
    bool killed_ = false;
    long long kills_ = 7;
    int before_ = stoppable::ScopedHold::started();
};

// A worker killed without its results is out of memory when the kernel's killer took it, and
// ended from outside when anything else did; either way the caller goes on.
TEST(StoppableCall, AWorkerKilledForMemoryAndOneKilledFromOutsideAreToldApart)
{
    for (const bool outOfMemory : {true, false}) {
        SCOPED_TRACE(outOfMemory);
        KillAtFirstPoll killer(outOfMemory);
        keystate::setEscapePoller(&killer);
        const stoppable::ScopedHold hold; // the call waits in its worker until it is killed
        Grid g = grid(2, 1.0);
        const auto run = [&g] { stoppable::call([](Grid& v) { v.cells.clear(); }, g); };
        if (outOfMemory)
            EXPECT_THROW(run(), std::bad_alloc);
        else
            EXPECT_THROW(run(), stoppable::WorkerEnded);
        keystate::setEscapePoller(nullptr);
        EXPECT_EQ(g.cells.size(), 4u);
        EXPECT_EQ(stoppable::runningWorkers(), 0);
    }
    // Killed by itself, as the kernel would: out of memory when the count rose.
    Grid big = grid(2, 0);
    long long kills = 0;
    stoppable::setOutOfMemoryKillsForTests([&kills] { return kills; });
    const auto killedBySelf = [&big] {
        stoppable::callWithWork(stoppable::kWorkerWork, [](Grid&) { std::raise(SIGKILL); }, big);
    };
    EXPECT_THROW(killedBySelf(), stoppable::WorkerEnded);
    stoppable::setOutOfMemoryKillsForTests([&kills] { return ++kills; });
    EXPECT_THROW(killedBySelf(), std::bad_alloc);
    stoppable::setOutOfMemoryKillsForTests({});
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
// An Escape pressed before the call (the first poll) stops it before any worker starts.
TEST(StoppableCall, EscapeEndsTheCallAndItsWorkerAtOnce)
{
    for (const int escapeAt : {1, 3}) {
        SCOPED_TRACE(escapeAt);
        EscapeAt escape(escapeAt);
        keystate::setEscapePoller(&escape);
        const stoppable::ScopedHold hold;
        const int startedBefore = stoppable::ScopedHold::started();
        Grid small = grid(2, 1.0); // small, but the hold sends it to a worker
        EXPECT_THROW(stoppable::call([](Grid& g) { g.cells.assign(g.cells.size(), 9.0); }, small),
                     stoppable::Stopped);
        EXPECT_EQ(escape.polls, escapeAt);
        EXPECT_EQ(stoppable::ScopedHold::started(), startedBefore + (escapeAt > 1 ? 1 : 0));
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
