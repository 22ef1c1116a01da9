/*
 * Times code by the difference of two counter readings, turned into milliseconds with the
 * frequency read once at construction. Calibrieren stores the distance of two adjacent reads in
 * overhead, which RunTime subtracts. Calibrieren also overwrites startCount, so it has to run
 * before Start, not between Start and RunTime.
 */
#include "services/stopwatch.h"

#include <chrono>

namespace ComBas {
namespace {

class SteadyCounter final : public PerformanceCounter {
public:
    qint64 frequency() const override
    {
        using Period = std::chrono::steady_clock::period;
        // A tick lasts num/den seconds, so nanosecond ticks (1/1000000000) give 1000000000.
        return Period::den / Period::num;
    }
    qint64 count() const override
    {
        return std::chrono::steady_clock::now().time_since_epoch().count();
    }
};

} // namespace

const PerformanceCounter& systemCounter()
{
    static const SteadyCounter counter;
    return counter;
}

cTimer::cTimer(const PerformanceCounter& counter)
    : counter(counter), frequency(static_cast<double>(counter.frequency()))
{
}

void cTimer::Calibrieren()
{
    startCount = static_cast<double>(counter.count());
    stopCount = static_cast<double>(counter.count());
    overhead = milliseconds();
}

double cTimer::Halt()
{
    stopCount = static_cast<double>(counter.count());
    return 0.0;
}

void cTimer::Start()
{
    startCount = static_cast<double>(counter.count());
}

double cTimer::RunTime()
{
    stopCount = static_cast<double>(counter.count());
    return milliseconds() - overhead;
}

double cTimer::milliseconds() const
{
    // At 1000000000 ticks per second, a difference of 2500000 ticks gives 2.5.
    return (stopCount - startCount) / frequency * 1000.0;
}

cTimer& stopWatch()
{
    static cTimer instance;
    return instance;
}

} // namespace ComBas
