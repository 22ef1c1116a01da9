/*
 * Drives the real keypad window against a recording host and checks layout, key presses, hints,
 * the always-on-top box, scrolling and the stored place. Each test builds a window on the
 * fixture's host, calls load, acts through taskCom, the key handlers or Qt events, and then reads
 * the recorded calls, the host's text field or the widgets. Setting 52 carries the window's place
 * and tick, so tests that depend on it write it first. The window list, docking flags and display
 * options are application-wide, which is why the fixture sets them up before each test.
 */
#include "toolwindows/keypad.h"

#include "engine/userconsts.h"
#include "platform/core/programfolder.h"
#include "services/numberformat.h"
#include "services/settings.h"
#include "services/settingsfile.h"
#include "services/texts.h"
#include "services/ui/appwindows.h"
#include "services/ui/docking.h"
#include "services/ui/fading.h"
#include "services/ui/twips.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>

#include "tests/support/testprogramfolder.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// Answers the keypad's questions from plain fields and stores its calls instead of acting on them.
// Tests change groups, consts or helpBar directly; new groups take effect with the next
// taskLayout.
struct Host : KeypadHost {
    std::set<int> groups{3, 4};
    int closedByUser = 0;
    std::vector<bool> onTopClicks;
    int evaluations = 0;
    QTextEdit target;
    UserConstants consts;
    bool helpBar = false;
    QStringList described, shown;
    int hintClears = 0;
    std::vector<QPoint> menus;

    bool keypadGroupShown(int group) const override { return groups.count(group) > 0; }
    void keypadClosedByUser() override { ++closedByUser; }
    void keypadOnTopClicked(bool ticked) override { onTopClicks.push_back(ticked); }
    // The interface wants an editable widget from a const method, so constness is cast away. The
    // fixture's Host is not a const object, which keeps the later edits well defined.
    QTextEdit* keypadTarget() const override { return const_cast<QTextEdit*>(&target); }
    void keypadEvaluateLine() override { ++evaluations; }
    const UserConstants& keypadUserConstants() const override { return consts; }
    QString keypadDescription(const QString& name) const override
    {
        // Records the lookup even when it finds nothing. Only "sin" has a description here; for
        // other names the null string makes the keypad fall back to the key's own hint.
        const_cast<Host*>(this)->described.append(name);
        return name == u"sin" ? u">Sinus"_qs : QString();
    }
    bool keypadHelpBarShown() const override { return helpBar; }
    void keypadShowDescription(const QString& text) override { shown.append(text); }
    void keypadClearHint() override { ++hintClears; }
    void keypadGroupMenu(QPoint globalPos) override { menus.push_back(globalPos); }
};

class KeypadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ComBas::langOffset = 0;
        ComBas::numberDisplay() = {};
        // Swallows opacity changes, so fading does not touch real windows until TearDown takes the
        // setter out again.
        modSpecialEffects::setOpacitySetter([](QWidget*, int) {});
        main.setGeometry(300, 150, 400, 300);
        ComBas::appWindows().mainWindow = &main;
        ComBas::dockedFlags() = {};
    }
    void TearDown() override
    {
        // The list holds a plain pointer to main, which is destroyed with the fixture after this,
        // so the list is cleared first.
        ComBas::appWindows().reset();
        modSpecialEffects::setOpacitySetter(nullptr);
        // Runs deletions queued by deleteLater; without an event loop between tests they would
        // stay pending into the next one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The index of the key with this caption, 0 when there is none.
    static int keyIndex(const frmKeyBoard& pad, const QString& caption)
    {
        // Keys count from 1, which leaves 0 free for "not found". If a caption occurs twice, the
        // first key wins.
        for (int i = 1; i <= pad.keyCount(); ++i)
            if (pad.key(i).caption == caption)
                return i;
        return 0;
    }

    TestProgramFolder home;
    QWidget main;
    Host host;
};

