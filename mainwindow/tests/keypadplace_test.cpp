// Where the keypad opens, and that it keeps its place through closing, reopening and restarts.
#include "mainwindow/tests/mainwindowfixture.h"
#include "services/ui/docking.h"
#include "services/ui/twips.h"
#include "toolwindows/keypad.h"
#include "worksheet/worksheeteditor.h"

#include <QAction>
#include <QCloseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include <optional>

namespace {

class KeypadPlaceTest : public MainWindowTest {
protected:
    // F6 typed into the widget that has the focus, as a person opens and closes the keypad.
    static void pressF6(frmZorv& w)
    {
        QApplication::setActiveWindow(&w);
        w.txtF()->setFocus();
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : static_cast<QWidget*>(w.txtF()), Qt::Key_F6);
        QCoreApplication::processEvents();
    }
    // Room beside the main window on the small test screen.
    static void roomBeside(frmZorv& w)
    {
        w.move(0, 0);
        w.resize(300, w.height());
        QCoreApplication::processEvents();
        w.tmrMoveTimer(); // the follower takes the new place before a keypad is docked
    }
    // The keypad's close box, through its window as the window system closes it.
    static void closeBox(frmKeyBoard* pad)
    {
        QCloseEvent close;
        QCoreApplication::sendEvent(pad->windowHandle(), &close);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(KeypadPlaceTest, TheInstalledSettingsOpenItBesideTheMainWindowWithEveryKeyShown)
{
    frmZorv& w = load();
    // Beside the main window as designed: the offset is the main window's width.
    const double tpp = ComBas::twipsPerPixel(&w);
    EXPECT_NEAR(field(52, 0).toDouble(), w.frameGeometry().width() * tpp, ComBas::dockReachTwips);
    EXPECT_EQ(field(52, 1), "0");
    roomBeside(w);
    ComBas::writeSetting(52, ComBas::recField(0, ComBas::readSetting(52), false, true,
                                              QString::number(300 * tpp)));
    pressF6(w);
    frmKeyBoard* pad = w.keypad();
    ASSERT_NE(pad, nullptr);
    ASSERT_TRUE(pad->isVisible());
    for (int group = 3; group <= 10; ++group)
        EXPECT_TRUE(w.menus().pkVIAV[group]->isChecked()) << group;
    EXPECT_GT(pad->keyCount(), 100);
    EXPECT_FALSE(pad->VSc()->isVisible()); // every key group shows without scrolling
    EXPECT_EQ(pad->frameGeometry().left(), w.frameGeometry().right() + 1);
    EXPECT_EQ(pad->frameGeometry().top(), w.frameGeometry().top());
    EXPECT_TRUE(ComBas::dockedFlags().keypadDocked);
    EXPECT_TRUE(pad->screen()->availableGeometry().contains(pad->frameGeometry()));
}

TEST_F(KeypadPlaceTest, ClosingAndReopeningTenTimesLeavesItWhereItWas)
{
    frmZorv& w = load();
    roomBeside(w);
    pressF6(w);
    frmKeyBoard* pad = w.keypad();
    ASSERT_NE(pad, nullptr);
    pad->setGeometry(QRect(w.frameGeometry().topLeft() + QPoint(37, 41), QSize(333, 301)));
    const QRect placed = pad->frameGeometry();
    for (int i = 0; i < 10; ++i) {
        closeBox(pad);
        ASSERT_EQ(w.keypad(), nullptr);
        pressF6(w);
        pad = w.keypad();
        ASSERT_NE(pad, nullptr);
        EXPECT_EQ(pad->frameGeometry(), placed) << "reopened " << i + 1 << " times";
    }
}

TEST_F(KeypadPlaceTest, ExitsWithTheMainWindowMaximizedBringItBackToTheSamePlace)
{
    frmZorv& first = load();
    roomBeside(first);
    first.show();
    pressF6(first);
    ASSERT_NE(first.keypad(), nullptr);
    first.keypad()->move(first.pos() + QPoint(37, 41));
    first.setWindowState(Qt::WindowMaximized);
    QCoreApplication::processEvents();
    first.taskCom(frmZorv::taskSaveAndExit);
    main.reset();
    std::optional<QPoint> placed;
    for (int start = 1; start <= 3; ++start) {
        frmZorv& w = load();
        w.show();
        QCoreApplication::processEvents();
        ASSERT_TRUE(w.isMaximized());
        ASSERT_NE(w.keypad(), nullptr);
        const QPoint at = w.keypad()->pos();
        if (placed)
            EXPECT_EQ(at, *placed) << "start " << start;
        placed = at;
        w.taskCom(frmZorv::taskSaveAndExit);
        main.reset();
    }
}

} // namespace
