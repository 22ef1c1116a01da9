#pragma once

#include "platform/core/atomicwrite.h"
#include "platform/ui/rtfwriter.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// The writer of the autosave on a thread of its own. The window thread hands it a copy of the
// sheet at every change (an implicitly shared text costs nothing to hand on); the writer puts
// the newest one on the disk a short while after the changes pause, and at the latest a few
// seconds after the first one it has not written, whatever the window thread does meanwhile
// (a line that runs for minutes, a window system that is gone). The window thread's own
// writes of the file (in every format) tell it which change the file holds: an older copy is
// never written after them.
class SheetWriter {
public:
    struct Options {
        QString path;
        std::chrono::milliseconds pause{3500};   // after the last change
        std::chrono::milliseconds maxWait{4500}; // after the first change not written
        std::function<std::int64_t()> nowMs;     // steady milliseconds; empty: the real clock
    };

    // A copy of the sheet: its text in its formats, or in one format when none were taken, or
    // its rich text made already.
    struct Snapshot {
        QString text; // paragraphs parted by U+2029
        rtf::TakenFormats formats;
        rtf::PlainLook look;
        QByteArray rtf; // when not empty, written as it is
        std::uint64_t change = 0;
    };

    explicit SheetWriter(Options options);
    ~SheetWriter(); // what is handed and not written yet is written first
    SheetWriter(const SheetWriter&) = delete;
    SheetWriter& operator=(const SheetWriter&) = delete;

    // The newest copy; one handed before and not written yet is dropped.
    void hand(Snapshot snapshot);

    // The window thread's own write of the file: commit runs while the writer keeps off the
    // file, and, when it succeeds, the writer knows that the file holds change before it may
    // take the file again (an older copy waiting for it is dropped then).
    atomicwrite::Result commitHolding(std::uint64_t change,
                                      const std::function<atomicwrite::Result()>& commit);

    // Whether the writer is writing a copy now (it may wait for the file).
    bool writing() const;

    // Writes what is handed now, and waits for it up to limit: true when the file holds the
    // last copy handed (or a newer one). Any thread may call it.
    bool flush(std::chrono::milliseconds limit);

    // The change the file holds, and the failure of the writer's last write (empty: none).
    std::uint64_t written() const;
    QString lastFailure() const;

    // Tests: wakes the writer to look at the clock again.
    void wake();

private:
    void run();
    bool writeOut(Snapshot snapshot); // with mutex_ released

    Options options_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<Snapshot> pending_;
    std::int64_t firstPendingMs_ = 0;
    std::int64_t lastHandedMs_ = 0;
    std::uint64_t handed_ = 0;  // the newest change handed
    std::uint64_t written_ = 0; // the change the file holds
    bool flushing_ = false;
    bool writing_ = false;
    bool ending_ = false;
    QString failure_;
    std::mutex file_;
    std::thread thread_;
};
