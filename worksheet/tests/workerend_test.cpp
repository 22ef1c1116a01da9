#include "worksheet/tests/worksheetfixture.h"

#include "platform/core/keystate.h"
#include "platform/core/stoppablecall.h"

#include <csignal>

#include <signal.h>

namespace {

// The worker of a long library call ends while the line waits for it: the kernel's
// out-of-memory killer takes it (its count of such kills rises), or anything else kills it.
class WorkerEndedFromOutside : public WorksheetTest, public keystate::EscapePoller {
protected:
    WorkerEndedFromOutside()
    {
        stoppable::setOutOfMemoryKillsForTests([this] { return kills; });
        keystate::setEscapePoller(this);
    }
    ~WorkerEndedFromOutside() override
    {
        keystate::setEscapePoller(nullptr);
        stoppable::setOutOfMemoryKillsForTests({});
    }

    // Kills the worker at the first poll after it started.
    bool escapePressed() override
    {
        if (killWorker && stoppable::ScopedHold::started() > startedBefore) {
            killWorker = false;
            if (outOfMemory)
                ++kills;
            if (const int worker = stoppable::ScopedHold::lastWorker(); worker > 0)
                ::kill(worker, SIGKILL);
        }
        return false;
    }

    long long kills = 0;
    bool outOfMemory = false;
    bool killWorker = false;
    int startedBefore = 0;
};

TEST_F(WorkerEndedFromOutside, TheLineSaysWhyAndTheSheetGoesOn)
{
    for (const auto& [memory, message] : {std::pair{true, "Out of memory"},
                                          std::pair{false, "Calculation ended from outside"}}) {
        SCOPED_TRACE(message);
        messages.shown.clear();
        outOfMemory = memory;
        killWorker = true;
        {
            const stoppable::ScopedHold hold; // the call waits in its worker, as a huge one runs
            startedBefore = stoppable::ScopedHold::started();
            evaluated("inv(matrix(rand;30))");
        }
        EXPECT_FALSE(killWorker); // the worker was killed
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_TRUE(messages.shown[0].body.contains(message)) << messages.shown[0].body.toStdString();
        EXPECT_EQ(stoppable::runningWorkers(), 0);
        // The sheet lives on: the next lines are evaluated, a library call among them.
        EXPECT_EQ(evaluated("2+3"), "2+3\r\n 5\r\n");
        EXPECT_TRUE(evaluated("det(matrix(rand;30))").startsWith("det(matrix(rand;30))\r\n "));
        EXPECT_EQ(messages.shown.size(), 1u);
    }
}

} // namespace
