// The net under the plot commands: each command drawn over ranges from 1e-300 to 1e300, narrow
// and wide, negative and mixed, and over terms without a value; checked from the renderer's own
// labels and the sampled points.
#include "diagram/model/colortable.h"
#include "diagram/render/colorlegend.h"
#include "diagram/render/legend.h"
#include "diagram/render/renderer.h"

#include "services/numberformat.h"
#include "services/texts.h"
#include "tests/driver/evaldriver.h"
#include "tests/driver/tests/driverhome.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <vector>

void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Label {
    QString text;
    double pos = 0;
    QRectF box;
};

// One drawing as the window draws it: the labels the axes wrote, the status text and what
// went to the painter.
struct Drawn {
    std::vector<Label> x, y;
    QString status;
    DiagramRenderer::Stats stats;
    QImage image;
};

Drawn drawModel(DiagramModel& model, QSize size)
{
    Drawn d;
    d.image = QImage(size, QImage::Format_RGB32);
    DiagramRenderer renderer;
    renderer.onAxisLabel = [&d](bool xAxis, const QString& text, double pos) {
        (xAxis ? d.x : d.y).push_back({text, pos, {}});
    };
    renderer.onAxisBox = [&d](bool xAxis, const QString&, const QRectF& box) {
        std::vector<Label>& labels = xAxis ? d.x : d.y;
        if (!labels.empty())
            labels.back().box = box;
    };
    {
        QPainter painter(&d.image);
        renderer.drawGraph(model, painter, size);
    }
    d.status = renderer.statusText();
    d.stats = renderer.stats();
    return d;
}

double labelValue(QString text)
{
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok ? v : kNaN;
}

// What is wrong with the labels of one axis, or nothing: each readable, all distinct and in
// the order of their ticks, each within half the distance to its neighbours of the value its
// tick stands for; on the x axis never two running together.
QString axisFault(const DiagramModel& m, const std::vector<Label>& labels, bool xAxis, int H)
{
    struct Tick {
        double at, read;
        QString text;
    };
    std::vector<Tick> ticks;
    for (const Label& l : labels) {
        const double read = labelValue(l.text);
        if (!std::isfinite(read))
            return QStringLiteral("unreadable label ") + l.text;
        ticks.push_back({xAxis ? m.pixelToX(l.pos) : m.pixelToY(l.pos, H), read, l.text});
    }
    std::sort(ticks.begin(), ticks.end(), [](const Tick& a, const Tick& b) { return a.at < b.at; });
    for (size_t k = 0; k < ticks.size(); ++k) {
        if (k > 0 && !(ticks[k].read > ticks[k - 1].read))
            return ticks[k - 1].text + QStringLiteral(" then ") + ticks[k].text;
        double distance = std::numeric_limits<double>::infinity();
        if (k > 0)
            distance = ticks[k].at - ticks[k - 1].at;
        if (k + 1 < ticks.size())
            distance = std::min(distance, ticks[k + 1].at - ticks[k].at);
        if (std::isfinite(distance) && std::abs(ticks[k].read - ticks[k].at) > distance / 2)
            return ticks[k].text + QStringLiteral(" stands at ") +
                   QString::number(ticks[k].at, 'g', 17);
    }
    if (xAxis)
        for (size_t k = 1; k < labels.size(); ++k)
            if (labels[k].box.left() - labels[k - 1].box.right() < 1)
                return labels[k - 1].text + QStringLiteral(" runs into ") + labels[k].text;
    return {};
}

class PlotNet : public DriverHome {
protected:
    void SetUp() override
    {
        DriverHome::SetUp();
        modPlot::colorTables().table = modPlot::colorTables().chosen =
            modPlot::standardColorTable();
        modPlot::colorTables().rangeAuto = true;
        modPlot::buildColorGradient(modPlot::colorTables(), modPlot::colorTables().table, 1000);
    }

    DiagramModel& diagram() { return *driver.diagrams().current(); }

    // Types the line and draws its diagram; the labels of both axes must be sound.
    // minLabels: the labels each drawn axis has at least.
    Drawn plotted(const QString& line, QSize size = {480, 320}, size_t minLabels = 2)
    {
        SCOPED_TRACE(line.toStdString());
        const QString outcome = driver.evaluateLine(line);
        EXPECT_FALSE(outcome.startsWith(QLatin1String("! "))) << outcome.toStdString();
        DiagramModel& m = diagram();
        m.showCurveLegend = false;
        // Each axis over its own values: equal scales would stretch a tiny y range to the x one.
        m.squareView = false;
        Drawn d = drawModel(m, size);
        for (const bool xAxis : {true, false}) {
            const QString fault = axisFault(m, xAxis ? d.x : d.y, xAxis, size.height());
            EXPECT_TRUE(fault.isEmpty()) << (xAxis ? "x: " : "y: ") << fault.toStdString();
            // A drawn axis is read off at two labels at least.
            if (d.stats.polylinePoints > 0) {
                EXPECT_GE((xAxis ? d.x : d.y).size(), minLabels) << (xAxis ? "x" : "y");
            }
        }
        return d;
    }

