#include "platform/ui/blockedkeys.h"

#include <QDialog>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// Which window's keys go to a shown modal box: every window of the program an application-modal
// box stands over, only the windows under a window-modal one, never the box's own windows.
TEST(BlockedKeys, KeysForAWindowThatABoxBlocksGoToTheBox)
{
    QWidget main, other;
    main.show();
    other.show();
    QDialog box(&main);
    box.setModal(true);
    box.show();
    QDialog opened(&box); // a window the box opened
    opened.show();
    ASSERT_TRUE(main.windowHandle() && other.windowHandle() && box.windowHandle());

    EXPECT_EQ(windowsystem::blockingModal(main.windowHandle()), box.windowHandle());
    EXPECT_EQ(windowsystem::blockingModal(other.windowHandle()), box.windowHandle());
    EXPECT_EQ(windowsystem::blockingModal(box.windowHandle()), nullptr);
    EXPECT_EQ(windowsystem::blockingModal(opened.windowHandle()), nullptr);
    EXPECT_EQ(windowsystem::blockingModal(nullptr), nullptr);

    opened.hide();
    box.hide();
    EXPECT_EQ(windowsystem::blockingModal(main.windowHandle()), nullptr);

    QDialog sheet(&main);
    sheet.setWindowModality(Qt::WindowModal);
    sheet.show();
    EXPECT_EQ(windowsystem::blockingModal(main.windowHandle()), sheet.windowHandle());
    EXPECT_EQ(windowsystem::blockingModal(other.windowHandle()), nullptr);
}

} // namespace
