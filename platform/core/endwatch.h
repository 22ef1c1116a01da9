#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

// A watch on a thread of its own for the steps of the program that cannot look at an end
// request (Qt's layout of a line of megabytes, the decoding of a large file) while nothing
// the user made is unsaved. When an end request is not taken up by the program's own end path
// within the grace time, the watch ends the program itself: it removes the lock, leaves every
// file as it is and ends the process at once.
namespace endwatch {

// Held for the life of every file write: the watch waits for the write in progress and lets
// no new one start before it ends the program, so that no write is cut off halfway.
class WriteScope {
public:
    WriteScope();
    ~WriteScope();
    WriteScope(const WriteScope&) = delete;
    WriteScope& operator=(const WriteScope&) = delete;
};

// Removes the file at lockPath and ends the process with code 0, no handler run.
[[noreturn]] void endAndRemoveLock(const QString& lockPath);

class Watch {
public:
    struct Options {
        std::function<bool()> requested;       // an end request has come in
        std::function<void()> save;            // first: what is unsaved to the disk
        std::function<void()> endNow;          // the safe end; returns only in tests
        std::function<bool()> endAtOnce;       // an end the own end path cannot take up
                                               // (the display gone): no grace
        std::chrono::milliseconds grace{1000}; // the program's own end path may take this
        std::function<std::int64_t()> nowMs;   // steady milliseconds; empty: the real clock
        std::chrono::milliseconds round{50};   // how often the watch looks
    };

    explicit Watch(Options options);
    ~Watch(); // stands down
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    // The program's own end path has begun, or the steps watched are over: the watch ends
    // nothing from now on.
    void standDown();

    // Tests: the rounds the watch has looked, and a wait (up to limit) until it has looked
    // once more than done.
    int rounds() const;
    bool waitForRound(int done, std::chrono::milliseconds limit) const;

private:
    void run();

    Options options_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool stoodDown_ = false;
    int rounds_ = 0;
    std::thread thread_;
};

} // namespace endwatch
