/*
 * Saves sheet copies from one worker thread that shares a single pending slot with its callers.
 * hand() fills the slot, run() takes the copy out when it is due or a flush asks, and writeOut()
 * turns it into bytes and commits them. Change numbers decide which copy may reach the file.
 * mutex_ guards the shared state and file_ the commit; where both are needed, file_ is taken
 * first.
 */
#include "platform/ui/sheetwriter.h"

#include "platform/core/atomicwrite.h"

#include <algorithm>
#include <utility>

namespace {

std::int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The writer looks at the clock at least this often (an injected clock moves without a word).
constexpr std::chrono::milliseconds kRound{100};

} // namespace

SheetWriter::SheetWriter(Options options) : options_(std::move(options)) {
    if (!options_.nowMs) options_.nowMs = steadyMs;
    // Started last, since run() uses the clock and the other members at once.
    thread_ = std::thread([this] { run(); });
}

SheetWriter::~SheetWriter() {
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void SheetWriter::hand(Snapshot snapshot) {
    const std::int64_t now = options_.nowMs();
    {
        const std::lock_guard lock(mutex_);
        if (snapshot.change <= written_) return;
        // Set only when the slot was empty, so replacing a waiting copy does not postpone the
        // maxWait limit.
        if (!pending_) firstPendingMs_ = now;
        lastHandedMs_ = now;
        handed_ = std::max(handed_, snapshot.change);
        pending_ = std::move(snapshot);
    }
    changed_.notify_all();
}

atomicwrite::Result SheetWriter::commitHolding(
    std::uint64_t change, const std::function<atomicwrite::Result()>& commit) {
    atomicwrite::Result result;
    {
        const std::lock_guard fileHeld(file_);
        result = commit();
        if (result.ok) {
            // Done while file_ is still held, so writeOut() sees the new written_ before it can
            // commit an older copy.
            const std::lock_guard lock(mutex_);
            written_ = std::max(written_, change);
            handed_ = std::max(handed_, change);
            if (pending_ && pending_->change <= written_) pending_.reset();
        }
    }
    changed_.notify_all();
    return result;
}

bool SheetWriter::writing() const {
    const std::lock_guard lock(mutex_);
    return writing_;
}

bool SheetWriter::flush(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    flushing_ = true;
    changed_.notify_all();
    changed_.wait_for(lock, limit, [this] { return !pending_ && !writing_; });
    flushing_ = false;
    // A failed write empties the slot but leaves written_ behind handed_, which gives false here.
    return !pending_ && !writing_ && written_ >= handed_;
}

std::uint64_t SheetWriter::written() const {
    const std::lock_guard lock(mutex_);
    return written_;
}

QString SheetWriter::lastFailure() const {
    const std::lock_guard lock(mutex_);
    return failure_;
}

void SheetWriter::wake() {
    changed_.notify_all();
}

void SheetWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (ending_)
            return; // the end paths flush first; what is left is not the program's to write
        std::chrono::milliseconds wait = kRound;
        if (pending_) {
            const std::int64_t now = options_.nowMs();
            // With the default options, copies handed at 0 and 3000 ms are due at min(6500, 4500)
            // = 4500 ms.
            const std::int64_t due = std::min(lastHandedMs_ + options_.pause.count(),
                                              firstPendingMs_ + options_.maxWait.count());
            if (flushing_ || now >= due) {
                Snapshot snapshot = std::move(*pending_);
                pending_.reset();
                // Set under the same lock that empties the slot, so flush() never finds both idle
                // before the write is done.
                writing_ = true;
                lock.unlock();
                writeOut(std::move(snapshot));
                lock.lock();
                writing_ = false;
                changed_.notify_all();
                continue;
            }
            wait = std::min(wait, std::chrono::milliseconds(due - now));
        }
        // A newly handed copy does not satisfy this condition; the loop notices it when the round
        // ends, within 100 ms.
        changed_.wait_for(lock, wait, [this] { return ending_ || (flushing_ && pending_); });
    }
}

bool SheetWriter::writeOut(Snapshot snapshot) {
    const QByteArray bytes = !snapshot.rtf.isEmpty()      ? snapshot.rtf
                             : snapshot.formats.data ? rtf::writeTaken(snapshot.text, snapshot.formats)
                                                     : rtf::writePlain(snapshot.text, snapshot.look);
    snapshot.formats = {};
    snapshot.text.clear(); // the sheet's text is held no longer than needed
    atomicwrite::Writer file(options_.path);
    file.write(bytes);
    file.sync(); // the commit, made while the file is held, has little left to do
    // Held from the check to the end of the commit, so commitHolding() cannot put a newer sheet in
    // between and have it overwritten.
    const std::lock_guard fileHeld(file_);
    {
        const std::lock_guard lock(mutex_);
        if (snapshot.change <= written_)
            return true; // the window thread wrote a newer sheet meanwhile; this one is dropped
    }
    const atomicwrite::Result result = file.commit();
    const std::lock_guard lock(mutex_);
    if (result.ok) {
        written_ = std::max(written_, snapshot.change);
        failure_.clear();
    } else {
        failure_ = result.systemText.isEmpty() ? QStringLiteral("?") : result.systemText;
    }
    return result.ok;
}
