#include "platform/ui/escapepoller.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

class KeyCounter : public QWidget {
public:
    using QWidget::QWidget;
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++keys; }
};

class EscapePollerTest : public ::testing::Test {
protected:
    void SetUp() override { keystate::setClock(&clock); }
    void TearDown() override
    {
        keystate::setClock(nullptr);
        QApplication::processEvents();
    }

    void post(QWidget* to, int key, QEvent::Type type = QEvent::KeyPress)
    {
        QApplication::postEvent(to, new QKeyEvent(type, key, Qt::NoModifier));
    }
    void pressEscape(QWidget* to)
    {
        post(to, Qt::Key_Escape);
        post(to, Qt::Key_Escape, QEvent::KeyRelease);
    }
    bool pollAfter(qint64 ms)
    {
        clock.advance(ms);
        return poller.escapePressed();
    }

    keystate::ManualClock clock{1000};
    EventEscapePoller poller;
    KeyCounter widget;
};

} // namespace

TEST_F(EscapePollerTest, EscapeIsSeenOtherKeysAreDropped)
{
    EvaluationGuard guard;
    post(&widget, Qt::Key_A);
    pressEscape(&widget);
    post(&widget, Qt::Key_Return);
    EXPECT_TRUE(pollAfter(50));
    EXPECT_EQ(widget.keys, 0);
    EXPECT_FALSE(pollAfter(50)); // the query consumed the press
}

TEST_F(EscapePollerTest, HeldEscapeAnswersUntilReleased)
{
    EvaluationGuard guard;
    post(&widget, Qt::Key_Escape);
    EXPECT_TRUE(pollAfter(50));
    EXPECT_TRUE(pollAfter(50));
    post(&widget, Qt::Key_Escape, QEvent::KeyRelease);
    EXPECT_FALSE(pollAfter(50));
}

TEST_F(EscapePollerTest, EventsPassAtMostEveryFiftyMilliseconds)
{
    EvaluationGuard guard;
    pressEscape(&widget);
    EXPECT_FALSE(pollAfter(49)); // too early: nothing processed yet
    EXPECT_TRUE(pollAfter(1));
    pressEscape(&widget);
    EXPECT_FALSE(pollAfter(30));
    EXPECT_TRUE(pollAfter(20));
}

TEST_F(EscapePollerTest, OutsideAnEvaluationNothingIsFiltered)
{
    EXPECT_FALSE(EvaluationGuard::busy());
    pressEscape(&widget);
    EXPECT_FALSE(pollAfter(100));
    QApplication::processEvents();
    EXPECT_EQ(widget.keys, 1);
}

TEST_F(EscapePollerTest, GuardsNestAndMarkTheEvaluationBusy)
{
    {
        EvaluationGuard outer;
        {
            EvaluationGuard inner;
            EXPECT_TRUE(EvaluationGuard::busy());
        }
        EXPECT_TRUE(EvaluationGuard::busy());
        post(&widget, Qt::Key_A);
        pollAfter(50);
    }
    EXPECT_FALSE(EvaluationGuard::busy());
    post(&widget, Qt::Key_A);
    QApplication::processEvents();
    EXPECT_EQ(widget.keys, 1);
}

TEST_F(EscapePollerTest, UserCloseRequestsWaitForTheEndOfTheEvaluation)
{
    QWidget window, other;
    window.show();
    other.show();
    {
        EvaluationGuard guard;
        // The user's request waits in the event queue like one from the window system.
        QWindow* handle = window.windowHandle();
        QMetaObject::invokeMethod(handle, [handle] { handle->close(); }, Qt::QueuedConnection);
        pollAfter(50);
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(other.close()); // the program's own close is not held back
        EXPECT_FALSE(other.isVisible());
    }
    QApplication::processEvents();
    EXPECT_FALSE(window.isVisible());
}

TEST_F(EscapePollerTest, ADialogOpenedDuringTheEvaluationKeepsItsInput)
{
    EvaluationGuard guard;
    QDialog dialog;
    auto* field = new KeyCounter(&dialog);
    dialog.setModal(true);
    dialog.show();
    post(field, Qt::Key_A);
    post(&widget, Qt::Key_A);
    pollAfter(50);
    EXPECT_EQ(field->keys, 1);
    EXPECT_EQ(widget.keys, 0);
}
