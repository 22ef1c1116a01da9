#include "worksheet/tests/worksheetfixture.h"

#include "platform/core/keystate.h"
#include "platform/ui/escapepoller.h"

#include <QTest>

namespace {

constexpr int kPollsBeforeEscape = 3;
constexpr int kGiveUp = 1000; // the loop ends by itself should Escape never arrive

// While an evaluation runs: a loop that polls Escape and a built-in that presses Enter.
class RunningEvaluation : public WorksheetTest {
protected:
    RunningEvaluation()
        : WorksheetTest({{"SPIN", 1, [this](FunctionCall& c) { spin(c); }},
                         {"REENTER", 1, [this](FunctionCall& c) { reenter(c); }},
                         {"WAIT", 1, [this](FunctionCall& c) { wait(c); }}})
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

    // The user types ahead while the loop runs (and presses Escape, when asked to).
    void wait(FunctionCall& c)
    {
        for (int pass = 0; pass < kPollsBeforeEscape; ++pass) {
            if (pass == 1)
                postTyped(QApplication::focusWidget(), typedAhead);
            if (pass == 2 && escapeWhileWaiting)
                QCoreApplication::postEvent(
                    &editor, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            clock.advance(EventEscapePoller::kPumpIntervalMs);
            c.pollEscape();
        }
        c.push(0);
    }

    static void postTyped(QWidget* to, const QString& text)
    {
        for (const QChar ch : text) {
            const int key = ch == u'\r' ? int(Qt::Key_Return) : ch.toUpper().unicode();
            for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
                QCoreApplication::postEvent(to, new QKeyEvent(type, key, Qt::NoModifier, ch));
        }
    }

    // The window system's keys, each handled with whatever it posts before the next comes.
    static void typeIntoFocus(const QString& text)
    {
        for (const QChar ch : text) {
            const Qt::Key key = ch == u'\r' ? Qt::Key_Return : Qt::Key(ch.toUpper().unicode());
            QTest::keyClick(QApplication::focusWidget(), key, Qt::NoModifier);
            runEvents();
        }
    }

    static void runEvents()
    {
        for (int round = 0; round < 64; ++round)
            QApplication::processEvents();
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
    QString typedAhead;
    bool escapeWhileWaiting = false;
};

TEST_F(RunningEvaluation, EscapeCancelsALongEvaluationAndTheEditorPaintsAgain)
{
    for (const auto& [offset, canceled] : {std::pair{3000, "Evaluation canceled"},
                                           std::pair{0, "Berechnung unterbrochen"}}) {
        ComBas::langOffset = offset;
        messages.shown.clear();
        EXPECT_EQ(evaluated("spin(1)"), "spin(1)\r\n"); // no result line, a line for the next
        ASSERT_EQ(messages.shown.size(), 1u);
        // Escape is no error: neither the title nor the body speaks of one.
        EXPECT_EQ(messages.shown[0].body, canceled);
        EXPECT_EQ(messages.shown[0].title, canceled);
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

// Keys typed while a line is evaluated reach the worksheet afterwards as if typed then: on the
// line of their own that the evaluation left for them, each formula and its Enter evaluated in
// turn. After Escape they are dropped.
TEST_F(RunningEvaluation, KeysTypedAheadAreEvaluatedAfterTheLineUnlessEscapeStoppedIt)
{
    editor.show();
    QApplication::setActiveWindow(&editor);
    editor.setFocus();
    ASSERT_EQ(QApplication::focusWidget(), &editor);
    const QString sheet = QStringLiteral("wait(1)\r\n 9\r\n1");
    const QString ahead = QStringLiteral("+2\r7-4\r5");

    setText(sheet, 7);
    typeIntoFocus(QStringLiteral("\r") + ahead);
    const QString typedAfterwards = text();
    // The new result goes above the old one ( 9), the keys typed ahead below both.
    EXPECT_EQ(typedAfterwards, "wait(1)\r\n 0\r\n 9\r\n+2\r\n 2\r\n7-4\r\n 3\r\n5\r\n1");
    EXPECT_EQ(state.evalCount, 3);

    setText(sheet, 7);
    typedAhead = ahead;
    typeIntoFocus(QStringLiteral("\r"));
    EXPECT_EQ(text(), typedAfterwards);
    EXPECT_EQ(state.evalCount, 6);

    setText(sheet, 7);
    escapeWhileWaiting = true;
    typeIntoFocus(QStringLiteral("\r"));
    EXPECT_EQ(text(), "wait(1)\r\n 9\r\n\r\n1"); // the stopped line stays, no key typed ahead
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].body.endsWith("Evaluation canceled"));
    EXPECT_FALSE(EvaluationGuard::busy());
}

} // namespace
