#include "diagram/model/colortable.h"
#include "diagram/render/colorlegend.h"
#include "diagram/render/colormapdraw.h"
#include "diagram/render/gouraud.h"
#include "diagram/render/renderer.h"

#include "engine/evalstate.h"
#include "tests/driver/evaldriver.h"
#include "tests/driver/tests/driverhome.h"
#include "services/numberformat.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace {

using modPlot::colorTables;

class ColorMaps : public ::testing::Test {
protected:
    void SetUp() override { ComBas::numberDisplay() = {}; }
    void TearDown() override { choose("1", 1000, "0"); }
    static void choose(const QString& table, qint32 count, const QString& range)
    {
        EvalState state;
        modPlot::chooseColorTable(state, table, count, range, nullptr);
    }

    // A colour map of f over 0..10 in steps of 0.1 (102 points each way, as plotPC samples).
    static void addMap(DiagramModel& model, const std::function<double(double, double)>& f)
    {
        std::vector<double> axis;
        for (double v = 0;; v += 0.1) {
            axis.push_back(std::min(v, 10.0));
            if (v >= 10)
                break;
        }
        const qint32 last = qint32(axis.size()) - 1;
        std::vector<double> grid;
        for (double x : axis)
            for (double y : axis)
                grid.push_back(f(x, y));
        CurveRequest c;
        c.x = grid;
        c.lastIndex = last;
        c.lineColor = last;
        c.plotType = CurveType::ColorMap;
        c.yRange = "0:0.1:10";
        c.gridYRange = "0:0.1:10";
        c.gridX = c.gridY = {0, 0.1, 10};
        model.addNewPlot(c, "-");
    }

    // The model drawn into a 500 x 400 image with the map inside the frame.
    QImage draw(DiagramModel& model)
    {
        model.xRangeText = "-1:11";
        model.yRangeText = "-1:11";
        QImage image(500, 400, QImage::Format_RGB32);
        QPainter painter(&image);
        renderer.drawGraph(model, painter, image.size());
        return image;
    }
    // The pixel of world point (x, y) in the last drawing.
    static QPoint pixel(const DiagramModel& m, double x, double y, int height)
    {
        return {int(std::nearbyint((x - m.xOrigin) * m.xPixelsPerUnit + m.plotArea.left)),
                int(std::nearbyint((y - m.yOrigin) * m.yPixelsPerUnit + height -
                                   m.plotArea.bottom))};
    }
    static QRgb entry(int k) { return colorTables().gradient[size_t(k)] | 0xFF000000u; }

    DiagramRenderer renderer;
};

TEST(Gouraud, CornersCarryTheirColoursAndTheInsideTakesTheColourOfItsValue)
{
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const QRgb colours[] = {qRgb(0, 0, 0), qRgb(10, 0, 0), qRgb(20, 0, 0), qRgb(30, 0, 0),
                            qRgb(40, 0, 0), qRgb(50, 0, 0)};
    const modPlot::ShadedVertex v[] = {{0, 0, 0}, {10, 0, 5}, {0, 10, std::nan("")}, {5, 5, 9}};
    const modPlot::Triangle t[] = {{0, 1, 3}, {0, 1, 9}, {0, 3, 3}}; // a missing vertex, no area
    modPlot::fillValueTriangles(image, v, t, colours);
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(10, 0), qRgb(50, 0, 0));
    EXPECT_EQ(image.pixel(5, 5), qRgb(50, 0, 0)); // beyond the last colour: the last
    EXPECT_EQ(image.pixel(5, 0), qRgb(20, 0, 0)); // value 2.5, halves to the even neighbour
    EXPECT_EQ(image.pixel(4, 1), qRgb(30, 0, 0)); // 0.3 * 5 + 0.2 * 9 = 3.3
    EXPECT_EQ(qAlpha(image.pixel(2, 6)), 0); // outside

    // A triangle with a corner without a value is left blank, even on its shared edge.
    QImage blank(20, 20, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::transparent);
    const modPlot::Triangle u[] = {{0, 1, 2}};
    modPlot::fillValueTriangles(blank, v, u, colours);
    EXPECT_EQ(qAlpha(blank.pixel(2, 2)), 0);
    EXPECT_EQ(qAlpha(blank.pixel(6, 0)), 0);
}

TEST_F(ColorMaps, TheTrianglesSplitEveryCellAlongItsDiagonal)
{
    const std::vector<modPlot::Triangle> t = modPlot::colorMapTriangles(101, 101);
    ASSERT_EQ(t.size(), 20402u);
    EXPECT_EQ(t[0], (modPlot::Triangle{0, 102, 103}));
    EXPECT_EQ(t[1], (modPlot::Triangle{0, 1, 103}));
    EXPECT_EQ(t.back(), (modPlot::Triangle{100 * 102 + 100, 100 * 102 + 101, 102 * 102 - 1}));
    EXPECT_TRUE(modPlot::colorMapTriangles(0, 5).empty());
}

