/*
 * Ends the process from a thread of its own once the grace time has passed since an end request
 * was first seen. Each round asks the callbacks; when the time is up it saves, waits at the gate
 * shared with the write scopes until running writes are done, and calls the end callback. One
 * mutex guards the stand-down flag and the round count. It is released around the callbacks, so
 * another thread can stand the watch down meanwhile.
 */
#include "platform/core/endwatch.h"

#include <QFile>

#include <optional>
#include <shared_mutex>
#include <unistd.h>

namespace endwatch {
namespace {

std::shared_mutex& writeGate()
{
    static std::shared_mutex gate;
    return gate;
}

std::int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

WriteScope::WriteScope()
{
    writeGate().lock_shared();
}

WriteScope::~WriteScope()
{
    writeGate().unlock_shared();
}

void endAndRemoveLock(const QString& lockPath)
{
    const QByteArray path = QFile::encodeName(lockPath);
    ::unlink(path.constData());
    ::_exit(0);
}

Watch::Watch(Options options) : options_(std::move(options))
{
    // run() calls nowMs without testing it, so it is filled in before the thread starts.
    if (!options_.nowMs)
        options_.nowMs = steadyMs;
    thread_ = std::thread([this] { run(); });
}

Watch::~Watch()
{
    standDown();
    thread_.join();
}

void Watch::standDown()
{
    const std::lock_guard lock(mutex_);
    stoodDown_ = true;
    changed_.notify_all();
}

int Watch::rounds() const
{
    const std::lock_guard lock(mutex_);
    return rounds_;
}

bool Watch::waitForRound(int done, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(mutex_);
    // Standing down also ends the wait, so the count is tested again.
    return changed_.wait_for(lock, limit, [&] { return rounds_ > done || stoodDown_; }) &&
           rounds_ > done;
}

void Watch::run()
{
    std::optional<std::int64_t> since; // when the request was first seen
    std::unique_lock lock(mutex_);
    while (!stoodDown_) {
        lock.unlock();
        const bool atOnce = options_.endAtOnce && options_.endAtOnce();
        const bool requested = atOnce || (options_.requested && options_.requested());
        const std::int64_t now = options_.nowMs();
        lock.lock();
        // The first sighting stays even if requested() later answers false. With a grace of 1000
        // ms, a request seen at 5000 is due in the first round that reads 6000 or more.
        if (requested && !since)
            since = now;
        if (since && (atOnce || now - *since >= options_.grace.count()) && !stoodDown_) {
            lock.unlock();
            // Before the gate is taken: a write in here would otherwise wait for this thread's own
            // exclusive lock.
            if (options_.save)
                options_.save(); // its writes hold the gate as every write does
            // No write is cut off: the one in progress ends first, and none starts after.
            const std::unique_lock gate(writeGate());
            lock.lock();
            if (stoodDown_)
                break; // the own end path began meanwhile
            lock.unlock();
            options_.endNow();
            lock.lock();
            stoodDown_ = true;
        }
        ++rounds_;
        changed_.notify_all();
        changed_.wait_for(lock, options_.round, [this] { return stoodDown_; });
    }
    ++rounds_;
    changed_.notify_all();
}

} // namespace endwatch
