#pragma once

#include <QtGlobal>

// A high-resolution stopwatch in milliseconds that subtracts the cost of one counter read.
namespace ComBas {

// The counter the stopwatch reads: ticks per second and the current tick count.
class PerformanceCounter {
public:
    virtual ~PerformanceCounter() = default;
    virtual qint64 frequency() const = 0; // non-zero
    virtual qint64 count() const = 0;
};

// The system's monotonic counter (nanosecond ticks).
const PerformanceCounter& systemCounter();

class cTimer {
public:
    // Reads the counter's frequency; the counter must outlive the stopwatch.
    explicit cTimer(const PerformanceCounter& counter = systemCounter());

    // Measures the cost of one counter read: two reads in a row.
    void Calibrieren();
    // Takes the stop count; returns 0.
    double Halt();
    // Takes the start count.
    void Start();
    // Milliseconds since the last Start less the measured overhead; takes a fresh stop count
    // each time and may be slightly negative right after Start.
    double RunTime();

private:
    double milliseconds() const;

    const PerformanceCounter& counter;
    double overhead = 0.0;
    double startCount = 0.0;
    double stopCount = 0.0;
    double frequency;
};

// The program's stopwatch: calibrated and started by the start-up, read by animate.
cTimer& stopWatch();

} // namespace ComBas