TEST_F(ColorMaps, AutomaticRangeCornersCarryTheFirstAndLastColours)
{
    DiagramModel model(0);
    addMap(model, [](double x, double y) { return x * y; });
    const QImage image = draw(model);
    EXPECT_EQ(colorTables().table.low(), 0.0); // fitted to the values
    EXPECT_EQ(colorTables().table.high(), 100.0);
    EXPECT_EQ(image.pixelColor(pixel(model, 0, 0, 400)).rgb(), entry(0));
    EXPECT_EQ(image.pixelColor(pixel(model, 10, 10, 400)).rgb(),
              entry(colorTables().gradientLast));
    EXPECT_EQ(image.pixelColor(pixel(model, 10, 0, 400)).rgb(), entry(0));
    // The middle of the map is neither white nor an end colour.
    const QRgb middle = image.pixel(pixel(model, 7, 7, 400));
    EXPECT_NE(middle, entry(0));
    EXPECT_NE(middle, qRgb(255, 255, 255));
}

TEST_F(ColorMaps, FixedRangesConstantMapsAndClearStopsStillDrawOpaque)
{
    // A fixed range 0:10: below the first, above the last entry.
    choose("1", 1000, "0:10");
    modPlot::ColorTableState& s = colorTables();
    EXPECT_EQ(modPlot::gradientEntry(s, -5, 0, 10), s.gradient[0]);
    EXPECT_EQ(modPlot::gradientEntry(s, 50, 0, 10), s.gradient[size_t(s.gradientLast)]);
    EXPECT_EQ(s.gradientLast, 997);
    EXPECT_EQ(modPlot::gradientEntry(s, 5, 0, 10), s.gradient[498]); // 498.5 to even
    EXPECT_EQ(modPlot::gradientEntry(s, std::nan(""), 0, 10), s.gradient[0]);

    // One value everywhere: one colour, no division by zero.
    choose("1", 1000, "0");
    DiagramModel flat(0);
    addMap(flat, [](double, double) { return 1.0; });
    QImage image = draw(flat);
    EXPECT_EQ(image.pixel(pixel(flat, 0, 0, 400)), entry(0));
    EXPECT_EQ(image.pixel(pixel(flat, 9, 9, 400)), entry(0));

    // Stops that are fully transparent are drawn opaque all the same.
    choose("255|0:16711680|1", 10, "0");
    DiagramModel clear(0);
    addMap(clear, [](double x, double) { return x; });
    image = draw(clear);
    EXPECT_EQ(image.pixel(pixel(clear, 0, 5, 400)), qRgb(255, 0, 0));
    EXPECT_EQ(qBlue(image.pixel(pixel(clear, 9.5, 5, 400))), 227); // near blue, not white
}

TEST_F(ColorMaps, LegendLabelsStandOnRoundSteps)
{
    const auto texts = [](const modPlot::ColorTable& t, double h, double th) {
        QStringList out;
        for (const modPlot::LegendLabel& l : modPlot::colorLegendLabels(t, h, th))
            out << l.text;
        return out;
    };
    const modPlot::ColorTable standard = modPlot::standardColorTable();
    EXPECT_EQ(texts(standard, 400, 13), (QStringList{"0", "10", "20", "30", "40", "50"}));
    const modPlot::ColorTable fitted = modPlot::scaleColorTable(standard, -5, 5);
    EXPECT_EQ(texts(fitted, 400, 12),
              (QStringList{"-5", "-4", "-3", "-2", "-1", "0", "1", "2", "3", "4"}));
    // A table up to 1e22: the label at 0, summed from below, reads 0, not the rounding left over.
    const modPlot::ColorTable wide = modPlot::scaleColorTable(standard, 0, 1e22);
    EXPECT_EQ(texts(wide, 400, 13).value(0), "0") << texts(wide, 400, 13).join(' ').toStdString();
    // Each label value is the decimal number it reads, not a sum of steps (0.1 + 0.1 + 0.1).
    std::vector<double> values;
    for (const modPlot::LegendLabel& l :
         modPlot::colorLegendLabels(modPlot::scaleColorTable(standard, 0, 0.7), 400, 13))
        values.push_back(l.value);
    EXPECT_EQ(values, (std::vector<double>{0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6}));
    EXPECT_TRUE(texts(standard, 10, 13).isEmpty()); // no room for a label
    EXPECT_TRUE(texts(modPlot::scaleColorTable(standard, 5, -5), 400, 13).isEmpty());
}

