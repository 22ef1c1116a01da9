/*
 * Runs the keypad window against a recording host and a main window at a known place. The fixture
 * publishes that main window through the shared appWindows() record, where the pad also enters
 * itself on load, so the record is reset after each test. One test covers the group layout and the
 * on-top box, the other the saved position and the deletion that follows a close by the user.
 */
#include "toolwindows/keypadshell.h"

#include "platform/core/programfolder.h"
#include "services/settings.h"
#include "services/settingsfile.h"
#include "services/ui/appwindows.h"
#include "services/ui/docking.h"
#include "services/ui/fading.h"
#include "services/ui/twips.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>

#include "tests/support/testprogramfolder.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

struct Host : KeypadHost {
    std::set<int> groups{4, 9};
    int closedByUser = 0;
    std::vector<bool> onTopClicks;
    bool keypadGroupShown(int group) const override { return groups.count(group) > 0; }
    void keypadClosedByUser() override { ++closedByUser; }
    void keypadOnTopClicked(bool ticked) override { onTopClicks.push_back(ticked); }
};

class KeypadShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // Fading goes through a setter that does nothing here, so it leaves the windows' opacity
        // alone; TearDown takes the setter out again.
        modSpecialEffects::setOpacitySetter([](QWidget*, int) {});
        main.setGeometry(300, 150, 400, 300);
        ComBas::appWindows().mainWindow = &main;
    }
    void TearDown() override
    {
        ComBas::appWindows().reset();
        modSpecialEffects::setOpacitySetter(nullptr);
    }

    TestProgramFolder home;
    QWidget main;
    Host host;
};

TEST_F(KeypadShellTest, LaysOutTheTickedGroupsAndForwardsItsBox)
{
    frmKeyBoard pad(host, nullptr);
    pad.load();
    EXPECT_EQ(ComBas::appWindows().keypad, &pad);
    EXPECT_NE(pad.groupFrame(4), nullptr);
    EXPECT_NE(pad.groupFrame(9), nullptr);
    EXPECT_EQ(pad.groupFrame(3), nullptr);
    host.groups = {3};
    pad.taskCom(frmKeyBoard::TaskLayout);
    EXPECT_NE(pad.groupFrame(3), nullptr);
    EXPECT_EQ(pad.groupFrame(4), nullptr);
    pad.chkV()->click();
    EXPECT_EQ(host.onTopClicks, std::vector<bool>{true});
    EXPECT_TRUE(ComBas::appWindows().keypadOnTopTicked());
    pad.unload();
}

TEST_F(KeypadShellTest, RestoresItsPlaceAndSavesItWhenTheUserClosesIt)
{
    const double tpp = ComBas::twipsPerPixel(&main);
    // Setting 52 holds the distance from the main window in twips, left then top. With the main
    // window at (300, 150), offsets of 90 and 30 put the pad at (390, 180).
    ComBas::writeSetting(52, QStringList{QString::number(90 * tpp), QString::number(30 * tpp)}.join(
                                 ComBas::fieldSep));
    QPointer<frmKeyBoard> pad = new frmKeyBoard(host, nullptr);
    pad->load();
    pad->taskCom(frmKeyBoard::TaskRestorePosition);
    EXPECT_EQ(pad->pos(), main.pos() + QPoint(90, 30));
    pad->move(main.pos() + QPoint(500, 20));
    pad->close();
    EXPECT_EQ(host.closedByUser, 1);
    EXPECT_FALSE(pad->isLoaded());
    EXPECT_EQ(ComBas::appWindows().keypad, nullptr);
    EXPECT_EQ(ComBas::recField(0, ComBas::readSetting(52)), QString::number(qRound(500 * tpp)));
    EXPECT_EQ(ComBas::recField(1, ComBas::readSetting(52)), QString::number(qRound(20 * tpp)));
    // No event loop runs in the test, so the deferred deletion has to be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(pad.isNull());
}

} // namespace
