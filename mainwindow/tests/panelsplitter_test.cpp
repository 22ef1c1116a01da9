/*
 * Checks that dragging the top edge of picHelp and picFun resizes them and stores the new height,
 * and that dragging picHelp down to the status bar switches it off. Mouse events are sent straight
 * to the panel, so no real pointer is needed.
 */
#include "mainwindow/tests/mainwindowfixture.h"
#include "services/ui/twips.h"
#include "worksheet/helpbar.h"

#include <QAction>
#include <QMouseEvent>
#include <QTest>
#include <QToolBar>

namespace {

class PanelSplitterTest : public MainWindowTest {
protected:
    // Entry 53 is written before load() so that the window starts with it. The view items toggle,
    // so each is clicked only while unchecked; a click on a checked one would hide the panel.
    frmZorv& shownPanels()
    {
        ComBas::writeSetting(53, QStringList{"0", "-1", "-1"}.join(ComBas::fieldSep));
        frmZorv& w = load();
        if (!w.menus().pkViewIH->isChecked())
            w.mnuViewIH_Click();
        if (!w.menus().pkViewIF->isChecked())
            w.mnuViewIF_Click();
        return w;
    }

    // A press at y in the panel, a move by dy and, unless escape, the release there.
    static void drag(QWidget* panel, int y, int dy, bool escape = false)
    {
        const auto send = [panel](QEvent::Type type, int at, Qt::MouseButtons buttons) {
            const QPointF local(10, at);
            QMouseEvent e(type, local, panel->mapToGlobal(local), Qt::LeftButton, buttons,
                          Qt::NoModifier);
            QCoreApplication::sendEvent(panel, &e);
        };
        send(QEvent::MouseButtonPress, y, Qt::LeftButton);
        send(QEvent::MouseMove, y + dy, Qt::LeftButton);
        if (escape) {
            QTest::keyClick(panel, Qt::Key_Escape);
            return;
        }
        send(QEvent::MouseButtonRelease, y + dy, Qt::NoButton);
    }
};

TEST_F(PanelSplitterTest, DraggingTheTopEdgeSetsAndStoresTheHeight)
{
    frmZorv& w = shownPanels();
    // Stored heights are in twips: at 96 dpi a pixel is 15 of them, so a panel of 100 pixels drawn
    // up by 30 is stored as 130 * 15 = 1950.
    const double tpp = ComBas::twipsPerPixel(&w);
    struct Case {
        QWidget* panel;
        int field;
    };
    for (const Case c : {Case{w.picHelp(), 9}, Case{w.picFun(), 10}}) {
        const int height = c.panel->height();
        drag(c.panel, 0, -30);
        EXPECT_EQ(c.panel->height(), height + 30);
        EXPECT_NEAR(field(40, c.field).toDouble(), (height + 30) * tpp, 0.01);
        EXPECT_TRUE(w.picDrag()->isHidden());
        // Escape ends a drag without a change; a press below the grab zone starts none.
        drag(c.panel, 1, -20, true);
        EXPECT_EQ(c.panel->height(), height + 30);
        drag(c.panel, 5, -20);
        EXPECT_EQ(c.panel->height(), height + 30);
    }
    EXPECT_NEAR(helpbar::storedHelpBarHeight().value_or(0), w.picHelp()->height() * tpp, 0.01);
    // The bar never goes above the toolbar and a margin for the editor font.
    drag(w.picFun(), 0, -5000);
    EXPECT_GE(w.picFun()->y(), w.tlbM()->height());
    EXPECT_FALSE(w.picFun()->isHidden());
}

TEST_F(PanelSplitterTest, DraggingDownToTheStatusBarSwitchesThePanelOff)
{
    frmZorv& w = shownPanels();
    // The pointer ends 20 pixels below the panel's bottom edge. Both menu entries have to agree
    // afterwards that the panel is off.
    drag(w.picHelp(), 0, w.picHelp()->height() + 20);
    EXPECT_TRUE(w.picHelp()->isHidden());
    EXPECT_FALSE(w.menus().pkViewIH->isChecked());
    EXPECT_FALSE(w.menus().mnuViewIH->isChecked());
}

} // namespace