    // The points drawn are the points with a value: each a value of the reference, or no
    // number where the reference has none.
    void expectPoints(const Drawn& d, double (*x)(double), double (*y)(double), double from,
                      double step)
    {
        const PlotData& c = diagram().plots[0];
        int finite = 0;
        for (int i = 0; i <= c.pointUBound; ++i) {
            const double t = from + i * step;
            const double rx = x(t), ry = y(t);
            if (!std::isfinite(rx) || !std::isfinite(ry)) {
                EXPECT_TRUE(std::isnan(c.yValues[size_t(i)]) || std::isnan(c.xValues[size_t(i)]))
                    << "t = " << t << " drawn at " << c.yValues[size_t(i)];
                continue;
            }
            ++finite;
            EXPECT_NEAR(c.xValues[size_t(i)], rx, std::abs(rx) * 1e-12) << "t = " << t;
            EXPECT_NEAR(c.yValues[size_t(i)], ry, std::abs(ry) * 1e-12) << "t = " << t;
        }
        EXPECT_EQ(d.stats.polylinePoints, finite);
    }

    EvalDriver driver{{"en", "rad", "point", ""}};
};

QString number(double v)
{
    return QString::number(v, 'g', 17);
}

// plot, plotlogy, plotlogx and plotlogxy over ranges at every tenth decade from 1e-300 to
// 1e300, spans from the whole value down to 1e-12 of it, above, below and around 0.
TEST_F(PlotNet, LabelsTellEveryTickApartOverTheWholeNumberRange)
{
    for (int e = -300; e <= 300; e += 10) {
        const double v = 1.5 * std::pow(10.0, e);
        for (const double r : {1.0, 1e-3, 1e-6, 1e-9, 1e-12}) {
            // A span below about 1e-290 has more pixels per unit than a double holds.
            if (v * r < 1e-290)
                continue;
            const double w = v * (1 + r);
            plotted(QStringLiteral("plot(x;x;%1;%2)").arg(number(v), number(w)));
            plotted(QStringLiteral("plot(x;x;%1;%2)").arg(number(-w), number(-v)));
            if (e % 50 == 0)
                plotted(QStringLiteral("plotlogxy(x;x;%1;%2)").arg(number(v), number(w)));
        }
        plotted(QStringLiteral("plot(x;x;%1;%2)").arg(number(-v), number(v)));
        plotted(QStringLiteral("plot(x;x;0;%1)").arg(number(v)));
        if (e % 50 == 0) {
            plotted(QStringLiteral("plotlogy(x;x;%1;%2)").arg(number(v), number(100 * v)));
            plotted(QStringLiteral("plotlogx(x;x;%1;%2)").arg(number(v), number(1e6 * v)));
        }
    }
    // The rows that read alike or as 0.
    for (const char* line : {"plot(x;x;1e6;1e6+0.001)", "plot(123456.7891+x;x;0;0.0001)",
                             "plot(x;x;1;1+1e-12)", "plot(1.602e-19*x;x;0;10)",
                             "plot(x;x;0;1e-14)", "plot(x;x;-1e-300;1e-300)",
                             "plotxy(t;1e6+t/1e6;t;0;1)", "plotlogx(x;x;1e-300;1e300)"})
        plotted(QString::fromLatin1(line));
    // Wide logarithmic axes at wide windows: labels that stand apart.
    for (const char* line : {"plotlogx(x;x;1e-300;1e300)", "plotlogxy(x;x;1e-200;1e200)"})
        for (int width = 1380; width <= 1420; width += 2)
            plotted(QString::fromLatin1(line), {width, 600});
}

// A logarithmic x range as wide as the number range is drawn through all its points, not only
// its two ends.
TEST_F(PlotNet, WideLogarithmicRangesAreDrawnThroughEveryPoint)
{
    for (const char* line : {"plotlogx(x;x;1e-300;1e300)", "plotlogxy(x;x;1e-300;1e300)",
                             "plotlogxy(x;x;1e-200;1e200)", "plotlogxy(x;x;1e-308;1.7e308)"}) {
        const Drawn d = plotted(QString::fromLatin1(line));
        EXPECT_EQ(diagram().plots[0].pointUBound, 100) << line;
        EXPECT_EQ(d.stats.polylinePoints, 101) << line;
    }
}

// The status bar tells the ends of a narrow range apart.
TEST_F(PlotNet, TheRangeTextTellsItsEndsApart)
{
    for (const char* line : {"plot(x;x;1;1.0001)", "plot(x;x;1e6;1e6+0.001)"}) {
        const Drawn d = plotted(QString::fromLatin1(line));
        const qsizetype x = d.status.indexOf(QLatin1String("x=")),
                        dots = d.status.indexOf(QLatin1String(".."), x),
                        end = d.status.indexOf(QLatin1Char(';'), dots);
        ASSERT_GE(x, 0) << d.status.toStdString();
        EXPECT_NE(d.status.mid(x + 2, dots - x - 2), d.status.mid(dots + 2, end - dots - 2))
            << d.status.toStdString();
    }
}

