#include "diagram/model/diagrammodel.h"
#include "diagram/mousemodes.h"

#include "platform/core/runtime.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// With View item 2 the box keeps the plot area's aspect and follows the pointer's column.
TEST(MouseModes, SquaredZoomBoxKeepsTheAspect)
{
    const PixelRect area{50, 20, 30, 40}; // 320 x 240 on 400 x 300
    const double ratio = mousemodes::squaredRatio(area, {400, 300});
    EXPECT_DOUBLE_EQ(ratio, 320.0 / 240);
    const QPointF start(200, 150);
    const struct {
        QPointF pointer;
        QRectF box;
    } cases[] = {
        {{240, 200}, {200, 150, 40, 30}}, {{240, 100}, {200, 120, 40, 30}},
        {{160, 100}, {160, 120, 40, 30}}, {{160, 151}, {160, 150, 40, 30}},
        {{200, 400}, {1, 2, 3, 4}}, // on the press column the box stays
    };
    for (const auto& c : cases)
        EXPECT_EQ(mousemodes::zoomBoxRect(start, c.pointer, ratio, {1, 2, 3, 4}), c.box)
            << c.pointer.x() << "," << c.pointer.y();
    EXPECT_EQ(mousemodes::squaredRatio({0, 0, 0, 300}, {400, 300}), 1); // no height
}

// A pan on a logarithmic axis moves by whole decades per decade of pixels.
TEST(MouseModes, PanOnALogAxisShiftsInDecades)
{
    rt::setLocale(QLocale::c());
    DiagramModel model(0);
    model.plotArea = {50, 20, 30, 40};
    model.logX = true;
    model.xOrigin = 0; // 1..100 at 160 pixels per decade
    model.xPixelsPerUnit = 160;
    model.yOrigin = 0; // 0..8
    model.yPixelsPerUnit = -30;
    EXPECT_FALSE(mousemodes::panView(model, {400, 300}, 0, 0));
    EXPECT_TRUE(mousemodes::panView(model, {400, 300}, 160, -60));
    EXPECT_EQ(model.xRangeText, "10:1000");
    EXPECT_EQ(model.yRangeText, "2:10");
}

// A box or pan finer than the range texts' 15 digits leaves the view and the undo stack alone.
TEST(MouseModes, BoxAndPanStopWhereTheRangeTextsCanNoLongerHoldTheView)
{
    rt::setLocale(QLocale::c());
    DiagramModel model(0);
    model.plotArea = {50, 20, 30, 40};
    model.xRangeText = "0:10";
    model.yRangeText = "0:8";
    model.xOrigin = 1; // 1 .. 1 + 3.2e-15
    model.xPixelsPerUnit = 1e17;
    model.yPixelsPerUnit = -30;
    const QRectF box(100, 100, 20, 20);
    EXPECT_FALSE(mousemodes::zoomToBox(model, {400, 300}, box));
    EXPECT_FALSE(mousemodes::panView(model, {400, 300}, 1, 0));
    EXPECT_EQ(model.xRangeText, "0:10");
    EXPECT_EQ(model.yRangeText, "0:8");
    EXPECT_TRUE(model.undoViews().empty());
    model.xPixelsPerUnit = 32;
    EXPECT_TRUE(mousemodes::zoomToBox(model, {400, 300}, box));
    EXPECT_EQ(model.undoViews().size(), 1u);
}

} // namespace
