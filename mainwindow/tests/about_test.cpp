/*
 * Checks the about box: its texts, buttons and keys, the underline of its links, and the menu item
 * that asks for it. The first two tests build the box themselves and load it before use. The third
 * goes through the main window, where the request ends up in questions.
 */
#include "mainwindow/frmabout.h"
#include "mainwindow/tests/mainwindowfixture.h"
#include "mainwindow/version.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace {

using AboutTest = MainWindowTest;

void moveOver(QWidget* widget)
{
    // Sent straight to the widget, so the real pointer plays no part.
    QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), widget->mapToGlobal(QPointF(1, 1)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
}

TEST_F(AboutTest, ShowsNameVersionAndHelp)
{
    int helps = 0;
    frmAbout box([&helps] { ++helps; });
    box.load();
    EXPECT_EQ(box.windowTitle(), "Info");
    EXPECT_EQ(box.lblProductName()->text(), "Zorvan Pro");
    EXPECT_EQ(box.lblVersion()->text(), program::versionCaption());
    EXPECT_EQ(box.helpButton()->text(), "Hilfe...");
    box.show();
    box.helpButton()->click();
    EXPECT_EQ(helps, 1);
    EXPECT_TRUE(box.isVisible()); // the box stays open
    box.okButton()->click();
    EXPECT_FALSE(box.isVisible());

    // Enter presses the default button, Escape closes the box.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        // Each key closes the box, so every round shows it again.
        box.show();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&box, &press);
        EXPECT_FALSE(box.isVisible()) << key;
    }
    // Still 1: Enter pressed OK, not the help button.
    EXPECT_EQ(helps, 1);
}

TEST_F(AboutTest, UnderlinesTheLinkUnderThePointer)
{
    frmAbout box({});
    box.load();
    const QList<QLabel*>& links = box.linkLabels();
    ASSERT_EQ(links.size(), 2);
    moveOver(links[0]);
    EXPECT_TRUE(links[0]->font().underline());
    EXPECT_FALSE(links[1]->font().underline());
    moveOver(links[1]);
    EXPECT_FALSE(links[0]->font().underline());
    EXPECT_TRUE(links[1]->font().underline());
    // The box itself lies outside both links, so the last underline must go.
    moveOver(&box);
    EXPECT_FALSE(links[1]->font().underline());
}

TEST_F(AboutTest, InfoItemAsksTheHookAndReturns)
{
    frmZorv& w = load();
    // Drops whatever loading may have asked.
    questions.clear();
    w.menus().mnuHelpI[14]->trigger();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].kind, "about");
}

} // namespace
