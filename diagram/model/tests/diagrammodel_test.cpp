/*
 * Checks the diagram model's curve slots, axis ranges, fills and view history, and the free
 * functions for sorting, range parsing and pixel mapping. The CurveStore fixture works on a
 * DiagramModel directly, without a driver: add() builds a request, addNewPlot answers with a
 * 1-based slot number, and the tests read plots at that number less one. The order of calls within
 * a test matters, because later expectations build on the slots, ranges and undo entries left by
 * earlier steps.
 */
#include "diagram/model/diagrammodel.h"
#include "diagram/model/modplot.h"

#include "engine/evalstate.h"
#include "engine/modparser.h"
#include "platform/core/checked.h"
#include "platform/core/runtime.h"
#include "services/texts.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Differs from pi by about 3e-15, far inside the 1e-12 tolerance of the range test.
constexpr double kPi = 3.14159265358979;

class CurveStore : public ::testing::Test {
protected:
    CurveStore()
    {
        // Captions are expected in English and numbers with a decimal point. langOffset is global,
        // so the destructor sets it back to 0 for later tests.
        ComBas::langOffset = 3000;
        rt::setLocale(QLocale::c());
    }
    ~CurveStore() override { ComBas::langOffset = 0; }

    // A curve of two points with the title, y range and type.
    int add(const QString& title, const QString& yRange = "m~", int type = 0, int width = 1,
            const QString& style = "-")
    {
        CurveRequest c;
        c.x = xs;
        c.y = ys;
        // The arrays hold four values but only indexes 0 and 1 belong to the curve, which lets a
        // test tell the stored array size from the point bound.
        c.lastIndex = 1;
        c.title = title;
        c.yRange = yRange;
        c.plotType = type;
        c.lineWidth = width;
        c.lineStyle = style;
        // The fill test expects this value when a request leaves the colour to the curve.
        c.lineColor = 0x00FF00;
        return model.addNewPlot(c, "-");
    }
    // Marks the slot as deleted by its point bound alone; plotCount and the arrays stay, so the
    // numbers of the other curves don't shift.
    void remove(int n) { model.plots[size_t(n - 1)].pointUBound = -1; }

    std::vector<double> xs{0, 1, 2, 3}, ys{4, 5, 6, 7};
    DiagramModel model{0};
};

TEST_F(CurveStore, SlotsAreReusedFromTheLastFreeOne)
{
    EXPECT_EQ(add("x*y"), 1);
    // The menu shows the multiplication star as a middle dot, while the stored title keeps the
    // star.
    EXPECT_EQ(model.curveMenuCaption(1), QString("Curve 1: x") + QChar(0x00B7) + "y");
    EXPECT_EQ(model.plots[0].title, "x*y");
    EXPECT_EQ(model.plots[0].pointUBound, 1);
    EXPECT_EQ(model.plots[0].xValues.size(), 4u); // the caller's arrays whole
    EXPECT_TRUE(model.plots[0].visible && model.plots[0].inLegend);
    add("b");
    add("c");
    remove(2);
    EXPECT_EQ(add("again"), 2);
    remove(2);
    remove(3);
    EXPECT_EQ(add("last free"), 3);
    // Slot 2 is still free here: plotCount counts slots up to the highest one, not the curves that
    // are left.
    EXPECT_EQ(model.plotCount, 3);
}