TEST_F(ColorMaps, TheLegendWidensTheMarginOnceAndShowsTheTable)
{
    DiagramModel model(0);
    model.showColorLegend = true;
    QImage image(500, 400, QImage::Format_RGB32);
    {
        QPainter painter(&image);
        renderer.drawGraph(model, painter, image.size());
    }
    const qint32 widened = model.userMargins.right;
    EXPECT_GT(widened, 0);
    const PixelRect box = model.colorLegendBox;
    EXPECT_EQ(box.top, model.plotArea.top);
    EXPECT_GT(box.left, 500 - model.plotArea.right); // beside the plot area
    {
        QPainter painter(&image);
        renderer.drawGraph(model, painter, image.size());
    }
    EXPECT_EQ(model.userMargins.right, widened); // it fits now
    // The bar runs from dark blue at the bottom to magenta at the top.
    const int x = box.left + 10;
    const QRgb bottom = image.pixel(x, 400 - box.bottom - 10);
    const QRgb top = image.pixel(x, box.top + 10);
    EXPECT_EQ(qRed(bottom), 0);
    EXPECT_GT(qBlue(bottom), 100);
    EXPECT_GT(qRed(top), 200);
    EXPECT_GT(qBlue(top), 200);
}

// plotPC of a data set through the formula language, drawn offscreen.
class DataSetColorMap : public DriverHome {
protected:
    void TearDown() override
    {
        EvalState state;
        qint32 count = 1000;
        modPlot::chooseColorTable(state, "1", count, "0", nullptr);
        DriverHome::TearDown();
    }
    EvalDriver driver{{"en", "rad", "point", ""}};
};

// The colour of value v in the Standard table fitted to lo..hi: its seven stops spread evenly,
// the colours blended in a straight line between neighbouring stops.
std::array<double, 3> standardColour(double v, double lo, double hi)
{
    static const double stops[7][3] = {{0, 0, 111},   {0, 0, 255},   {0, 255, 255}, {0, 255, 0},
                                       {255, 255, 0}, {255, 0, 0},   {255, 0, 255}};
    const double at = std::clamp((v - lo) / (hi - lo) * 6, 0.0, 6.0);
    const int k = std::min(5, int(at));
    const double f = at - k;
    return {stops[k][0] + f * (stops[k + 1][0] - stops[k][0]),
            stops[k][1] + f * (stops[k + 1][1] - stops[k][1]),
            stops[k][2] + f * (stops[k + 1][2] - stops[k][2])};
}

// A colour map of a 2 x 3 matrix fills its axes (x over its two rows, y over its three columns)
// and every point of it has the colour table's colour of the value interpolated between the
// grid points around it, as the colour legend reads, not a blend of their colours.
TEST_F(DataSetColorMap, FillsItsAxesAndTakesTheColoursOfItsValues)
{
    ComBas::numberDisplay() = {};
    ASSERT_EQ(driver.evaluateLine("plotPC(matrix(1:2:3; 4:5:6))"), "-");
    DiagramModel* model = driver.diagrams().current();
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->plotCount, 1);
    model->squareView = false;
    model->showCurveLegend = false;
    QImage image(600, 450, QImage::Format_RGB32);
    {
        QPainter painter(&image);
        DiagramRenderer().drawGraph(*model, painter, image.size());
    }
    EXPECT_DOUBLE_EQ(model->shownXMin, 1);
    EXPECT_DOUBLE_EQ(model->shownXMax, 2);
    EXPECT_DOUBLE_EQ(model->shownYMin, 1);
    EXPECT_DOUBLE_EQ(model->shownYMax, 3);

    // No white band: the map reaches every corner of the frame.
    const PixelRect& a = model->plotArea;
    const int W = image.width(), H = image.height();
    for (const QPoint corner : {QPoint(a.left + 2, a.top + 2), QPoint(W - a.right - 2, a.top + 2),
                                QPoint(a.left + 2, H - a.bottom - 2),
                                QPoint(W - a.right - 2, H - a.bottom - 2)})
        EXPECT_NE(image.pixel(corner), qRgb(255, 255, 255)) << corner.x() << "," << corner.y();

    // z(row, column) of the matrix; a cell is split along its diagonal from (c, i) to (c+1, i+1).
    const double z[2][3] = {{1, 2, 3}, {4, 5, 6}};
    const auto value = [&z](double x, double y) {
        const int c = std::min(0, int(x - 1)), i = std::min(1, int(y - 1));
        const double u = x - 1 - c, w = y - 1 - i;
        const double z00 = z[c][i], z10 = z[c + 1][i], z01 = z[c][i + 1], z11 = z[c + 1][i + 1];
        return u >= w ? z00 + u * (z10 - z00) + w * (z11 - z10)
                      : z00 + w * (z01 - z00) + u * (z11 - z01);
    };
    const double points[][2] = {{1.25, 1.5}, {1.75, 1.25}, {1.5, 2.5}, {1.2, 2.8},
                                {1.8, 2.2},  {1.5, 1.1},   {1.9, 1.6}, {1.1, 1.9}};
    for (const auto& p : points) {
        const double x = p[0], y = p[1];
        const QPoint at(int(std::nearbyint((x - model->xOrigin) * model->xPixelsPerUnit + a.left)),
                        int(std::nearbyint((y - model->yOrigin) * model->yPixelsPerUnit + H -
                                           a.bottom)));
        const std::array<double, 3> want = standardColour(value(x, y), 1, 6);
        const QRgb got = image.pixel(at);
        EXPECT_NEAR(qRed(got), want[0], 8) << x << "," << y << " value " << value(x, y);
        EXPECT_NEAR(qGreen(got), want[1], 8) << x << "," << y << " value " << value(x, y);
        EXPECT_NEAR(qBlue(got), want[2], 8) << x << "," << y << " value " << value(x, y);
    }
}

