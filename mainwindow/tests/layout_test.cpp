#include "mainwindow/layout.h"

#include <gtest/gtest.h>

namespace {

using mainwindow::LayoutInput;
using mainwindow::TwipsRect;

// The worked example: client 6930 x 4875, toolbar 360 and status bar 255 shown, no bottom panels.
LayoutInput example(bool adverts)
{
    LayoutInput in;
    in.clientWidth = 6930;
    in.clientHeight = 4875;
    in.toolbarHeight = 360;
    in.statusHeight = 255;
    in.adverts = adverts;
    in.advertLabelHeight = 150;
    in.hideLabelWidth = 900;
    return in;
}

void expectRect(const TwipsRect& r, double left, double top, double width, double height)
{
    EXPECT_DOUBLE_EQ(r.left, left);
    EXPECT_DOUBLE_EQ(r.top, top);
    EXPECT_DOUBLE_EQ(r.width, width);
    EXPECT_DOUBLE_EQ(r.height, height);
}

TEST(MainLayout, ReproducesTheWorkedExample)
{
    const auto plain = mainwindow::layoutMainWindow(example(false));
    expectRect(plain.closeButton, 5622, 4242, 1245, 315);
    expectRect(plain.commandsButton, 4314, 4242, 1245, 315);
    expectRect(plain.editor, 15, 375, 6885, 3819);
    expectRect(plain.logo, 30, 4210.5, 3675, 378);
    EXPECT_TRUE(plain.logoVisible);
    EXPECT_FALSE(plain.advertVisible);

    const auto ads = mainwindow::layoutMainWindow(example(true));
    expectRect(ads.commandsButton, 5622, 3864, 1245, 315);
    EXPECT_DOUBLE_EQ(ads.editor.height, 3441);
    EXPECT_DOUBLE_EQ(ads.advertLabel.left, 30);
    EXPECT_DOUBLE_EQ(ads.advertLabel.top, 3831);
    expectRect(ads.advertPanel, 30, 3831 + 30 + 150, 5000, 729 - 150);
    EXPECT_DOUBLE_EQ(ads.hideLabel.left, 30 + 5000 - 900 - 45);
    EXPECT_DOUBLE_EQ(ads.advertTextHeight, 729 - 150);
    EXPECT_TRUE(ads.advertVisible);
    EXPECT_FALSE(ads.logoVisible);
}

TEST(MainLayout, EnforcesTheMinimumClientSize)
{
    LayoutInput in = example(false);
    in.clientHeight = 2000;
    in.clientWidth = 3000;
    auto r = mainwindow::layoutMainWindow(in);
    EXPECT_DOUBLE_EQ(r.clientHeight, 2100);
    EXPECT_DOUBLE_EQ(r.clientWidth, 3735);
    in.adverts = true;
    r = mainwindow::layoutMainWindow(in);
    // The buttons stand right of the advert panel.
    EXPECT_DOUBLE_EQ(r.clientWidth, 30 + 5000 + 30 + 1245 + 63);
    EXPECT_LE(r.advertPanel.left + r.advertPanel.width, r.commandsButton.left);
    EXPECT_LE(r.advertPanel.left + r.advertPanel.width, r.closeButton.left);
}

TEST(MainLayout, StacksTheBottomPanelsAboveTheStatusBar)
{
    LayoutInput in = example(false);
    in.helpHeight = 360;
    in.formulaHeight = 375;
    auto r = mainwindow::layoutMainWindow(in);
    EXPECT_DOUBLE_EQ(r.helpTop, 4875 - 255 - 360);
    EXPECT_DOUBLE_EQ(r.formulaTop, 4875 - 255 - 360 - 375);
    EXPECT_DOUBLE_EQ(r.closeButton.top, 4875 - 255 - 360 - 375 - 378);

    in.helpHeight = 0; // help bar hidden: the formula display sits on the status bar
    r = mainwindow::layoutMainWindow(in);
    EXPECT_DOUBLE_EQ(r.formulaTop, 4875 - 255 - 375);

    in.toolbarHeight = 0; // toolbar hidden: the editor starts one pixel down and grows
    in.statusHeight = 0;
    r = mainwindow::layoutMainWindow(in);
    EXPECT_DOUBLE_EQ(r.editor.top, 15);
    EXPECT_DOUBLE_EQ(r.editor.height, 4875 - 375 - 441);
}

TEST(MainLayout, PutsTheGutterLeftOfTheEditor)
{
    LayoutInput in = example(false);
    in.lineNumbers = true;
    in.gutterTextWidth = 420;
    const auto r = mainwindow::layoutMainWindow(in);
    expectRect(r.gutter, 15, 375, 420 + 180, 3819);
    expectRect(r.editor, 15 + 600, 375, 6885 - 600, 3819);
    EXPECT_TRUE(r.gutterVisible);
}

TEST(FollowResize, KeepsDockedWindowsInProportion)
{
    // Main window at 1000,1000, 6000 x 4000, widened by 10 %.
    const QRectF widened(1000, 1000, 6600, 4000);
    // Docked below at 1000 twips from the left edge: now 1100.
    EXPECT_EQ(mainwindow::followResize({2000, 5000}, widened, 6000, 4000), QPointF(2100, 5000));
    // Docked at the right edge: stays flush.
    EXPECT_EQ(mainwindow::followResize({7000, 1000}, widened, 6000, 4000), QPointF(7600, 1000));
    // Left of or above the main window: unchanged.
    EXPECT_EQ(mainwindow::followResize({400, 300}, widened, 6000, 4000), QPointF(400, 300));
    // Before the start-up set the last size nothing moves.
    EXPECT_EQ(mainwindow::followResize({2000, 5000}, widened, 0, 0), QPointF(2000, 5000));
}

} // namespace