TEST_F(CurveStore, CurveFieldsAreNormalised)
{
    add("a", "m~", 0, 0, "---");
    add("b", "m~", 0, -3, "-..");
    EXPECT_EQ(model.plots[0].lineWidth, 1);
    EXPECT_EQ(model.plots[0].dashPattern, "-"); // no gap: solid
    EXPECT_EQ(model.plots[1].dashPattern, "-..");
    // Starts at 3 because two slots are taken, so k is both title and slot number; 22 is the first
    // curve beyond the menu.
    for (int k = 3; k <= 22; ++k)
        add(QString::number(k));
    EXPECT_TRUE(model.curveMenuCaption(21).startsWith("Curve 21: "));
    EXPECT_EQ(model.curveMenuCaption(22), ""); // drawn, but no menu item
    EXPECT_EQ(model.plotCount, 22);

    CurveRequest past; // a caller claiming more points than it passes
    past.x = xs;
    past.y = ys;
    past.lastIndex = 99;
    const int n = model.addNewPlot(past, "-");
    // Four values allow 3 as the highest index, so the claimed 99 is cut to 3.
    EXPECT_EQ(model.plots[size_t(n - 1)].pointUBound, 3);
}

TEST_F(CurveStore, YRangeAndLogAxesFollowTheCurves)
{
    add("auto", "m~");
    EXPECT_EQ(model.yRangeText, "m~"); // a fresh diagram takes either text
    add("explicit", "0:10");
    EXPECT_EQ(model.yRangeText, "0:10");
    EXPECT_EQ(model.yRangeDefault, "0:10");
    // Only the change from the automatic to the explicit range was recorded; setting the first
    // text on a fresh diagram pushed no entry.
    ASSERT_EQ(model.undoViews().size(), 1u);
    EXPECT_EQ(model.undoViews().back().second, "m~");
    add("auto again", "m~");
    // An automatic range does not displace an explicit one that is already set.
    EXPECT_EQ(model.yRangeText, "0:10");

    EXPECT_FALSE(model.logY);
    add("log", "m~", CurveType::LogY);
    add("plain", "m~", CurveType::Curve);
    // One logarithmic curve switches the axis, and a plain curve added later does not switch it
    // back.
    EXPECT_TRUE(model.logY);
    EXPECT_FALSE(model.logX);
    model.setLabel(int(DiagramLabel::Title), "  T  ");
    EXPECT_EQ(model.diagTitle, "T");
    model.clear(true);
    EXPECT_FALSE(model.logY);
    EXPECT_EQ(model.plotCount, 0);
    EXPECT_EQ(model.diagTitle, "");
    EXPECT_EQ(model.yRangeText, "0:10"); // ranges stay
    EXPECT_FALSE(model.anyPlotVisible());
}

TEST_F(CurveStore, ColorMapInADeletedSlotIsKept)
{
    add("a");
    add("b");
    remove(2);
    // Takes over the deleted slot 2. The map passes no y values, so its slot must not be taken for
    // a free one by the next add.
    CurveRequest map;
    map.x = xs;
    map.plotType = CurveType::ColorMap;
    map.lastIndex = 1;
    map.lineColor = 1;
    map.yRange = "0:1:1";
    map.gridYRange = "0:1:1";
    EXPECT_EQ(model.addNewPlot(map, "-"), 2);
    EXPECT_EQ(add("c"), 3);
    EXPECT_EQ(model.plots[1].curveType, CurveType::ColorMap);
}

TEST_F(CurveStore, FillRequests)
{
    add("a");
    add("b");
    struct Case {
        FillRequest request;
        int lastCurve;
        int slot;
        bool on;
        qint32 colour;
        float opacity;
    };
    // A request holds curve, on, colour and opacity. Curve -1 means lastCurve, so 2 gives index 1,
    // and colour -1 means the line colour. Opacities of 0, below 0 or above 1 become 1; the 0.4
    // comes first so that the following 0 is seen to reset it.
    const Case cases[] = {
        {{-1, 1, -1, 1}, 2, 1, true, 0x00FF00, 1.0f},   // the last curve, its line colour
        {{1, 1, 255, 0.4}, 2, 0, true, 255, 0.4f},
        {{1, 1, 255, 0}, 2, 0, true, 255, 1.0f},
        {{1, 1, 255, 1.5}, 2, 0, true, 255, 1.0f},
        {{1, 1, 255, -0.3}, 2, 0, true, 255, 1.0f},
    };
    for (const Case& c : cases) {
        model.fillCurve(c.request, c.lastCurve);
        const PlotData& p = model.plots[size_t(c.slot)];
        EXPECT_EQ(p.fillOn, c.on);
        EXPECT_EQ(p.fillColor, c.colour);
        EXPECT_FLOAT_EQ(p.fillOpacity, c.opacity);
    }
    model.fillCurve({-2, 0, -1, 1}, 2); // all off
    EXPECT_FALSE(model.plots[0].fillOn || model.plots[1].fillOn);
    // Curve 5 does not exist among two, and -1 with a last curve of 0 has nothing to refer to;
    // both throw instead of reaching outside the vector.
    EXPECT_THROW(model.fillCurve({5, 1, -1, 1}, 2), checked::ArithmeticError);
    EXPECT_THROW(model.fillCurve({-1, 1, -1, 1}, 0), checked::ArithmeticError);
}

