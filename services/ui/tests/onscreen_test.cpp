#include "services/ui/onscreen.h"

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

} // namespace
