/*
 * Checks that execDialog shows a dialog a single time, and that DialogWatch gives up on one that
 * does not reach the screen. The first test runs a real modal loop: an event filter notes shows
 * and hides, while a timer answers the dialog once the recorded opacity has reached its end. The
 * second replaces both the clock and the on-screen test, so the time limits are passed without
 * waiting.
 */
#include "services/ui/modalshow.h"

#include "platform/core/keystate.h"
#include "windowtestsupport.h"

#include <QDialog>
#include <QEvent>
#include <QTimer>

#include <vector>

namespace {

// Records the show and hide events of a window in their order.
class ShowRecorder : public QObject {
public:
    std::vector<QEvent::Type> events;
    bool topmostAtFirstShow = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
            if (events.empty())
                topmostAtFirstShow = static_cast<QWidget*>(watched)->windowFlags().testFlag(
                    Qt::WindowStaysOnTopHint);
            events.push_back(event->type());
        }
        // Returning false lets the event go on to the dialog, which would otherwise not be shown
        // properly.
        return false;
    }
};

class ModalShowTest : public WindowServicesTest {
protected:
    void TearDown() override
    {
        // Both point to locals of a test, which no longer exist when it has returned.
        ComBas::DialogWatch::setOnScreen(nullptr);
        keystate::setClock(nullptr);
        WindowServicesTest::TearDown();
    }
};

TEST_F(ModalShowTest, ADialogIsShownOnceAndStaysShownWhileItFadesAndWaits)
{
    QWidget main;
    ComBas::appWindows().mainWindow = &main;
    ComBas::appWindows().mainOnTopTicked = [] { return true; };
    std::vector<int> steps;
    modSpecialEffects::setOpacitySetter([&](QWidget*, int alpha) { steps.push_back(alpha); });
    for (bool effects : {false, true}) {
        modSpecialEffects::effectsOn = effects;
        // A 255 left from the first pass would make the timer answer the second dialog before its
        // fade is over.
        steps.clear();
        QDialog dialog;
        ShowRecorder recorder;
        dialog.installEventFilter(&recorder);
        bool modalWhileWaiting = false;
        QTimer answer; // answers once the fade is over and the dialog waits
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (steps.empty() || steps.back() != 255)
                return;
            answer.stop();
            modalWhileWaiting = dialog.isVisible() && dialog.isModal();
            dialog.accept();
        });
        answer.start(0);
        EXPECT_EQ(ComBas::execDialog(dialog), QDialog::Accepted) << effects;
        EXPECT_TRUE(modalWhileWaiting) << effects;
        EXPECT_TRUE(recorder.topmostAtFirstShow) << effects;
        // Setting the on-top flag on a visible window makes Qt hide it, which would add events
        // here; hence the flag is also looked at on the first show.
        EXPECT_EQ(recorder.events, (std::vector<QEvent::Type>{QEvent::Show, QEvent::Hide}))
            << effects;
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ(steps.front(), 0);
        EXPECT_EQ(steps.back(), 255);
        // Without effects there are no steps between 0 and 255.
        EXPECT_EQ(steps.size() > 2, effects);
    }
}

TEST_F(ModalShowTest, AWaitNeverOutlivesADialogThatIsNotOnTheScreen)
{
    keystate::ManualClock clock(1000);
    keystate::setClock(&clock);
    bool onScreen = false;
    ComBas::DialogWatch::setOnScreen([&](const QWidget*) { return onScreen; });

    QDialog missing;
    missing.show();
    ComBas::DialogWatch watch(missing);
    EXPECT_TRUE(watch.check());
    clock.advance(ComBas::DialogWatch::raiseAfterMs);
    EXPECT_TRUE(watch.check()); // raised and activated, still waiting
    EXPECT_TRUE(missing.isVisible());
    // The raise time has already passed, so the difference brings the total to exactly
    // rejectAfterMs.
    clock.advance(ComBas::DialogWatch::rejectAfterMs - ComBas::DialogWatch::raiseAfterMs);
    EXPECT_FALSE(watch.check());
    EXPECT_FALSE(missing.isVisible());
    EXPECT_EQ(missing.result(), QDialog::Rejected);

    // Once on the screen, the dialog is left alone however long it stays.
    QDialog shown;
    shown.show();
    ComBas::DialogWatch later(shown);
    onScreen = true;
    // False means that there is nothing left to watch: here the dialog was seen, above it was
    // rejected.
    EXPECT_FALSE(later.check());
    onScreen = false;
    clock.advance(ComBas::DialogWatch::rejectAfterMs * 2);
    EXPECT_TRUE(shown.isVisible());
}

} // namespace
