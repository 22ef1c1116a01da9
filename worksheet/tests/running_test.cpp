#include "worksheet/tests/worksheetfixture.h"

#include "platform/core/keystate.h"
#include "platform/ui/escapepoller.h"

namespace {

constexpr int kPollsBeforeEscape = 3;
constexpr int kGiveUp = 1000; // the loop ends by itself should Escape never arrive

// While an evaluation runs: a loop that polls Escape and a built-in that presses Enter.
class RunningEvaluation : public WorksheetTest {
protected:
    RunningEvaluation()
        : WorksheetTest({{"SPIN", 1, [this](FunctionCall& c) { spin(c); }},
                         {"REENTER", 1, [this](FunctionCall& c) { reenter(c); }}})
    {
        keystate::setClock(&clock);
        keystate::setEscapePoller(&poller);
    }
    ~RunningEvaluation() override
    {
        keystate::setEscapePoller(nullptr);
        keystate::setClock(nullptr);
    }

    // Time passes at every pass; the user presses Escape after a few.
    void spin(FunctionCall& c)
    {
        for (int pass = 0; pass < kGiveUp; ++pass) {
            if (pass == kPollsBeforeEscape)
                QCoreApplication::postEvent(
                    &editor, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            clock.advance(EventEscapePoller::kPumpIntervalMs);
            c.pollEscape();
            paintingDuringLoop = editor.updatesEnabled();
        }
        c.push(0);
    }

    // The keypad's Enter arrives while the line is evaluated.
    void reenter(FunctionCall& c)
    {
        const QString before = text();
        int keyAscii = 13;
        editor.keyPress(keyAscii);
        reenterKey = keyAscii;
        enter();
        changedDuringEvaluation = text() != before;
        evaluationsDuring = state.evalCount;
        c.push(1);
    }

    keystate::ManualClock clock;
    EventEscapePoller poller;
    bool paintingDuringLoop = true;
    int reenterKey = -1;
    bool changedDuringEvaluation = true;
    int evaluationsDuring = 0;
};

TEST_F(RunningEvaluation, EscapeCancelsALongEvaluationAndTheEditorPaintsAgain)
{
    for (const auto& [offset, canceled] : {std::pair{3000, "Evaluation canceled"},
                                           std::pair{0, "Berechnung unterbrochen"}}) {
        ComBas::langOffset = offset;
        messages.shown.clear();
        EXPECT_EQ(evaluated("spin(1)"), "spin(1)"); // no result line
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_TRUE(messages.shown[0].body.endsWith(QString(" \\par\\par ") + canceled))
            << messages.shown[0].body.toStdString();
        EXPECT_FALSE(paintingDuringLoop);
        EXPECT_TRUE(editor.updatesEnabled());
        EXPECT_FALSE(editor.evalRunning());
        EXPECT_FALSE(EvaluationGuard::busy());
    }
    // The editor works as before.
    EXPECT_EQ(evaluated("2+3"), "2+3\r\n 5\r\n");
}

TEST_F(RunningEvaluation, EnterIsRefusedWhileALineIsEvaluated)
{
    EXPECT_EQ(evaluated("reenter(1)"), "reenter(1)\r\n 1\r\n");
    EXPECT_EQ(reenterKey, 0);
    EXPECT_FALSE(changedDuringEvaluation);
    EXPECT_EQ(evaluationsDuring, 1);
    EXPECT_EQ(state.evalCount, 1);
}

TEST_F(RunningEvaluation, EnterIsRefusedWhileAnotherEvaluationRuns)
{
    type("2+3");
    {
        EvaluationGuard elsewhere; // a diagram window evaluating, say
        enter();
        EXPECT_EQ(text(), "2+3");
    }
    enter();
    EXPECT_EQ(text(), "2+3\r\n 5\r\n");
}

} // namespace
