#include "worksheet/tests/worksheetfixture.h"

#include "platform/core/keystate.h"
#include "platform/core/stoppablecall.h"

#include <csignal>
#include <string>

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
                ::kill(worker, signal);
        }
        return false;
    }

    long long kills = 0;
    int signal = SIGKILL;
    bool outOfMemory = false;
    bool killWorker = false;
    int startedBefore = 0;
};

TEST_F(WorkerEndedFromOutside, TheLineSaysWhyAndTheSheetGoesOn)
{
    struct Case {
        int signal;
        bool outOfMemory;
        const char* message;
    };
    for (const auto& [sent, memory, message] :
         {Case{SIGKILL, true, "Out of memory"}, Case{SIGKILL, false, "Calculation ended from outside"},
          Case{SIGSEGV, false, "Calculation ended from outside"},
          Case{SIGTERM, false, "Calculation ended from outside"},
          Case{SIGINT, false, "Calculation ended from outside"}}) {
        SCOPED_TRACE(std::string(message) + ", signal " + std::to_string(sent));
        messages.shown.clear();
        outOfMemory = memory;
        signal = sent;
        killWorker = true;
        {
            const stoppable::ScopedHold hold; // the call waits in its worker, as a huge one runs
            startedBefore = stoppable::ScopedHold::started();
            evaluated("inv(matrix(rand;30))");
        }
        EXPECT_FALSE(killWorker); // the worker was killed
        ASSERT_EQ(messages.shown.size(), 1u);
        const QString& body = messages.shown[0].body;
        EXPECT_TRUE(body.contains(message)) << body.toStdString();
        EXPECT_TRUE(body.contains("inv(", Qt::CaseInsensitive)) << body.toStdString();
        EXPECT_FALSE(body.contains("Invalid argument")) << body.toStdString();
        EXPECT_EQ(stoppable::runningWorkers(), 0);
        // The sheet lives on: the next lines are evaluated, a library call among them.
        EXPECT_EQ(evaluated("2+3"), "2+3\r\n 5\r\n");
        EXPECT_TRUE(evaluated("det(matrix(rand;30))").startsWith("det(matrix(rand;30))\r\n "));
        EXPECT_EQ(messages.shown.size(), 1u);
    }
}

} // namespace