// A colour map's grid range is no range the user set: the next curve of every plot command in
// the cleared window gets its own y range, or the one ylimit set, and a range kept that hides
// part of a curve is said first; with hold on the map keeps its range. The colour legend stays
// away from curves without a map and gives the right margin back.
TEST_F(DataSetColorMap, LaterCurvesGetTheirOwnYRangeAndNoColourLegend)
{
    ComBas::numberDisplay() = {};
    driver.evaluateLine("d := matrix(0:0:1; 1:0.8:1.9; 2:1.5:2.4)");
    QImage image(500, 400, QImage::Format_RGB32);
    DiagramRenderer renderer;
    const auto draw = [&](DiagramModel& model) {
        QPainter painter(&image);
        renderer.drawGraph(model, painter, image.size());
    };
    for (const char* line : {"plot(sin(x);x;-5;5)", "plotlogxy(x^2;x;1;100)", "hist(x-3;x;1;5)",
                             "plotxy(cos(t)-3;sin(t)*4;t;0;6)", "plot(d)",
                             "plotlogy(exp(-x);x;0;20)"}) {
        SCOPED_TRACE(line);
        driver.evaluateLine("plotPC(sin(x)*cos(y);x;y)");
        DiagramModel* model = driver.diagrams().current();
        ASSERT_NE(model, nullptr);
        model->showColorLegend = true;
        draw(*model);
        const qint32 margin = model->userMargins.right;
        EXPECT_GT(margin, 0); // the colour legend's room
        ASSERT_EQ(driver.evaluateLine(line), "-");
        ASSERT_EQ(model, driver.diagrams().current());
        draw(*model);
        EXPECT_EQ(model->userMargins.right, 0);
        // Every point of every curve is shown, and nothing is said about it.
        for (int k = 0; k < model->plotCount; ++k) {
            const PlotData& p = model->plots[size_t(k)];
            for (int i = 0; i <= p.pointUBound; ++i) {
                const double y = p.yValues[size_t(i)];
                if (!std::isfinite(y))
                    continue;
                const double slack = 1e-12 * (model->shownYMax - model->shownYMin);
                EXPECT_GE(y, model->shownYMin - slack) << "curve " << k + 1 << " point " << i;
                EXPECT_LE(y, model->shownYMax + slack) << "curve " << k + 1 << " point " << i;
            }
        }
        EXPECT_TRUE(renderer.statusText().startsWith("Diag.:")) << renderer.statusText().toStdString();
        // One view undo brings the map's range back.
        model->undoView();
        EXPECT_EQ(model->yRangeText, "0:0.1:10");
    }

    // The range ylimit set stays, and the part of a curve it hides is said first.
    driver.evaluateLine("ylimit(0;10)");
    driver.evaluateLine("plotPC(sin(x)*cos(y);x;y;-5:5;-5:5)");
    driver.evaluateLine("plot(sin(x);x;-5;5)");
    DiagramModel* model = driver.diagrams().current();
    EXPECT_EQ(model->yRangeText, "0:10");
    draw(*model);
    EXPECT_TRUE(renderer.statusText().startsWith("Curve 1 partly outside the range (Ctrl+1) · Diag.:"))
        << renderer.statusText().toStdString();
    // Its own y range is the plot command's wish: nothing to say.
    driver.evaluateLine("plot(sin(x);x;-5;5;0:0.5)");
    draw(*model);
    EXPECT_TRUE(renderer.statusText().startsWith("Diag.:")) << renderer.statusText().toStdString();

    // With hold on the map stays, and so do its range and its legend.
    driver.evaluateLine("ylimit(0;0)");
    driver.evaluateLine("plotPC(sin(x)*cos(y);x;y)");
    driver.evaluateLine("hold(1)");
    driver.evaluateLine("plot(sin(x)+5;x;0;10)");
    driver.evaluateLine("hold(0)");
    EXPECT_EQ(model->yRangeText, "0:0.1:10");
    draw(*model);
    EXPECT_GT(model->userMargins.right, 0);
}

} // namespace
