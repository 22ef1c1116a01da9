#include "mainwindow/formuladisplay.h"

#include "services/paths.h"
#include "services/texts.h"

#include "tests/support/testprogramfolder.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(FormulaDisplayTest, RightClickOffersCopyAndRefreshOnlyAndAHiddenPanelRequestsNothing)
{
    TestProgramFolder folder; // no service configured: nothing leaves the machine
    QWidget panel;
    auto* picture = new QLabel(&panel);
    MainFormulaDisplay display(&panel, picture);
    ComBas::helpState().lastFormula = QStringLiteral("kept");

    EXPECT_FALSE(display.isShown());
    display.showFormulaImage(QStringLiteral("1+1"), QStringLiteral("2"));
    EXPECT_EQ(ComBas::helpState().lastFormula, QStringLiteral("kept"));

    QMouseEvent right(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::RightButton,
                      Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(picture, &right);
    const QList<QAction*> items = display.menu()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), ComBas::resText(3676));
    EXPECT_EQ(items[1]->text(), ComBas::resText(1346));
    display.menu()->hide();

    // Shown, the formula goes out in the service's syntax (no service here: nothing arrives).
    panel.show();
    display.showFormulaImage(QStringLiteral("2,5*SQR(2)"), QString());
    EXPECT_EQ(ComBas::helpState().lastFormula, QStringLiteral("2.5*sqrt(2)"));
    ComBas::helpState().lastFormula.clear();
}

} // namespace
