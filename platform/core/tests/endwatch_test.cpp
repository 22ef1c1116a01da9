#include "platform/core/endwatch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr auto kLimit = 30s; // a wall-clock bound for conditions, never reached when all is well

// A watch on an injected clock and request, counting the ends it made.
struct WatchedProgram {
    std::atomic<std::int64_t> clockMs{1000};
    std::atomic<bool> requested{false};
    std::atomic<int> ends{0};
    std::atomic<bool> writing{false}; // a write was in progress when the watch ended the program
    std::atomic<bool> writeHeld{false};
    endwatch::Watch watch{{.requested = [this] { return requested.load(); },
                           .save = {},
                           .endNow =
                               [this] {
                                   writing = writeHeld.load();
                                   ++ends;
                               },
                           .endAtOnce = {},
                           .grace = 1000ms,
                           .nowMs = [this] { return clockMs.load(); },
                           .round = 5ms}};

    // Lets the watch look once more at the state set before: a whole round begun after it.
    void look()
    {
        const int done = watch.rounds();
        ASSERT_TRUE(watch.waitForRound(done, kLimit));
        watch.waitForRound(done + 1, kLimit);
    }

    // Waits for the watch to end the program (false when it does not within the limit).
    bool waitForEnd()
    {
        const auto until = std::chrono::steady_clock::now() + kLimit;
        while (ends == 0 && std::chrono::steady_clock::now() < until)
            watch.waitForRound(watch.rounds(), 100ms);
        return ends > 0;
    }
};

TEST(EndWatch, EndsTheProgramOnceWhenARequestIsNotTakenUpWithinTheGrace)
{
    WatchedProgram program;
    program.look();
    program.clockMs += 5000;
    program.look();
    EXPECT_EQ(program.ends, 0) << "no request: time alone ends nothing";

    program.requested = true;
    program.look(); // the grace runs from here
    program.clockMs += 999;
    program.look();
    EXPECT_EQ(program.ends, 0);
    program.clockMs += 1;
    EXPECT_TRUE(program.waitForEnd());
    program.clockMs += 5000;
    EXPECT_FALSE(program.watch.waitForRound(program.watch.rounds(), 50ms)); // it has ended
    EXPECT_EQ(program.ends, 1);
}

TEST(EndWatch, StandsDownWhenTheProgramsOwnEndPathBegins)
{
    WatchedProgram program;
    program.requested = true;
    program.look();
    program.watch.standDown();
    program.clockMs += 60000;
    program.watch.waitForRound(program.watch.rounds(), 50ms);
    EXPECT_EQ(program.ends, 0);
}

TEST(EndWatch, AWriteInProgressEndsBeforeTheProgramDoes)
{
    WatchedProgram program;
    {
        const endwatch::WriteScope write;
        program.writeHeld = true;
        program.requested = true;
        program.look();
        program.clockMs += 1000;
        // The watch has decided to end and waits for the write; it may not end meanwhile.
        program.watch.waitForRound(program.watch.rounds() + 1, 100ms);
        EXPECT_EQ(program.ends, 0);
        program.writeHeld = false;
    }
    EXPECT_TRUE(program.waitForEnd());
    EXPECT_FALSE(program.writing);
}

// The real end, in a child process: the lock file is gone, the other files are as they were,
// and the process ends with 0.
TEST(EndWatch, TheSafeEndRemovesTheLockAndLeavesTheOtherFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString lock = dir.filePath("Zorvan.lock"), kept = dir.filePath("ZORV_TXT.TMP");
    for (const QString& path : {lock, kept}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("contents");
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        endwatch::endAndRemoveLock(lock);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(QFile::exists(lock));
    QFile file(kept);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "contents");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

} // namespace
