#include "diagram/render/legend.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <map>

namespace {

// Titles "a", "b", "c" 40, 55 and 30 wide; text height 15.
const TextMeasure measure = [](const QString& text) {
    static const std::map<QString, double> widths{{"a", 40}, {"b", 55}, {"c", 30}};
    const auto it = widths.find(text);
    return QSizeF(it == widths.end() ? 0 : it->second, 15);
};

class CurveLegend : public ::testing::Test {
protected:
    CurveLegend()
    {
        for (const char* title : {"a", "b", "c"}) {
            PlotData p;
            p.title = title;
            p.visible = p.inLegend = true;
            p.lineWidth = 1;
            p.lineColor = 0x0000FF;
            model.plots.push_back(p);
        }
        model.plots.erase(model.plots.begin());
        model.plotCount = 3;
        model.plotArea = {50, 20, 20, 40};
    }
    std::optional<curvelegend::Layout> layout(QSize surface = {400, 300}, double scale = 1)
    {
        return curvelegend::layoutPlotLegend(model, surface, scale, measure);
    }
    DiagramModel model{0};
};

TEST_F(CurveLegend, RowsOfOneTextHeight)
{
    model.legendBox = {10, 20, 0, 0};
    const auto l = layout();
    ASSERT_TRUE(l);
    EXPECT_EQ(l->box, QRectF(10, 20, 85, 55));
    EXPECT_EQ(model.legendBox, (PixelRect{10, 20, 400 - 95, 300 - 75}));
    ASSERT_EQ(l->entries.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        const curvelegend::Entry& e = l->entries[size_t(k)];
        EXPECT_EQ(e.titleBox, (PixelRect{35, 25 + 15 * k, 35 + 55, 40 + 15 * k})) << k;
        EXPECT_EQ(model.plots[size_t(k)].legendBox, e.titleBox);
        EXPECT_EQ(e.sample, QLineF(15, 32.5 + 15 * k, 30, 32.5 + 15 * k)) << k;
    }
    EXPECT_EQ(model.curveLegendOpts, (QStringList{"", ""}));

    // A curve hidden or out of the legend leaves no gap.
    model.plots[0].visible = false;
    model.plots[1].inLegend = false;
    const auto one = layout();
    ASSERT_TRUE(one);
    ASSERT_EQ(one->entries.size(), 1u);
    EXPECT_EQ(one->entries[0].slot, 2);
    EXPECT_EQ(one->entries[0].titleBox.top, 25);
    EXPECT_EQ(one->box.size(), QSizeF(60, 25)); // 30 + 2h, (2/3 + 1) h

    // With nothing listed nothing is drawn and the stored box stays.
    model.plots[2].inLegend = false;
    model.legendBox = {1, 2, 3, 4};
    EXPECT_FALSE(layout());
    EXPECT_EQ(model.legendBox, (PixelRect{1, 2, 3, 4}));
}

TEST_F(CurveLegend, PositionWordsPlaceTheBoxAtThePlotArea)
{
    // Plot area 50..380 x 20..260; box 85 x 55, gap 7.5.
    const struct {
        const char* word;
        int left, top;
    } cases[] = {
        {"southeast", 288, 198}, {"SouthWest", 58, 198}, {"northeast", 288, 28},
        {"northwest", 58, 28},   {"north", 172, 28},     {"south", 172, 198},
        {"west", 58, 112},       {"east", 288, 112},     {"center", 172, 112},
        {"manual", 10, 20},      {"", 10, 20},
    };
    for (const auto& c : cases) {
        model.legendBox = {10, 20, 0, 0};
        model.curveLegendOpts = QStringList{c.word, "x", "dropped"};
        ASSERT_TRUE(layout());
        EXPECT_EQ(model.legendBox.left, c.left) << c.word;
        EXPECT_EQ(model.legendBox.top, c.top) << c.word;
        EXPECT_EQ(model.curveLegendOpts, (QStringList{c.word, "x"}));
    }
    // The stored place scales with the output.
    model.legendBox = {10, 20, 0, 0};
    model.curveLegendOpts = {"manual"};
    layout({1200, 900}, 2.5);
    EXPECT_EQ(model.legendBox.left, 25);
    EXPECT_EQ(model.legendBox.top, 50);
}

// Without a position word a legend at its default place follows the plot area's top left
// corner; a position word still places it.
TEST_F(CurveLegend, TheDefaultPlaceIsInsideThePlotArea)
{
    model.curveLegendAtDefault = true;
    for (const char* word : {"", "manual"}) {
        model.legendBox = {};
        model.curveLegendOpts = {word};
        layout();
        EXPECT_EQ(model.legendBox.left, 58) << word;
        EXPECT_EQ(model.legendBox.top, 28) << word;
    }
    model.plotArea.left = 90; // wider tick labels
    layout();
    EXPECT_EQ(model.legendBox.left, 98);
    model.curveLegendOpts = {"southeast"};
    layout();
    EXPECT_EQ(model.legendBox.left, 288);
    EXPECT_EQ(model.legendBox.top, 198);
}

// A legend nobody placed goes to a corner where no curve runs: a falling line starts under the
// upper left corner, so the legend takes the upper right one; a rising line leaves the upper left.
TEST_F(CurveLegend, TheDefaultPlaceIsACornerNoCurveRunsThrough)
{
    model.curveLegendAtDefault = true;
    // x 0..10 over the plot area's 330 pixels, y 0..10 over its 240.
    model.xOrigin = model.yOrigin = 0;
    model.xPixelsPerUnit = 33;
    model.yPixelsPerUnit = -24;
    PlotData& line = model.plots[0];
    line.pointUBound = 1;
    line.xValues = {0, 10};
    struct Case {
        std::vector<double> y;
        int left, top;
    };
    for (const Case& c : {Case{{10, 0}, 288, 28}, Case{{0, 10}, 58, 28}}) {
        line.yValues = c.y;
        model.legendBox = {};
        const auto l = layout();
        ASSERT_TRUE(l);
        EXPECT_EQ(model.legendBox.left, c.left) << c.y[0];
        EXPECT_EQ(model.legendBox.top, c.top) << c.y[0];
    }
}

TEST_F(CurveLegend, StaysOnTheSurface)
{
    model.curveLegendOpts = {"manual"};
    model.legendBox = {360, -30, 0, 0}; // beyond the right edge, above the top
    layout();
    EXPECT_EQ(model.legendBox, (PixelRect{315, 0, 0, 245}));
    model.legendBox = {-20, 280, 0, 0}; // beyond the left edge and the bottom
    layout();
    EXPECT_EQ(model.legendBox, (PixelRect{0, 245, 315, 0}));
    model.legendBox = {30, 10, 0, 0}; // taller and wider than a small surface
    layout({60, 40});
    EXPECT_EQ(model.legendBox, (PixelRect{-25, 0, 0, -15}));
}

// Drawn: a white box with a black frame and each sample in its curve's colour.
TEST_F(CurveLegend, DrawsBoxAndSamples)
{
    model.plots[1].lineColor = 0x00FF00;
    for (PlotData& p : model.plots)
        p.lineWidth = 3;
    model.curveLegendOpts = {"manual"};
    model.legendBox = {100, 100, 0, 0};
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QPainter painter(&image);
    curvelegend::drawPlotLegend(painter, model, 1, image.size());
    painter.end();
    const PixelRect& box = model.legendBox;
    EXPECT_EQ(image.pixel(box.left, box.top + 3), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(box.left + 3, box.top), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(box.left + 2, box.top + 2), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(box.left - 2, box.top), qRgb(160, 160, 164)); // outside untouched
    for (int k = 0; k < 3; ++k) {
        const PixelRect& title = model.plots[size_t(k)].legendBox;
        const int y = (title.top + title.bottom) / 2;
        const QRgb expected = k == 1 ? qRgb(0, 255, 0) : qRgb(255, 0, 0);
        EXPECT_EQ(image.pixel(box.left + (title.left - box.left) / 2, y), expected) << k;
    }
}

} // namespace