// Without a stored place it opens at its smallest beside the main window, flush and docked.
TEST_F(KeypadTest, WithoutEntry52ItOpensSmallestBesideTheMainWindow)
{
    ComBas::writeSetting(52, QString()); // the installed settings have one
    frmKeyBoard pad(host, nullptr);
    pad.load();
    EXPECT_EQ(ComBas::appWindows().keypad, &pad);
    EXPECT_EQ(pad.windowTitle(), ComBas::resText(1380));
    EXPECT_EQ(pad.chkV()->text(), ComBas::resText(1381));
    EXPECT_EQ(pad.size(), QSize(ComBas::toPixels(1080, &pad), ComBas::toPixels(1485, &pad)));
    pad.taskCom(frmKeyBoard::taskRestorePosition);
    // QRect::topRight is the last pixel inside the frame, so one more pixel is flush. With a
    // frameless main window at x 300 and 400 wide, that is 699 + 1 = 700.
    EXPECT_EQ(pad.pos(), main.frameGeometry().topRight() + QPoint(1, 0));
    EXPECT_TRUE(ComBas::dockedFlags().keypadDocked);
    // Without a stored tick, load must not report a click to the host.
    EXPECT_TRUE(host.onTopClicks.empty());
    pad.unload();
}

TEST_F(KeypadTest, LaysOutTheTickedGroupsAndHidesLeftoverKeys)
{
    frmKeyBoard pad(host, nullptr);
    pad.load();
    pad.resize(ComBas::toPixels(6000, &pad), ComBas::toPixels(6000, &pad));
    // Qt holds back the resize event of a hidden widget until it is shown, so the layout for the
    // new size is requested explicitly.
    pad.taskCom(frmKeyBoard::taskLayout);
    EXPECT_EQ(pad.keyCount(), 18 + 9);
    pad.show();
    // Everything fits: no scroll bar, and the bars and the key area take the whole width.
    EXPECT_FALSE(pad.VSc()->isVisible());
    EXPECT_EQ(pad.chkV()->parentWidget()->width(), pad.width());
    EXPECT_EQ(pad.piC()->width(), pad.width());
    // The number keys take 1 to 18 and the operators 19 to 27, so this is the last button in use.
    // The pointer is read again after the shorter layout, which relies on buttons being hidden
    // rather than deleted.
    QPushButton* lastOperator = pad.CMD(27);
    EXPECT_EQ(lastOperator->text(), u"%"_qs);
    EXPECT_FALSE(lastOperator->isHidden());
    host.groups = {4};
    pad.taskCom(frmKeyBoard::taskLayout);
    EXPECT_EQ(pad.keyCount(), 9);
    // The unticked number pad still takes an empty row: margin 20 + row 330 + gap 20 = 370 twips.
    EXPECT_EQ(pad.CMD(1)->y(), ComBas::toPixels(370, &pad));
    EXPECT_TRUE(lastOperator->isHidden()); // left over from the longer layout
    pad.unload();
}

TEST_F(KeypadTest, KeysInsertEvaluateAndEdit)
{
    frmKeyBoard pad(host, nullptr);
    pad.load();
    host.target.setPlainText(u"ab"_qs);
    // setPlainText leaves the cursor at the start, where the 7 would land before "ab".
    host.target.moveCursor(QTextCursor::End);
    pad.keyClicked(keyIndex(pad, u"7"_qs));
    pad.keyClicked(keyIndex(pad, u"="_qs));
    EXPECT_EQ(host.target.toPlainText(), u"ab7"_qs);
    EXPECT_EQ(host.evaluations, 1);
    // The line break key inserts text and must not evaluate, unlike "=", so the count stays at 1
    // below.
    pad.keyClicked(keyIndex(pad, ComBas::resText(1382)));
    EXPECT_EQ(host.target.toPlainText(), u"ab7\n"_qs);
    EXPECT_EQ(host.evaluations, 1);
    // Addressed by number because its caption depends on the font. The text changes only once the
    // queued key event is processed, hence the check on both sides of processEvents.
    pad.keyClicked(17); // Back, queued as a typed key
    EXPECT_EQ(host.target.toPlainText(), u"ab7\n"_qs);
    QCoreApplication::processEvents();
    EXPECT_EQ(host.target.toPlainText(), u"ab7"_qs);
    host.target.moveCursor(QTextCursor::Start);
    pad.keyClicked(18); // Del
    QCoreApplication::processEvents();
    EXPECT_EQ(host.target.toPlainText(), u"b7"_qs);
    pad.unload();
}