// Seventy zoom steps into sin(x): every view's labels still tell their ticks apart.
TEST_F(PlotNet, ZoomingIntoACurveKeepsItsLabelsApart)
{
    plotted(QStringLiteral("plot(sin(x);x;0;10)"));
    DiagramModel& m = diagram();
    const QSize size(480, 320);
    for (int k = 0; k < 70; ++k) {
        m.zoomAtPoint(1.2345678, std::sin(1.2345678), 0.5, false, size);
        const Drawn d = drawModel(m, size);
        for (const bool xAxis : {true, false}) {
            const QString fault = axisFault(m, xAxis ? d.x : d.y, xAxis, size.height());
            EXPECT_TRUE(fault.isEmpty()) << "step " << k << (xAxis ? " x: " : " y: ")
                                         << fault.toStdString();
        }
    }
}

// A point whose value overflows or is 0/0 is a gap with a note, never a line to 0 or to the
// overflow value; a curve without any such point says so.
TEST_F(PlotNet, PointsWithoutAValueAreGapsWithANote)
{
    const auto same = [](double t) { return t; };
    const auto exp = [](double t) { return std::exp(t); };
    const auto pow400 = [](double t) { return std::pow(t, 400.0); };
    const auto sinc = [](double t) { return t == 0 ? kNaN : std::sin(t) / t; };
    struct Row {
        const char* line;
        double (*x)(double), (*y)(double);
        double from, step;
    } rows[] = {
        {"plot(exp(x);x;690;720;;30)", same, exp, 690, 1},
        {"plot(x^400;x;0;10)", same, pow400, 0, 0.1},
        {"plotxy(t;exp(t);t;690;720;30)", same, exp, 690, 1},
        {"plot(sin(x)/x;x;-1;1;;20)", same, sinc, -1, 0.1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        const Drawn d = plotted(QString::fromLatin1(r.line));
        expectPoints(d, r.x, r.y, r.from, r.step);
        EXPECT_TRUE(d.status.contains(QLatin1String("without a value"))) << d.status.toStdString();
    }
    // One point alone is named in the singular.
    EXPECT_TRUE(plotted(QStringLiteral("plot(sin(x)/x;x;-1;1;;20)"))
                    .status.contains(QLatin1String("1: 1 point without a value (0/0, overflow) is left as a gap")));
    const Drawn none = plotted(QStringLiteral("plot(0/0+x;x;0;1)"));
    EXPECT_EQ(none.stats.polylinePoints, 0);
    EXPECT_TRUE(none.status.contains(QLatin1String("has no point with a value")))
        << none.status.toStdString();
    // The overflow of gamma stops the sampling with its message, as before.
    EXPECT_TRUE(driver.evaluateLine(QStringLiteral("plot(gamma(x);x;160;180;;20)"))
                    .startsWith(QLatin1String("! ")));
}

// On a logarithmic y axis a value of 0 or below is a gap: no line joins its neighbours across.
TEST_F(PlotNet, ALogAxisLeavesAGapWhereItHasNoPlace)
{
    const Drawn d = plotted(QStringLiteral("plotlogy(sin(x);x;0;20;;200)"));
    EXPECT_EQ(d.stats.polylines, 4); // the four humps above 0
}

// The colour of a grid point as the legend's table gives it, interpolated here between the
// table's stops.
QRgb expectedColour(const modPlot::ColorTable& table, double z)
{
    // Halved, so that a span beyond the number range divides too.
    const auto fraction = [&table](double v) {
        return (v / 2 - table.low() / 2) / (table.high() / 2 - table.low() / 2);
    };
    const double f = fraction(z);
    const auto& stops = table.stops;
    for (size_t j = 1; j < stops.size(); ++j) {
        const double a = fraction(stops[j - 1].value), b = fraction(stops[j].value);
        if (f <= b || j + 1 == stops.size()) {
            const double t = std::clamp((f - a) / (b - a), 0.0, 1.0);
            const auto channel = [t](int from, int to) { return int(std::lround(from + (to - from) * t)); };
            const qint32 c0 = stops[j - 1].color, c1 = stops[j].color;
            return qRgb(channel(c0 & 0xFF, c1 & 0xFF), channel((c0 >> 8) & 0xFF, (c1 >> 8) & 0xFF),
                        channel((c0 >> 16) & 0xFF, (c1 >> 16) & 0xFF));
        }
    }
    return 0;
}

// Each map is coloured over its own values as its legend shows them, whatever map came before;
// a cell without a value stays blank and does not count for the scale.
TEST_F(PlotNet, EveryMapFollowsItsLegendAfterAnyEarlierMap)
{
    struct Row {
        const char* line;
        double (*z)(double, double);
        double step;
    } rows[] = {
        {"plotPC(exp(x*y);x;y;#0:0.1:10;#0:0.1:10)",
         [](double x, double y) { return std::exp(x * y); }, 0.1},
        {"plotPC(sin(x)*cos(y);x;y)", [](double x, double y) { return std::sin(x) * std::cos(y); },
         0.1},
        {"plotPC(exp(x*y);x;y;#0:1:30;#0:1:30)",
         [](double x, double y) { return std::exp(x * y); }, 1},
        {"plotPC(x*y*1e-300;x;y)", [](double x, double y) { return x * y * 1e-300; }, 0.1},
        {"plotPC(sin(x*y)/(x*y);x;y;#-1:0.1:1;#-1:0.1:1)",
         [](double x, double y) { return x * y == 0 ? kNaN : std::sin(x * y) / (x * y); }, 0.1},
        {"plotPC(x*y;x;y;#-1e154:1e153:1e154;#-1e154:1e153:1e154)",
         [](double x, double y) { return x * y; }, 1e153},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        const Drawn d = plotted(QString::fromLatin1(r.line));
        const DiagramModel& m = diagram();
        const PlotData& map = m.plots[0];
        ASSERT_EQ(map.curveType, CurveType::ColorMap);
        // The scale runs over the values there are, no further.
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        for (int c = 0; c <= map.gridLastX; ++c)
            for (int i = 0; i <= map.gridLastY; ++i) {
                const double z = map.xValues[size_t(c) * size_t(map.gridLastY + 1) + size_t(i)];
                const double ref = r.z(map.xRange[0] + c * r.step, map.yRange[0] + i * r.step);
                if (!std::isfinite(ref)) {
                    EXPECT_TRUE(std::isnan(z)) << c << ", " << i << ": " << z;
                    continue;
                }
                EXPECT_NEAR(z, ref, std::abs(ref) * 1e-9 + 1e-300) << c << ", " << i;
                lo = std::min(lo, z);
                hi = std::max(hi, z);
            }
        const modPlot::ColorTable& table = modPlot::legendTable(m);
        EXPECT_EQ(table.low(), lo);
        EXPECT_DOUBLE_EQ(table.high(), hi);
        // Inner grid points carry their own colour in the picture, as the legend gives it; a
        // point without a value is blank.
        const int H = d.image.height();
        for (int c = 1; c < map.gridLastX; c += 3)
            for (int i = 1; i < map.gridLastY; i += 3) {
                const double x = map.xRange[0] + c * map.xStep, y = map.yRange[0] + i * map.yStep;
                const int px = int(std::nearbyint((x - m.xOrigin) * m.xPixelsPerUnit + m.plotArea.left));
                const int py = int(std::nearbyint((y - m.yOrigin) * m.yPixelsPerUnit + H -
                                                  m.plotArea.bottom));
                // Clear of the ticks on the frame.
                const PixelRect& a = m.plotArea;
                if (px < a.left + 7 || px > d.image.width() - a.right - 7 || py < a.top + 7 ||
                    py > H - a.bottom - 7)
                    continue;
                const QRgb got = d.image.pixel(px, py);
                const double z = map.xValues[size_t(c) * size_t(map.gridLastY + 1) + size_t(i)];
                if (std::isnan(z)) {
                    EXPECT_TRUE(got == qRgb(255, 255, 255) || got == qRgb(218, 236, 237))
                        << c << ", " << i << ": " << std::hex << got;
                    continue;
                }
                const QRgb want = expectedColour(table, z);
                EXPECT_LE(std::abs(qRed(got) - qRed(want)) + std::abs(qGreen(got) - qGreen(want)) +
                              std::abs(qBlue(got) - qBlue(want)),
                          9)
                    << c << ", " << i << " z = " << z << ": " << std::hex << got << " for " << want;
            }
    }
    // Cleared, the diagram's legend no longer explains the map that is gone.
    driver.evaluateLine(QStringLiteral("cld()"));
    EXPECT_EQ(modPlot::legendTable(diagram()).low(), 0.0);
    EXPECT_EQ(modPlot::legendTable(diagram()).high(), 60.0);
}

// One undo after a map and a curve brings back the map's whole view.
TEST_F(PlotNet, OneUndoBringsBackTheViewOfTheMap)
{
    for (const char* curve : {"plot(sin(x);x;0;5)", "plot(sin(x);x;0;5;-2:2)", "plot(x;x;-3;3)"}) {
        SCOPED_TRACE(curve);
        driver.evaluateLine(QStringLiteral("plotPC(x*y;x;y;#0:0.5:10;#2:0.5:8)"));
        DiagramModel& m = diagram();
        drawModel(m, {480, 320});
        m.zoomAtPoint(5, 5, 0.5, false, {480, 320});
        const DiagramModel::View before(m.xRangeText, m.yRangeText);
        driver.evaluateLine(QString::fromLatin1(curve));
        m.undoView();
        EXPECT_EQ(DiagramModel::View(m.xRangeText, m.yRangeText), before);
    }
}

// What is wrong with the labels of a logarithmic axis whose ticks stand on one digit times a
// power of ten, or nothing: each label reads as that decimal number ("1E-50", "2E+7", "0.001"),
// never as the binary noise of its tick (9.999999999999999E-51).
QString decadeFault(const std::vector<Label>& labels)
{
    for (const Label& l : labels) {
        QString mantissa = l.text;
        if (const qsizetype e = mantissa.indexOf(QLatin1Char('E')); e >= 0)
            mantissa.truncate(e);
        int digits = 0;
        for (const QChar c : mantissa)
            digits += c.isDigit() && c != QLatin1Char('0') ? 1 : 0;
        if (digits != 1)
            return QStringLiteral("label ") + l.text;
    }
    return {};
}

// Logarithmic axes over every decade from 1e-300 to 1e300: each label is its decimal number.
TEST_F(PlotNet, DecadeLabelsReadAsTheirPowersOfTen)
{
    const auto check = [&](const QString& line, QSize size = {480, 320}) {
        SCOPED_TRACE(line.toStdString());
        const Drawn d = plotted(line, size);
        const DiagramModel& m = diagram();
        if (m.logX) {
            EXPECT_GE(d.x.size(), 2u);
            EXPECT_EQ(decadeFault(d.x), QString());
        }
        if (m.logY) {
            EXPECT_GE(d.y.size(), 2u);
            EXPECT_EQ(decadeFault(d.y), QString());
        }
        return d;
    };
    for (int e = -300; e <= 296; ++e) {
        const QString from = QStringLiteral("1e%1").arg(e), to = QStringLiteral("1e%1").arg(e + 4);
        check(QStringLiteral("plotlogy(x;x;%1;%2)").arg(from, to));
        if (e % 7 == 0)
            check(QStringLiteral("plotlogx(x;x;%1;%2)").arg(from, to));
    }
    for (int e = -300; e <= 250; e += 50)
        check(QStringLiteral("plotlogxy(x;x;1e%1;1e%2)").arg(e).arg(e + 50), {1024, 768});
    // The axes of the report: 1E-50 among them, no label of many digits.
    for (const int height : {768, 1200, 1600})
        check(QStringLiteral("plotlogxy(x^2;x;1e-150;1e150)"), {1024, height});
    const Drawn narrow = check(QStringLiteral("plotlogy(x;x;1e-80;1)"), {1024, 768});
    for (const char* text : {"1E-30", "1E-50", "1E-60"})
        EXPECT_TRUE(std::any_of(narrow.y.begin(), narrow.y.end(),
                                [text](const Label& l) { return l.text == QLatin1String(text); }))
            << text;
}

// One undo after a colour map in its automatic ranges and any plot command brings back the
// whole view of the map, x and y; a second map too.
TEST_F(PlotNet, OneUndoAfterAMapAndAnyPlotBringsBackTheMapsView)
{
    for (const char* line :
         {"plot(sin(x);x;-5;5)", "hist(sin(x);x;-5;5)", "plotlogy(sin(x);x;-5;5)",
          "plotlogx(x;x;1;100)", "plotlogxy(x;x;1;100)", "plotxy(cos(t);sin(t);t;0;6)",
          "plotpolar(1;t;t;0;6)", "plotPC(x*y;x;y;#-3:0.5:3;#-2:0.5:2)"}) {
        SCOPED_TRACE(line);
        plotted(QStringLiteral("plotPC(sin(x)*cos(y);x;y)"));
        DiagramModel& m = diagram();
        const DiagramLimits map{m.shownXMin, m.shownXMax, m.shownYMin, m.shownYMax};
        plotted(QString::fromLatin1(line));
        m.undoView();
        drawModel(m, {480, 320});
        EXPECT_EQ(m.shownXMin, map.xMin);
        EXPECT_EQ(m.shownXMax, map.xMax);
        EXPECT_EQ(m.shownYMin, map.yMin);
        EXPECT_EQ(m.shownYMax, map.yMax);
        // And redo the view of the plot.
        m.redoView();
        driver.evaluateLine(QStringLiteral("cld()"));
    }
}

// The x axis of a plot is its typed range, where its ends overflow or have no value as well.
TEST_F(PlotNet, TheXAxisIsTheTypedRangeGapsIncluded)
{
    struct Row {
        const char* line;
        double from, to;
    } rows[] = {
        {"plot(exp(x);x;690;720;m~;30)", 690, 720},
        {"plot(x^400;x;0;10)", 0, 10},
        {"plotxy(t;exp(t);t;690;720;30)", 690, 720},
        {"plot(0/0+x;x;0;1)", 0, 1},
        {"plot(exp(-x);x;-720;-690;;30)", -720, -690},
        {"plotlogy(exp(x);x;690;720;;30)", 690, 720},
        // Bars stand half a step inside the frame at both typed ends.
        {"hist(exp(x);x;690;720;;30)", 689.5, 720.5},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        const Drawn d = plotted(QString::fromLatin1(r.line));
        EXPECT_EQ(diagram().shownXMin, r.from);
        EXPECT_EQ(diagram().shownXMax, r.to);
        EXPECT_TRUE(d.status.contains(QStringLiteral("x=%1..%2;").arg(r.from).arg(r.to)))
            << d.status.toStdString();
        EXPECT_TRUE(d.status.contains(QLatin1String(" a value"))) << d.status.toStdString();
    }
}

// A range too narrow for any pixel to tell its values apart is named, with the bound; one just
// wide enough, and subnormal ranges on logarithmic axes, are drawn with sound labels.
TEST_F(PlotNet, SubnormalRangesAreDrawnOrNamed)
{
    for (const char* line : {"plot(x;x;5e-324;1e-322)", "plot(1e-320*x;x;0;1)",
                             "plot(x;x;-1e-320;1e-320)"}) {
        SCOPED_TRACE(line);
        const Drawn d = plotted(QString::fromLatin1(line));
        EXPECT_TRUE(d.status.contains(QLatin1String("too narrow to draw: it is narrower than")))
            << d.status.toStdString();
        EXPECT_EQ(d.stats.polylinePoints, 0);
    }
    EXPECT_TRUE(plotted(QStringLiteral("plot(x;x;5e-324;1e-322)"))
                    .status.startsWith(QLatin1String("Range x=4.941E-324..9.881E-323 too narrow")));
    for (const char* line : {"plot(x;x;0;1e-305)", "plot(x;x;1e-300;1.1e-300)",
                             "plotlogxy(x;x;5e-324;1e-322)", "plotlogy(x;x;1e-320;1e-300)",
                             "plotlogx(x;x;5e-324;1e-300)"}) {
        SCOPED_TRACE(line);
        const Drawn d = plotted(QString::fromLatin1(line));
        EXPECT_FALSE(d.status.contains(QLatin1String("too narrow"))) << d.status.toStdString();
        EXPECT_EQ(d.stats.polylinePoints, 101);
        EXPECT_GE(d.x.size(), 2u);
        EXPECT_GE(d.y.size(), 2u);
        // A subnormal tick reads as the decimal it stands for: 1E-323, not 9.881312917E-324.
        if (diagram().logX) {
            EXPECT_EQ(decadeFault(d.x), QString());
        }
        if (diagram().logY) {
            EXPECT_EQ(decadeFault(d.y), QString());
        }
    }
}

// Points a logarithmic axis has no place for are counted in the status bar, as the points
// without a value are.
TEST_F(PlotNet, ALogAxisCountsThePointsItLeavesOut)
{
    int below = 0;
    for (int i = 0; i <= 200; ++i)
        below += std::sin(0 + i * 0.1) <= 0 ? 1 : 0;
    struct Row {
        const char* line;
        QString note;
    } rows[] = {
        {"plotlogy(sin(x);x;0;20;;200)",
         QStringLiteral("Curve 1: %1 points ≤ 0 have no place on the logarithmic axis and are "
                        "left as gaps").arg(below)},
        {"plotlogx(x;x;-1;1;;20)",
         "Curve 1: 11 points ≤ 0 have no place on the logarithmic axis and are left as gaps"},
        {"plotlogy(x;x;0;1;;10)",
         "Curve 1: 1 point ≤ 0 has no place on the logarithmic axis and is left as a gap"},
        {"plotlogy(x-5;x;0;4)", "Curve 1 has no point above 0 for the logarithmic axis"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        const Drawn d = plotted(QString::fromLatin1(r.line));
        EXPECT_TRUE(d.status.contains(r.note)) << d.status.toStdString();
    }
    // A linear axis leaves nothing out.
    EXPECT_FALSE(plotted(QStringLiteral("plot(sin(x);x;0;20)")).status.contains(QLatin1String("≤")));
}

// The range text's two ends, "a" and "b" of "x=a..b;" (or "y=a..b" at the end).
std::pair<QString, QString> rangeEnds(const QString& status, const QString& axis)
{
    const qsizetype at = status.lastIndexOf(axis + QLatin1Char('='));
    const qsizetype dots = status.indexOf(QLatin1String(".."), at);
    qsizetype end = status.indexOf(QLatin1Char(';'), dots);
    if (end < 0)
        end = status.size();
    if (at < 0 || dots < 0)
        return {};
    return {status.mid(at + 2, dots - at - 2), status.mid(dots + 2, end - dots - 2)};
}

// Spans from 1E-16 to 1E-12 of their value, down to the neighbouring doubles: the labels tell
// every tick apart (fewer ticks where the doubles are too few), never all "1", and the range
// text names two different ends, at the window sizes of small and wide screens.
TEST_F(PlotNet, SpansNearTheDoublesAreLabelledApart)
{
    for (const QSize size : {QSize(1024, 768), QSize(1366, 768)}) {
        for (const double v : {1.0, 1.5, 7.0, -3.0, 1e15, 1e-5, 1e100}) {
            for (const double r : {1e-16, 3e-16, 1e-15, 3e-15, 1e-14, 1e-13, 1e-12}) {
                double w = v + std::abs(v) * r;
                if (w == v)
                    w = std::nextafter(v, std::numeric_limits<double>::infinity());
                for (const char* command : {"plot", "plotlogy"}) {
                    if (v < 0 && command[4] == 'l')
                        continue;
                    const QString line =
                        QStringLiteral("%1(x;x;%2;%3)").arg(command, number(v), number(w));
                    SCOPED_TRACE(line.toStdString() + " at " + std::to_string(size.width()));
                    // A span of a few doubles has room for one tick or two.
                    int doubles = 0;
                    for (double t = v; t < w && doubles < 4; t = std::nextafter(t, w))
                        ++doubles;
                    const Drawn d = plotted(line, size, doubles < 4 ? 1 : 2);
                    // Drawn with labels, or named too narrow (a logarithmic axis far from 1
                    // holds fewer digits of its decades than the values themselves).
                    const bool named = d.status.contains(QLatin1String("too narrow"));
                    if (!named) {
                        EXPECT_GE(d.x.size(), doubles < 4 ? 1u : 2u) << d.status.toStdString();
                        EXPECT_GE(d.y.size(), doubles < 4 ? 1u : 2u)
                            << d.status.toStdString() << " " << d.stats.labelsLeftOut
                            << " left out";
                    }
                    for (const char* axis : {"x", "y"}) {
                        const auto [from, to] = rangeEnds(d.status, axis);
                        EXPECT_FALSE(from.isEmpty()) << d.status.toStdString();
                        EXPECT_NE(from, to) << d.status.toStdString();
                    }
                }
            }
        }
    }
    // The rows of the report.
    for (const char* line : {"plot(x;x;1;1.000000000000001)", "plot(x;x;1e15;1e15+1)",
                             "plotlogy(x;x;1;1.000000000000001)"}) {
        SCOPED_TRACE(line);
        const Drawn d = plotted(QString::fromLatin1(line), {1024, 768});
        EXPECT_GE(d.x.size(), 2u);
        EXPECT_GE(d.y.size(), 2u);
    }
}

// A plot in the term of a sum is a family of curves: each curve's title, and with it its legend
// entry, names the running variables' values its term uses; a term without them keeps its own.
TEST_F(PlotNet, AFamilyOfCurvesNamesItsRunningValues)
{
    struct Row {
        const char* line;
        QStringList titles;
    } rows[] = {
        {"sum(plot(a*x; x; 0; 1); a; 1; 3)", {"a*x, a=1", "a*x, a=2", "a*x, a=3"}},
        {"sum(sum(plot(a*x+b;x;0;1);b;0;1);a;1;2)",
         {"a*x+b, a=1, b=0", "a*x+b, a=1, b=1", "a*x+b, a=2, b=0", "a*x+b, a=2, b=1"}},
        {"sum(plot(x^2;x;0;1);a;1;2)", {"x^2", "x^2"}},
        // A running value that changes only the range, or only the points, names it too.
        {"sum(plot(x^2; x; 0; k); k; 1; 3)", {"x^2, k=1", "x^2, k=2", "x^2, k=3"}},
        {"sum(plot(x^2;x;0;1;m~;10*k);k;1;2)", {"x^2, k=1", "x^2, k=2"}},
        {"sum(sum(plot(x^2;x;0;k);j;1;2);k;1;2)", {"x^2, k=1", "x^2, k=1", "x^2, k=2", "x^2, k=2"}},
        // A running value read in the term of a sum inside the plotted term.
        {"sum(plot(sum(a*k*x;a;1;2);x;0;1);k;1;2)",
         {"sum(a*k*x;a;1;2), k=1", "sum(a*k*x;a;1;2), k=2"}},
        {"sum(plotxy(cos(w)*t;sin(w)*t-4.9*t^2;t;0;1);w;0.5;1;0.25)",
         {"(cos(w)*t; sin(w)*t-4.9*t^2), w=0.5", "(cos(w)*t; sin(w)*t-4.9*t^2), w=0.75",
          "(cos(w)*t; sin(w)*t-4.9*t^2), w=1"}},
        // Only whole names count: a is no part of ab.
        {"sum(sum(plot(ab*x;x;0;1);ab;2;3);a;1;1)", {"ab*x, ab=2", "ab*x, ab=3"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        driver.evaluateLine(QStringLiteral("cld()"));
        const Drawn d = plotted(QString::fromLatin1(r.line));
        DiagramModel& m = diagram();
        QStringList titles;
        for (int k = 0; k < m.plotCount; ++k)
            titles.append(m.plots[size_t(k)].title);
        EXPECT_EQ(titles, r.titles);
        // And so the legend lists them.
        m.showCurveLegend = true;
        const QFontMetricsF metrics(QFont(QStringLiteral("Arial"), 9));
        const auto layout = curvelegend::layoutPlotLegend(
            m, {480, 320}, 1, [&metrics](const QString& t) {
                return QSizeF(metrics.horizontalAdvance(t), metrics.height());
            });
        ASSERT_TRUE(layout.has_value());
        EXPECT_EQ(layout->entries.size(), size_t(r.titles.size()));
    }
    // Outside a loop a name of the term is no running variable.
    driver.evaluateLine(QStringLiteral("a := 2"));
    driver.evaluateLine(QStringLiteral("cld()"));
    plotted(QStringLiteral("plot(a*x;x;0;1)"));
    EXPECT_EQ(diagram().plots[0].title, "a*x");
}

// Measured points are marked, each once; the line fitted to them, a formula's curve, is a line
// alone, and so is the area of an integral.
TEST_F(PlotNet, MeasuredPointsAreMarkedAndAFittedLineIsALine)
{
    driver.evaluateLine(QStringLiteral("d := matrix(0:0; 1:0.8; 2:1.5; 3:2.1; 4:2.4)"));
    driver.evaluateLine(QStringLiteral("setdatatype(d; xy)"));
    Drawn d = plotted(QStringLiteral("plot(d)"));
    EXPECT_EQ(d.stats.pointMarks, 5);
    driver.evaluateLine(QStringLiteral("hold(1)"));
    d = plotted(QStringLiteral("plot(0.62*x;x;0;4)"));
    EXPECT_EQ(d.stats.pointMarks, 5);
    EXPECT_EQ(diagram().plotCount, 2);
    EXPECT_TRUE(diagram().plots[0].markPoints);
    EXPECT_FALSE(diagram().plots[1].markPoints);
    driver.evaluateLine(QStringLiteral("hold(0)"));
    d = plotted(QStringLiteral("plot(x^2;x;0;1)"));
    EXPECT_EQ(d.stats.pointMarks, 0);
}

// The limits a drawing of the model shows, as the window reads them to pass over undo steps that
// change nothing.
DiagramModel::Limits shownLimits(const DiagramModel& m)
{
    const DiagramLimits l = diagramdraw::drawingLimits(m);
    return {l.xMin, l.xMax, l.yMin, l.yMax};
}

// A new colour map shows its own grid whatever an earlier zoom or undo left on the x axis.
TEST_F(PlotNet, ANewMapShowsItsGridAfterAZoomOrAnUndo)
{
    const QSize size(480, 320);
    const auto after = [&](const std::function<void(DiagramModel&)>& step) {
        driver.evaluateLine(QStringLiteral("cld()"));
        plotted(QStringLiteral("plotPC(sin(x)*cos(y);x;y)"), size);
        DiagramModel& m = diagram();
        m.limitsOf = shownLimits;
        step(m);
        drawModel(m, size);
        plotted(QStringLiteral("plotPC(x*y;x;y;#-2:0.5:2;#-3:0.5:3)"), size);
        EXPECT_EQ(m.shownXMin, -2);
        EXPECT_EQ(m.shownXMax, 2);
        EXPECT_EQ(m.shownYMin, -3);
        EXPECT_EQ(m.shownYMax, 3);
        // One undo brings back the view before the new map.
        const DiagramModel::Limits before = shownLimits(m);
        m.undoView();
        EXPECT_NE(shownLimits(m), before);
    };
    after([&](DiagramModel& m) { m.zoomAtPoint(5, 5, 0.5, false, size); });
    after([&](DiagramModel& m) {
        driver.evaluateLine(QStringLiteral("plot(sin(x);x;-5;5)"));
        drawModel(m, size);
        m.undoView();
    });
    after([&](DiagramModel& m) {
        m.zoomAtPoint(5, 5, 0.5, false, size);
        m.zoomAtPoint(5, 5, 0.5, false, size);
        m.undoView();
    });
}

// Chains of maps, zooms, ranges and plots: every Ctrl+Z and every redo changes what is shown,
// and undoing the whole chain ends at its first view.
TEST_F(PlotNet, EveryUndoOfAChainChangesTheView)
{
    const QSize size(480, 320);
    using Step = std::function<void(DiagramModel&)>;
    const auto line = [this](const char* text) {
        return Step(
            [this, text](DiagramModel&) { driver.evaluateLine(QString::fromLatin1(text)); });
    };
    const Step zoomIn = [&](DiagramModel& m) { m.zoomAtPoint(1, 0.5, 0.5, false, size); };
    const Step zoomOut = [&](DiagramModel& m) { m.zoomAtPoint(2, 0, 2, false, size); };
    const Step standard = [](DiagramModel& m) { m.standardZoom(); };
    const std::vector<std::vector<Step>> chains = {
        {line("plotPC(sin(x)*cos(y);x;y)"), zoomIn, line("plot(sin(x);x;-5;5)"), zoomOut,
         line("plotPC(x*y;x;y;#-2:0.5:2;#-3:0.5:3)"), zoomIn, line("plot(x^2;x;0;3)"),
         line("ylimit(0;4)"), zoomIn, line("plotlogy(x;x;1;100)")},
        {line("plot(sin(x);x;-5;5)"), line("plot(cos(x);x;-5;5)"), zoomIn, zoomIn,
         line("plot(sin(x);x;-5;5)"), standard, line("plotPC(x*y;x;y)"), zoomOut,
         line("xlimit(-1;1)"), line("plot(sin(x);x;-5;5)")},
        {line("plotPC(x*y;x;y)"), line("plotPC(x+y;x;y;#0:1:5;#0:1:5)"), zoomIn,
         line("hist(sin(x);x;-5;5)"), zoomIn, line("plotPC(x-y;x;y;#-1:0.5:1;#-1:0.5:1)"),
         zoomOut, line("plot(sin(x);x;-5;5)"), line("plot(sin(x);x;-5;5)"), standard},
    };
    for (size_t c = 0; c < chains.size(); ++c) {
        SCOPED_TRACE(c);
        driver.evaluateLine(QStringLiteral("cld()"));
        plotted(QStringLiteral("plot(x;x;0;1)"), size);
        DiagramModel& m = diagram();
        m.limitsOf = shownLimits;
        while (!m.undoViews().empty())
            m.undoView();
        for (const Step& step : chains[c]) {
            step(m);
            drawModel(m, size);
        }
        for (int k = 0; k < 40 && !m.undoViews().empty(); ++k) {
            const DiagramModel::Limits before = shownLimits(m);
            m.undoView();
            drawModel(m, size);
            // The last views may all show the same: then they go at once.
            EXPECT_TRUE(shownLimits(m) != before || m.undoViews().empty()) << "undo " << k;
        }
        for (int k = 0; k < 40 && !m.redoViews().empty(); ++k) {
            const DiagramModel::Limits before = shownLimits(m);
            m.redoView();
            EXPECT_TRUE(shownLimits(m) != before || m.redoViews().empty()) << "redo " << k;
        }
    }
}

} // namespace
