#include "services/ui/onscreen.h"

#include <QDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

TEST(OnScreen, AWindowMovesFullyOntoTheScreenThatHoldsMostOfIt)
{
    const QList<QRect> one{QRect(0, 0, 1400, 1050)};
    const QList<QRect> two{QRect(0, 0, 1400, 1050), QRect(1400, 0, 1920, 1080)};
    struct Case {
        QRect frame;
        QList<QRect> screens;
        QPoint expected;
    } cases[] = {
        {QRect(1377, 200, 300, 400), one, QPoint(1100, 200)}, // the keypad beyond the right edge
        {QRect(100, 100, 300, 400), one, QPoint(100, 100)},   // already on the screen
        {QRect(-50, -20, 300, 400), one, QPoint(0, 0)},
        {QRect(5000, 5000, 300, 400), one, QPoint(1100, 650)}, // on no screen at all
        {QRect(1300, 900, 300, 400), two, QPoint(1400, 680)},  // mostly on the second screen
        {QRect(1200, 100, 300, 400), two, QPoint(1100, 100)},  // mostly on the first
        {QRect(10, 10, 2000, 2000), one, QPoint(0, 0)},        // larger than the screen
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComBas::onScreenPosition(c.frame, c.screens), c.expected)
            << c.frame.x() << "," << c.frame.y();
}

// Once kept, every window the program shows stands on the screen: a dialog placed above the
// screen's top edge comes down onto it, a window on the screen stays where it is, and a menu
// places itself.
TEST(OnScreen, ShownWindowsAreKeptOnTheScreen)
{
    ComBas::keepShownWindowsOnScreen();
    ComBas::keepShownWindowsOnScreen(); // once is enough
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QDialog above;
    above.setGeometry(area.x() + 40, area.y() - 20, 200, 100);
    above.show();
    EXPECT_TRUE(area.contains(above.frameGeometry()))
        << above.frameGeometry().x() << "," << above.frameGeometry().y();
    EXPECT_EQ(above.geometry().x(), area.x() + 40); // moved down only

    QDialog inside;
    inside.setGeometry(area.x() + 30, area.y() + 30, 200, 100);
    inside.show();
    EXPECT_EQ(inside.geometry().topLeft(), area.topLeft() + QPoint(30, 30));

    QMenu menu;
    menu.addAction(QStringLiteral("item"));
    menu.popup(area.topLeft() + QPoint(10, 10));
    EXPECT_TRUE(menu.isVisible());
    menu.close();
}

} // namespace