TEST_F(CurveStore, LimitsAndViewUndo)
{
    // Limits given from high to low keep their order and are not swapped.
    model.setLimits(DiagramAxis::X, 5, 1);
    EXPECT_EQ(model.xRangeText, "5:1");
    // Equal limits have no width and select the automatic range, while the default keeps the last
    // real one.
    model.setLimits(DiagramAxis::X, 3, 3);
    EXPECT_EQ(model.xRangeText, "m~");
    EXPECT_EQ(model.xRangeDefault, "5:1");
    model.setLimits(DiagramAxis::Y, -0.5, 2);
    EXPECT_EQ(model.yRangeText, "-0.5:2");
    model.undoView();
    // The fresh diagram's range text is empty, so that is what the step back from the first y
    // limits restores.
    EXPECT_EQ(model.yRangeText, "");
    model.redoView();
    EXPECT_EQ(model.yRangeText, "-0.5:2");

    for (int k = 0; k < 250; ++k)
        model.setLimits(DiagramAxis::X, k, k + 1);
    // The history is capped at 201 entries, so the oldest views are dropped.
    EXPECT_EQ(model.undoViews().size(), 201u);
    EXPECT_TRUE(model.redoViews().empty());
    for (int k = 0; k < 205; ++k)
        model.undoView(); // an empty stack leaves the view
    // The last view set is 249:250. Of the 205 calls 201 find an entry, which leads back to 249 -
    // 201 = 48.
    EXPECT_EQ(model.xRangeText, "48:49");
}

TEST(MergeSortXY, IsStable)
{
    // Key 1 occurs twice, with 20 before 40; a stable sort must keep that order. Both bounds, 0
    // and 3, are inclusive.
    std::vector<double> x{3, 1, 2, 1}, y{10, 20, 30, 40};
    modPlot::mergeSortXY(x, y, 0, 3);
    EXPECT_EQ(x, (std::vector<double>{1, 1, 2, 3}));
    EXPECT_EQ(y, (std::vector<double>{20, 40, 30, 10}));

    std::vector<double> big(1001), values(1001);
    for (int k = 0; k <= 1000; ++k) {
        // 101 is prime and does not divide 7919, so the keys run through all of 0 to 100 and each
        // occurs 9 or 10 times.
        big[size_t(k)] = (k * 7919) % 101;
        values[size_t(k)] = k;
    }
    modPlot::mergeSortXY(big, values, 0, 5000); // a high index past the arrays is clamped
    for (int k = 1; k <= 1000; ++k) {
        ASSERT_LE(big[size_t(k - 1)], big[size_t(k)]);
        if (big[size_t(k - 1)] == big[size_t(k)]) {
            // The value is the row's original index, so rising values within one key prove that
            // equal keys kept their order.
            ASSERT_LT(values[size_t(k - 1)], values[size_t(k)]);
        }
    }
}

