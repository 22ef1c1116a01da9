#include "diagram/model/diagrammodel.h"

#include "platform/core/runtime.h"

#include <QLocale>

#include <cmath>

#include <gtest/gtest.h>

namespace {

// Counts what the model tells its window.
struct CountingView : DiagramView {
    void redraw() override { ++redraws; }
    void viewStacksChanged() override { ++stackChanges; }
    int redraws = 0;
    int stackChanges = 0;
};

// A 400 x 300 surface with the plot area 50..370 x 20..260 as the last drawing left it:
// x 0..10 (or 1..100 on a log axis), y 0..8.
class Zoom : public ::testing::Test {
protected:
    Zoom()
    {
        rt::setLocale(QLocale::c());
        model.setView(&view);
        model.plotArea = {50, 20, 30, 40};
        model.xOrigin = 0;
        model.xPixelsPerUnit = 32;
        model.yOrigin = 0;
        model.yPixelsPerUnit = -30;
        model.xRangeText = "0:10";
        model.yRangeText = "0:8";
    }
    const QSize surface{400, 300};
    CountingView view;
    DiagramModel model{0};
};

TEST_F(Zoom, CentresOnThePointAtTheFactor)
{
    struct Case {
        double x, y, factor;
        bool inPixels, logX;
        const char* xRange;
        const char* yRange;
    };
    const Case cases[] = {
        {2, 6, 0, false, false, "-0.5:4.5", "4:8"},    // 0 stands for 0.5
        {2, 6, 2, false, false, "-8:12", "-2:14"},
        {82, 200, 0.5, true, false, "-1.5:3.5", "0:4"}, // the pixel (82, 200) is (1, 2)
        {10, 4, 2, false, true, "0.1:1000", "-4:12"},   // a log axis zooms in decades
    };
    for (const Case& c : cases) {
        model.logX = c.logX;
        model.xPixelsPerUnit = c.logX ? 160 : 32; // two decades from 1
        model.zoomAtPoint(c.x, c.y, c.factor, c.inPixels, surface);
        EXPECT_EQ(model.xRangeText, c.xRange) << c.x << " " << c.factor;
        EXPECT_EQ(model.yRangeText, c.yRange) << c.y << " " << c.factor;
    }
    EXPECT_EQ(model.undoViews().front(), DiagramModel::View("0:10", "0:8"));
    EXPECT_EQ(view.redraws, 4);
}

// On a logarithmic axis the point is the middle of the new view in decades, and the view spans
// factor times the decades shown; its limits stay above 0 and in order, however far it zooms
// out. Before, the half extent was taken in axis values: 1..100 zoomed out about 10 showed
// -89..109, which the drawing could only replace by a millionth of the top.
TEST_F(Zoom, ALogarithmicAxisZoomsInDecadesAboutThePoint)
{
    model.logX = model.logY = true;
    model.xPixelsPerUnit = 160; // x 1..100
    model.yOrigin = -1;
    model.yPixelsPerUnit = -60; // y 0.1..1000
    struct Case {
        double x, y, factor;
        bool inPixels;
        double xFrom, xTo, yFrom, yTo; // decimal logarithms
    };
    const Case cases[] = {
        {10, 10, 2, false, -1, 3, -3, 5},
        {10, 10, 0, false, 0.5, 1.5, 0, 2},
        {2, 0.5, 0.5, false, std::log10(2.0) - 0.5, std::log10(2.0) + 0.5,
         std::log10(0.5) - 1, std::log10(0.5) + 1},
        {0, -3, 2, false, -1, 3, -3, 5}, // no value on the axis: about the middle of the view
        {210, 140, 0, true, 1 - 0.5, 1 + 0.5, 1 - 1, 1 + 1}, // the pixel (210, 140) is (10, 10)
    };
    for (const Case& c : cases) {
        model.zoomAtPoint(c.x, c.y, c.factor, c.inPixels, surface);
        const auto decades = [](const QString& range, int end) {
            return std::log10(range.section(':', end, end).toDouble());
        };
        EXPECT_NEAR(decades(model.xRangeText, 0), c.xFrom, 1e-12) << c.x << " " << c.factor;
        EXPECT_NEAR(decades(model.xRangeText, 1), c.xTo, 1e-12) << c.x << " " << c.factor;
        EXPECT_NEAR(decades(model.yRangeText, 0), c.yFrom, 1e-12) << c.y << " " << c.factor;
        EXPECT_NEAR(decades(model.yRangeText, 1), c.yTo, 1e-12) << c.y << " " << c.factor;
    }
    // A zoom out beyond the number range keeps the view: 10^(+-320000) are no limits.
    const DiagramModel::View before(model.xRangeText, model.yRangeText);
    model.xPixelsPerUnit = 1e-3;
    model.zoomAtPoint(10, 10, 2, false, surface);
    EXPECT_EQ(DiagramModel::View(model.xRangeText, model.yRangeText), before);
}

TEST_F(Zoom, UndoKeepsTheLast201ViewsAndTellsTheWindow)
{
    for (int k = 0; k < 250; ++k) {
        model.xRangeText = QString::number(k);
        model.zoomAtPoint(5, 4, 0, false, surface);
    }
    EXPECT_EQ(model.undoViews().size(), 201u);
    EXPECT_EQ(view.stackChanges, 250);
    for (int k = 0; k < 201; ++k)
        model.undoView();
    EXPECT_EQ(model.xRangeText, "49"); // the view before the 50th zoom
    EXPECT_TRUE(model.undoViews().empty());
    EXPECT_EQ(model.redoViews().size(), 201u);

    // Undo and redo on an empty stack change nothing, not even the picture.
    const int redraws = view.redraws;
    model.undoView();
    EXPECT_EQ(model.xRangeText, "49");
    EXPECT_EQ(view.redraws, redraws);
    model.redoView();
    EXPECT_EQ(model.redoViews().size(), 200u);
    model.pushViewUndo(); // a new view drops the redo history
    EXPECT_TRUE(model.redoViews().empty());
    model.redoView();
    EXPECT_EQ(view.redraws, redraws + 1);
}

// A view finer than the range texts' 15 digits, or beyond the number range, is not taken: the
// view stays, nothing is pushed for undo and nothing redrawn. Before, the collapsed range read
// as an automatic one and the picture jumped far away from where the user zoomed in.
TEST_F(Zoom, StopsWhereTheRangeTextsCanNoLongerHoldTheView)
{
    struct Case {
        double xOrigin, xPixelsPerUnit, yPixelsPerUnit, factor;
    };
    const Case cases[] = {
        {1, 1e17, -30, 0.5},     // x 1 .. 1 + 3.2e-15: both halves write as 1
        {0, 32, -1e-306, 2},     // y grows past the largest number
        {-1e308, 1e-306, -30, 2} // x likewise, from the lowest one
    };
    for (const Case& c : cases) {
        model.xOrigin = c.xOrigin;
        model.xPixelsPerUnit = c.xPixelsPerUnit;
        model.yPixelsPerUnit = c.yPixelsPerUnit;
        model.zoomAtPoint(200, 140, c.factor, true, surface);
        EXPECT_EQ(model.xRangeText, "0:10") << c.xPixelsPerUnit;
        EXPECT_EQ(model.yRangeText, "0:8") << c.yPixelsPerUnit;
    }
    EXPECT_TRUE(model.undoViews().empty());
    EXPECT_EQ(view.redraws, 0);
}

// The standard zoom goes back to the default ranges, and from there to automatic ranges; each
// step can be undone.
TEST_F(Zoom, StandardZoomGoesBackToTheDefaultsThenToAutomaticRanges)
{
    model.xRangeDefault = "-1:1";
    model.yRangeDefault = "10:20";
    const struct {
        const char *x, *y;
    } steps[] = {{"-1:1", "10:20"}, {"m~", "m~"}, {"m~", "m~"}};
    for (const auto& step : steps) {
        model.standardZoom();
        EXPECT_EQ(model.xRangeText, step.x);
        EXPECT_EQ(model.yRangeText, step.y);
    }
    model.undoView();
    model.undoView();
    model.undoView();
    EXPECT_EQ(model.xRangeText, "0:10");
    EXPECT_EQ(model.yRangeText, "0:8");
}

} // namespace