TEST_F(KeypadTest, KeysTypedIntoTheKeypadReachTheWorksheet)
{
    frmKeyBoard pad(host, nullptr);
    pad.load();
    QTest::keyClick(pad.CMD(1), Qt::Key_X, Qt::NoModifier);
    // The check box must pass the key on as well, without taking it as a toggle.
    QTest::keyClick(pad.chkV(), Qt::Key_Y, Qt::NoModifier);
    EXPECT_EQ(host.target.toPlainText(), u"xy"_qs);
    EXPECT_FALSE(pad.chkV()->isChecked());
    pad.unload();
}

TEST_F(KeypadTest, PointerOverAKeyDescribesIt)
{
    host.groups = {3, 6};
    frmKeyBoard pad(host, nullptr);
    pad.load();
    const int sin = keyIndex(pad, u"sin"_qs);
    const int dec = keyIndex(pad, u"."_qs);
    pad.keyHovered(sin);
    pad.keyHovered(dec);
    // The host is asked about both keys, but only "sin" gets an answer. The decimal key therefore
    // shows its built-in hint, the text numbered 1388.
    EXPECT_EQ(host.described, (QStringList{u"sin"_qs, u"."_qs}));
    EXPECT_EQ(host.shown, (QStringList{u">Sinus"_qs, ComBas::resText(1388)}));
    // The help bar takes rich text: a plain hint is escaped.
    host.helpBar = true;
    host.consts.add({.name = u"k"_qs, .description = u"{Faktor}"_qs, .value = 2});
    host.groups = {10};
    pad.taskCom(frmKeyBoard::taskLayout);
    // With only group 10 ticked, the constant just added is key 1. Its braces come out with a
    // backslash before each, since they would otherwise act as rich text markup.
    pad.keyHovered(1);
    EXPECT_EQ(host.shown.back(), ComBas::resText(1365) + u": \\{Faktor\\}"_qs);
    QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // Sent straight to the key area, so it counts as the pointer being between the keys and clears
    // the hint.
    QCoreApplication::sendEvent(pad.piC(), &move);
    EXPECT_EQ(host.hintClears, 1);
    QTest::mouseClick(pad.CMD(1), Qt::RightButton);
    EXPECT_EQ(host.menus.size(), std::size_t(1));
    EXPECT_EQ(host.target.toPlainText(), QString()); // a right click inserts nothing
    pad.unload();
}

