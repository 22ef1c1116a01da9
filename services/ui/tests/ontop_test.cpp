/*
 * Checks when windows should stay on top, and that applying the option to a dialog adds the flag
 * but does not remove it.
 */
#include "services/ui/ontop.h"

#include "windowtestsupport.h"

#include <QDialog>

namespace {

TEST_F(WindowServicesTest, OnTopFollowsTheKeypadBoxElseTheMainWindowItem)
{
    QWidget main, keypad;
    bool keypadBox = false, mainItem = false;
    ComBas::AppWindows& app = ComBas::appWindows();
    // The hooks read the two flags by reference, so flipping a flag changes the next answer.
    app.keypadOnTopTicked = [&] { return keypadBox; };
    app.mainOnTopTicked = [&] { return mainItem; };
    EXPECT_FALSE(ComBas::onTopOption()); // neither window loaded
    app.mainWindow = &main;
    mainItem = true;
    EXPECT_TRUE(ComBas::onTopOption());
    app.keypad = &keypad;
    EXPECT_TRUE(ComBas::onTopOption()); // the keypad's box is off: the main window's item counts
    mainItem = false;
    keypadBox = true;
    EXPECT_TRUE(ComBas::onTopOption());

    QDialog dialog;
    // Shown first because Qt hides a visible window when its flags change; applyOnTop has to show
    // it again.
    dialog.show();
    ComBas::applyOnTop(&dialog);
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(dialog.isVisible());
    keypadBox = false;
    ComBas::applyOnTop(&dialog); // never taken away
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QDialog other;
    ComBas::applyOnTop(&other);
    EXPECT_FALSE(other.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

} // namespace
