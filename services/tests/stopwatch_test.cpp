#include "services/stopwatch.h"

#include <deque>

#include <gtest/gtest.h>

namespace {

// Hands out queued counts, one per read.
class ScriptedCounter : public ComBas::PerformanceCounter {
public:
    ScriptedCounter(qint64 frequency, std::deque<qint64> counts)
        : ticksPerSecond(frequency), counts(std::move(counts))
    {
    }
    qint64 frequency() const override { return ticksPerSecond; }
    qint64 count() const override
    {
        const qint64 next = counts.front();
        if (counts.size() > 1)
            counts.pop_front();
        return next;
    }

private:
    qint64 ticksPerSecond;
    mutable std::deque<qint64> counts;
};

TEST(Stopwatch, SubtractsTheCalibratedOverhead)
{
    // Calibration reads 100 and 105 (5 ticks = 0.0005 ms), Start 1000, then 12345 ticks later.
    ScriptedCounter counter(10'000'000, {100, 105, 1000, 13345, 23345});
    ComBas::cTimer watch(counter);
    watch.Calibrieren();
    watch.Start();
    EXPECT_NEAR(watch.RunTime(), 1.234, 1e-12);
    // Later reads still count from the same start.
    EXPECT_NEAR(watch.RunTime(), 2.234, 1e-12);
}

TEST(Stopwatch, RunTimeRightAfterStartMayBeNegative)
{
    ScriptedCounter counter(10'000'000, {0, 3, 50, 50});
    ComBas::cTimer watch(counter);
    watch.Calibrieren();
    watch.Start();
    EXPECT_NEAR(watch.RunTime(), -0.0003, 1e-12);
}

TEST(Stopwatch, HaltDoesNotChangeRunTime)
{
    ScriptedCounter counter(1000, {10, 10, 4294967295LL, 4294967296LL, 4294967296LL});
    ComBas::cTimer watch(counter);
    watch.Calibrieren();
    watch.Start();
    EXPECT_EQ(watch.Halt(), 0.0);
    // A count whose low half is all ones and the next one: one tick apart, 1 ms at 1 kHz.
    EXPECT_NEAR(watch.RunTime(), 1.0, 1e-12);
}

} // namespace