TEST_F(KeypadTest, AlwaysOnTopBoxAndTasks)
{
    // The fifth field is the tick, 1 for ticked. It has to be written before load, which reads it.
    ComBas::writeSetting(52, QStringList{u"0"_qs, u"0"_qs, u"3000"_qs, u"3000"_qs, u"1"_qs}.join(
                                 ComBas::fieldSep));
    frmKeyBoard pad(host, nullptr);
    pad.load(); // a stored tick acts as a click
    EXPECT_TRUE(pad.chkV()->isChecked());
    EXPECT_EQ(host.onTopClicks, std::vector<bool>{true});
    EXPECT_TRUE(pad.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(ComBas::appWindows().keypadOnTopTicked());
    pad.taskCom(frmKeyBoard::taskSetOnTop, 0);
    EXPECT_FALSE(pad.chkV()->isChecked());
    // Unticking by task reaches the host just like a click by the user, so the host sees both
    // changes in order.
    EXPECT_EQ(host.onTopClicks, (std::vector<bool>{true, false}));
    EXPECT_FALSE(pad.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    pad.chkV()->click();
    EXPECT_EQ(host.onTopClicks.back(), true);
    pad.taskCom(frmKeyBoard::taskReapplyOnTop);
    EXPECT_TRUE(pad.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    pad.unload();
}

TEST_F(KeypadTest, ScrollBarReachesTheLastRow)
{
    host.groups = {3, 4, 5, 6, 7, 8, 9};
    ComBas::writeSetting(52, QString()); // the smallest keypad
    frmKeyBoard pad(host, nullptr);
    pad.load();
    pad.show();
    ASSERT_TRUE(pad.VSc()->isVisible());
    ASSERT_TRUE(pad.VSc()->isEnabled());
    // QRect::right is x + width - 1, so this means the bar touches the window's right edge.
    EXPECT_EQ(pad.VSc()->geometry().right(), pad.width() - 1);
    EXPECT_LE(pad.piC()->geometry().right(), pad.VSc()->x());
    // The bar runs from the top position to 100 whatever the height of the keys; at 100 the bottom
    // of the key area meets the bottom of the window. One pixel of tolerance absorbs the rounding
    // from twips.
    EXPECT_EQ(pad.VSc()->maximum(), 100);
    EXPECT_EQ(pad.piC()->y(), ComBas::toPixels(495 + 60, &pad));
    pad.VSc()->setValue(100);
    EXPECT_NEAR(pad.piC()->y() + pad.piC()->height(), pad.height(), 1);
    // Made large enough, it needs the bar no more.
    pad.resize(ComBas::toPixels(12000, &pad), ComBas::toPixels(12000, &pad));
    EXPECT_FALSE(pad.VSc()->isVisible());
    // The bar was left at 100, so the key area must also move back to its unscrolled place, or the
    // first rows would stay out of reach.
    EXPECT_EQ(pad.piC()->y(), ComBas::toPixels(495 + 60, &pad));
    pad.unload();
}

TEST_F(KeypadTest, RestoresItsPlaceAndSavesItWhenTheUserClosesIt)
{
    const double tpp = ComBas::twipsPerPixel(&main);
    // Offsets are stored in twips relative to the main window. At 15 twips per pixel, 90 pixels
    // are written as 1350 and read back as 90.
    ComBas::writeSetting(52, QStringList{QString::number(90 * tpp), QString::number(30 * tpp)}.join(
                                 ComBas::fieldSep));
    // Created on the heap because closing queues the window's own deletion; a local object would
    // be destroyed twice. QPointer turns null once that deletion has run.
    QPointer<frmKeyBoard> pad = new frmKeyBoard(host, nullptr);
    pad->load();
    pad->taskCom(frmKeyBoard::taskRestorePosition);
    EXPECT_EQ(pad->pos(), main.pos() + QPoint(90, 30));
    // An offset off the screen is clamped to its edges.
    ComBas::writeSetting(52, QStringList{u"-99999"_qs, u"99999"_qs}.join(ComBas::fieldSep));
    pad->taskCom(frmKeyBoard::taskRestorePosition);
    const QRect screen = main.screen()->geometry();
    EXPECT_EQ(pad->x(), 0);
    EXPECT_EQ(pad->y(), screen.height() - pad->frameGeometry().height());
    pad->move(main.pos() + QPoint(500, 20));
    pad->close();
    EXPECT_EQ(host.closedByUser, 1);
    // The object still exists here, since the deletion waits for the deferred delete event sent
    // below.
    EXPECT_FALSE(pad->isLoaded());
    EXPECT_EQ(ComBas::appWindows().keypad, nullptr);
    EXPECT_EQ(ComBas::recField(0, ComBas::readSetting(52)), QString::number(qRound(500 * tpp)));
    EXPECT_EQ(ComBas::recField(1, ComBas::readSetting(52)), QString::number(qRound(20 * tpp)));
    EXPECT_EQ(ComBas::recField(4, ComBas::readSetting(52)), u"0"_qs);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(pad.isNull());
}

} // namespace