TEST(ParseRange, ReadsNumbersAndFormulas)
{
    EvalState state;
    modParser::initParser(state, 8);
    struct Case {
        const char* text;
        bool ok;
        double from, to, step;
    };
    // Two parts are from and to with a step of 1; three are from, step, to; a fourth is ignored,
    // so 1:2:3:4 runs from 1 to 3 by 2. A comma is read as a decimal sign, and an automatic or
    // empty text returns false without an error.
    const Case cases[] = {
        {"m~", false, 0, 0, 0},       {"", false, 0, 0, 0},
        {"1,5:2,5", true, 1.5, 2.5, 1}, {"0:0.5:3", true, 0, 3, 0.5},
        {"1:2:3:4", true, 1, 3, 2},    {"-pi:pi", true, -kPi, kPi, 1},
        {" 2*3 : 1e1 ", true, 6, 10, 1},
    };
    for (const Case& c : cases) {
        double from = 0, to = 0, step = 0;
        EXPECT_EQ(modPlot::parseRange(state, c.text, from, to, step,
                                      modPlot::RangeErrors::ErrorText),
                  c.ok)
            << c.text;
        EXPECT_NEAR(from, c.from, 1e-12) << c.text;
        EXPECT_NEAR(to, c.to, 1e-12) << c.text;
        EXPECT_NEAR(step, c.step, 1e-12) << c.text;
        EXPECT_TRUE(state.evalErrorText.isEmpty()) << c.text;
    }
    // Failing and infinite parts: an error text, or none when drawing.
    for (const char* text : {"1/0:2", "0:1e999", "0:nosuchname"}) {
        double from = 0, to = 0, step = 0;
        state.evalErrorText.clear();
        EXPECT_FALSE(modPlot::parseRange(state, text, from, to, step,
                                         modPlot::RangeErrors::ErrorText));
        EXPECT_FALSE(state.evalErrorText.isEmpty()) << text;
        // A marker text shows that the silent mode neither writes a message nor clears one that is
        // already there.
        state.evalErrorText = "kept";
        EXPECT_FALSE(
            modPlot::parseRange(state, text, from, to, step, modPlot::RangeErrors::Silent));
        EXPECT_EQ(state.evalErrorText, "kept");
    }
}

TEST(CoordinateMapping, LinearAndLogarithmic)
{
    // The figures fit (2 - 1) * 50 + 10 = 60 across, and down (2 - 1) * -50 + 200 - 30 = 120: the
    // y scale is negative because pixels count downwards from the top.
    const PixelRect area{10, 5, 20, 30};
    EXPECT_DOUBLE_EQ(modPlot::xToPixel(2, 50, 1, area, false), 60);
    EXPECT_DOUBLE_EQ(modPlot::yToPixel(2, -50, 1, area, 200, false), 120);
    EXPECT_DOUBLE_EQ(modPlot::pixelToX(60, 50, 1, area, false), 2);
    EXPECT_DOUBLE_EQ(modPlot::pixelToY(120, -50, 1, area, 200, false), 2);
    // Not positive on a log axis lands where 1 does.
    const double one = modPlot::xToPixel(1, 60, -2, area, true);
    EXPECT_DOUBLE_EQ(modPlot::xToPixel(0, 60, -2, area, true), one);
    EXPECT_DOUBLE_EQ(modPlot::xToPixel(-5, 60, -2, area, true), one);
    EXPECT_NEAR(modPlot::pixelToX(one, 60, -2, area, true), 1, 1e-12);
    EXPECT_NEAR(modPlot::pixelToY(modPlot::yToPixel(1000, -60, -2, area, 200, true), -60, -2,
                                  area, 200, true),
                1000, 1e-9);
    // A scale of 0 can't be divided by, so the inverse mappings return a fixed value: 0 on a
    // linear axis and 1 on a logarithmic one, where 0 has no place.
    EXPECT_EQ(modPlot::pixelToX(60, 0, 1, area, false), 0);
    EXPECT_EQ(modPlot::pixelToX(60, 0, 1, area, true), 1);
    EXPECT_EQ(modPlot::pixelToY(60, 0, 1, area, 200, true), 1);
}

} // namespace
