#include "diagram/render/axes.h"
#include "diagram/render/dashes.h"
#include "diagram/render/renderer.h"

#include "services/numberformat.h"
#include "services/texts.h"
#include "services/ui/rtfplain.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

void addCurve(DiagramModel& model, const std::vector<double>& x, const std::vector<double>& y,
              int type = CurveType::Curve, const QString& style = "-")
{
    CurveRequest c;
    c.x = x;
    c.y = y;
    c.lastIndex = int(x.size()) - 1;
    c.plotType = type;
    c.lineStyle = style;
    c.lineColor = 255;
    model.addNewPlot(c, "-");
}

// One drawing onto an image: the tick labels with the boxes they were written in, and the
// box of the curves' red pixels in the plot area.
struct Drawing {
    QImage image;
    struct Label {
        bool xAxis;
        QString text;
        QRectF box;
    };
    std::vector<Label> labels;
    QRectF plot; // the plot area
    QRect red;   // the red pixels

    Drawing(DiagramModel& model, QSize size) : image(size, QImage::Format_RGB32)
    {
        QFont font(ComBas::substituteFamily(QStringLiteral("Arial")));
        font.setPixelSize(modPlot::fontPixels(9, image));
        const QFontMetricsF metrics(font, &image);
        const double W = size.width(), H = size.height();
        DiagramRenderer renderer;
        renderer.onAxisLabel = [&](bool xAxis, const QString& text, double pos) {
            const double w = metrics.horizontalAdvance(text), h = metrics.height();
            const PixelRect& a = model.plotArea;
            labels.push_back({xAxis, text,
                              xAxis ? QRectF(pos - w / 2, H - a.bottom + 5, w, h)
                                    : QRectF(a.left - 5 - w, pos - h / 2, w, h)});
        };
        {
            QPainter painter(&image);
            renderer.drawGraph(model, painter, size);
        }
        const PixelRect& a = model.plotArea;
        plot = QRectF(QPointF(a.left, a.top), QPointF(W - a.right, H - a.bottom));
        for (int py = a.top; py <= H - a.bottom; ++py)
            for (int px = a.left; px <= W - a.right; ++px)
                if (image.pixel(px, py) == qRgb(255, 0, 0))
                    red |= QRect(px, py, 1, 1);
    }

    // Labels of one axis that run into each other.
    int overlaps(bool xAxis) const
    {
        int n = 0;
        for (size_t i = 0; i < labels.size(); ++i)
            for (size_t j = i + 1; j < labels.size(); ++j)
                if (labels[i].xAxis == xAxis && labels[j].xAxis == xAxis &&
                    labels[i].box.intersects(labels[j].box))
                    ++n;
        return n;
    }
};

std::vector<double> sampled(double from, double to, int steps, double (*f)(double))
{
    std::vector<double> v(size_t(steps) + 1);
    for (int k = 0; k <= steps; ++k)
        v[size_t(k)] = f ? f(from + (to - from) * k / steps) : from + (to - from) * k / steps;
    return v;
}

// Equal scales widen the axis with room to spare on both sides of the data, so the curve
// stays in the middle of the plot area and both axes show the length they give.
TEST(EqualScales, KeepTheDataInTheMiddle)
{
    ComBas::numberDisplay() = {};
    const struct {
        const char* name;
        double xFrom, xTo;
        double (*f)(double);
        const char* xRange;
        QSize size;
    } cases[] = {
        {"sin -10..10", -10, 10, [](double x) { return std::sin(x); }, "m~", {600, 300}},
        {"sin -10..10 on a small window", -10, 10, [](double x) { return std::sin(x); }, "m~",
         {390, 260}},
        {"xlimit(0;3)", -10, 10, [](double x) { return std::sin(x); }, "0:3", {600, 300}},
        {"steep, x widened", -1, 1, [](double x) { return 10 * x; }, "m~", {300, 500}},
        {"offset", 100, 101, [](double x) { return 1000 + std::cos(x); }, "m~", {600, 300}},
    };
    for (const auto& c : cases) {
        DiagramModel model(0);
        addCurve(model, sampled(c.xFrom, c.xTo, 400, nullptr), sampled(c.xFrom, c.xTo, 400, c.f));
        model.xRangeText = c.xRange;
        model.showCurveLegend = false;
        ASSERT_TRUE(model.squareView); // as a fresh installation draws
        const Drawing d(model, c.size);
        ASSERT_FALSE(d.red.isEmpty()) << c.name;
        EXPECT_NEAR(model.xPixelsPerUnit, -model.yPixelsPerUnit, 1e-9) << c.name;
        EXPECT_NEAR(d.red.center().y(), d.plot.center().y(), 0.1 * d.plot.height()) << c.name;
        EXPECT_NEAR(d.red.center().x(), d.plot.center().x(), 0.1 * d.plot.width()) << c.name;
        // What the axes show is what the status bar reads.
        EXPECT_NEAR(model.pixelToX(d.plot.left()), model.shownXMin, 1e-9 * d.plot.width())
            << c.name;
        EXPECT_NEAR(model.pixelToX(d.plot.right()), model.shownXMax, 1e-9 * d.plot.width())
            << c.name;
        EXPECT_NEAR(model.pixelToY(d.plot.bottom(), c.size.height()), model.shownYMin,
                    1e-9 * d.plot.height())
            << c.name;
        EXPECT_EQ(d.overlaps(true), 0) << c.name;
        EXPECT_EQ(d.overlaps(false), 0) << c.name;
    }
}

// A logarithmic axis has no length to equalise: with the square view ticked (a fresh
// installation) y = x still fills the plot area, with labels that do not run into each other.
TEST(EqualScales, LeaveLogarithmicAxesAlone)
{
    ComBas::numberDisplay() = {};
    for (int type : {CurveType::LogX, CurveType::LogY, CurveType::LogXY}) {
        DiagramModel model(0);
        const std::vector<double> v = sampled(1, 100, 100, nullptr);
        addCurve(model, v, v, type);
        model.showCurveLegend = false;
        const Drawing d(model, {390, 260});
        ASSERT_FALSE(d.red.isEmpty()) << type;
        EXPECT_GE(d.red.width(), 0.8 * d.plot.width()) << type;
        EXPECT_GE(d.red.height(), 0.8 * d.plot.height()) << type;
        EXPECT_EQ(d.overlaps(true), 0) << type;
        EXPECT_EQ(d.overlaps(false), 0) << type;
        QStringList texts;
        for (const Drawing::Label& l : d.labels)
            texts << l.text;
        for (const char* label : {"10", "100"})
            EXPECT_TRUE(texts.contains(label)) << type << ": " << texts.join(' ').toStdString();
    }
}

// The default place of the curve legend is the plot area's top left corner: the top y label
// ("1E+6" on this axis) stays uncovered.
TEST(CurveLegendPlace, TheDefaultPlaceCoversNoTickLabel)
{
    ComBas::numberDisplay() = {};
    for (const QSize size : {QSize(390, 260), QSize(800, 600)}) {
        DiagramModel model(0);
        addCurve(model, sampled(0, 6, 60, nullptr),
                 sampled(0, 6, 60, [](double x) { return std::pow(10.0, x); }), CurveType::LogY);
        model.curveLegendAtDefault = true;
        const Drawing d(model, size);
        const PixelRect& b = model.legendBox;
        const QRectF legend(QPointF(b.left, b.top),
                            QPointF(size.width() - b.right, size.height() - b.bottom));
        ASSERT_FALSE(d.labels.empty());
        for (const Drawing::Label& l : d.labels)
            EXPECT_FALSE(legend.intersects(l.box)) << l.text.toStdString();
        EXPECT_TRUE(d.plot.contains(legend));
    }
}

TEST(DiagramLimits, AutomaticAndGivenRanges)
{
    struct Case {
        std::vector<double> y;
        const char* yRange;
        bool logY;
        double yMin, yMax;
    };
    const Case cases[] = {
        {{}, "m~", false, -0.5, 0.5},
        {{3, 3, 3}, "m~", false, 2.5, 3.5},
        {{0, 10}, "m~", false, -0.525, 10.5},
        {{0, 10}, "0:10", false, 0, 10},
        {{0, 1000}, "m~", true, 0.001, 1000},
        {{-5, -1}, "m~", true, 0.0001, 100},
        // Values that underflowed to 0 beside tiny ones above 0: the axis reaches down to these.
        {{0, 1e-300, 1e300}, "m~", true, 1e-300, 1e300},
        {{0, 1e-300, 1e300}, "1e290:1e300", true, 1e290, 1e300},
        {{0, 1e-300, 1e300}, "0:1e300", true, 1e294, 1e300},
    };
    for (const Case& c : cases) {
        DiagramModel model(0);
        std::vector<double> x(c.y.size());
        for (size_t k = 0; k < x.size(); ++k)
            x[k] = double(k);
        if (!c.y.empty())
            addCurve(model, x, c.y, c.logY ? CurveType::LogY : CurveType::Curve);
        model.yRangeText = c.yRange;
        DiagramLimits l = diagramdraw::drawingLimits(model);
        diagramdraw::logBounds(model, l);
        EXPECT_NEAR(l.yMin, c.yMin, std::abs(c.yMin) * 1e-12 + 1e-12) << c.yRange;
        EXPECT_NEAR(l.yMax, c.yMax, std::abs(c.yMax) * 1e-12 + 1e-12) << c.yRange;
    }
}

// A logarithmic y axis from 0 shows the labels of a millionth of its top as one that starts
// there: the left margin gives them the same room instead of cutting them off.
TEST(DiagramLimits, LogAxisFromZeroGetsTheMarginOfTheRangeItShows)
{
    QImage image(400, 300, QImage::Format_RGB32);
    const auto leftMargin = [&image](double yFirst) {
        DiagramModel model(0);
        addCurve(model, {0, 1}, {yFirst, 1}, CurveType::LogY);
        model.logY = true;
        QPainter painter(&image);
        DiagramRenderer().drawGraph(model, painter, image.size());
        return model.plotArea.left;
    };
    EXPECT_EQ(leftMargin(0), leftMargin(1e-6));
    EXPECT_GT(leftMargin(0), leftMargin(0.1));
}

// Equal scales stretch x from -1..1 to about 1e15 when y spans 1e15: the x labels are formatted
// and spaced for the numbers shown, not for -1 and 1, so they no longer run into each other.
TEST(DiagramLimits, SquareViewLabelsTheStretchedXAxis)
{
    QImage image(600, 400, QImage::Format_RGB32);
    const auto xTickFormat = [&image](bool square) {
        DiagramModel model(0);
        addCurve(model, {-1, 1}, {0, 1e15});
        model.squareView = square;
        QPainter painter(&image);
        DiagramRenderer().drawGraph(model, painter, image.size());
        return model.xTickFormat;
    };
    EXPECT_EQ(xTickFormat(false), "0.#########");
    EXPECT_EQ(xTickFormat(true), "0.#########e+##");
}

TEST(DiagramLimits, HiddenCurvesDoNotCount)
{
    DiagramModel model(0);
    addCurve(model, {-5, 15}, {0, 1});
    addCurve(model, {100, 200}, {0, 1});
    model.plots[1].visible = false;
    const DiagramLimits l = diagramdraw::automaticLimits(model);
    EXPECT_EQ(l.xMin, -5);
    EXPECT_EQ(l.xMax, 15);
}

// An empty diagram, or one of a single x, labels its x axis in units about that x, as its status
// text says, not in pixels.
TEST(DiagramLimits, AnXAxisWithoutExtentGetsOneUnit)
{
    const struct {
        std::vector<double> x;
        double xMin, xMax;
    } cases[] = {{{}, -0.5, 0.5}, {{3, 3}, 2.5, 3.5}};
    for (const auto& c : cases) {
        const auto f = [](double v) { return ComBas::formatNumber(v, u"0.###E+###"); };
        const QString status = "Diag.: x=" + f(c.xMin) + ".." + f(c.xMax) + "; y=";
        ComBas::numberDisplay() = {};
        DiagramModel model(0);
        model.squareView = false;
        if (!c.x.empty())
            addCurve(model, c.x, {1, 2});
        const DiagramLimits l = diagramdraw::drawingLimits(model);
        EXPECT_EQ(l.xMin, c.xMin);
        EXPECT_EQ(l.xMax, c.xMax);
        QImage image(400, 300, QImage::Format_RGB32);
        DiagramRenderer renderer;
        std::vector<double> xLabels;
        renderer.onAxisLabel = [&xLabels](bool xAxis, const QString& label, double) {
            if (xAxis)
                xLabels.push_back(label.toDouble());
        };
        QPainter painter(&image);
        renderer.drawGraph(model, painter, image.size());
        EXPECT_TRUE(renderer.statusText().startsWith(status))
            << renderer.statusText().toStdString();
        ASSERT_FALSE(xLabels.empty());
        for (double x : xLabels)
            EXPECT_TRUE(c.xMin <= x && x <= c.xMax) << x;
    }
}

// A curve that none of the range shown holds is named in the status text; one that crosses the
// range, or touches it, is not.
TEST(DiagramLimits, CurvesWhollyOutsideTheRangeAreNamed)
{
    DiagramModel model(0);
    addCurve(model, {0, 10}, {0, 100});   // 1: reaches into y 10..20
    addCurve(model, {0, 10}, {-1, 1});    // 2: below
    addCurve(model, {20, 30}, {12, 15});  // 3: right of x 0..10
    addCurve(model, {-5, 15}, {20, 25});  // 4: touches the top
    addCurve(model, {0, 10}, {50, 60});   // 5: above, but hidden
    model.plots[4].visible = false;
    EXPECT_EQ(diagramdraw::curvesOutside(model, {0, 10, 10, 20}), (QList<int>{2, 3}));
    EXPECT_EQ(diagramdraw::curvesOutside(model, {-100, 100, -100, 100}), QList<int>{});

    model.yRangeText = "10:20";
    model.xRangeText = "0:10";
    model.squareView = false;
    QImage image(600, 300, QImage::Format_RGB32);
    DiagramRenderer renderer;
    QPainter painter(&image);
    renderer.drawGraph(model, painter, image.size());
    EXPECT_TRUE(renderer.statusText().startsWith(ComBas::resText(3373, "2, 3")))
        << renderer.statusText().toStdString();
}

// A set range that shows a curve only in part, most of its points outside, says so too.
TEST(DiagramLimits, CurvesMostlyOutsideTheRangeAreNamed)
{
    DiagramModel model(0);
    addCurve(model, sampled(-10, 10, 100, nullptr), sampled(-10, 10, 100, nullptr)); // 1: mostly
    addCurve(model, {0, 1}, {1.5, 2.5});                                             // 2: half
    addCurve(model, {0, 1}, {1.5, 1.7});                                             // 3: inside
    EXPECT_EQ(diagramdraw::curvesMostlyOutside(model, {-10, 10, 1, 3}), QList<int>{1});
    EXPECT_EQ(diagramdraw::curvesMostlyOutside(model, {-10, 10, -10, 10}), QList<int>{});
    model.yRangeText = "1:3";
    QImage image(600, 300, QImage::Format_RGB32);
    DiagramRenderer renderer;
    QPainter painter(&image);
    renderer.drawGraph(model, painter, image.size());
    EXPECT_TRUE(renderer.statusText().startsWith(ComBas::resText(3604, "1")))
        << renderer.statusText().toStdString();
}

TEST(Axes, TickSteps)
{
    const struct {
        double d, step, minor;
    } cases[] = {{0.3, 0.2, 0.05}, {4, 4, 1}, {4.9, 5, 1}, {5, 10, 2},
                 {12, 10, 2},      {15, 20, 5}, {3, 2, 0.5}, {1.1, 1, 0.2}};
    for (const auto& c : cases) {
        const modPlot::TickStep t = modPlot::tickStep(c.d);
        EXPECT_NEAR(t.step, c.step, 1e-12) << c.d;
        EXPECT_NEAR(t.minor, c.minor, 1e-12) << c.d;
    }
    EXPECT_EQ(modPlot::tickStep(0).step, 1); // no step from nothing, and no endless loop
    EXPECT_EQ(modPlot::tickStep(std::nan("")).step, 1);
}

// On an axis of 1e15 the tick at 0, reached from -2e14 in steps, is off by a few units in the
// last place (0.0625); its label reads 0 all the same.
TEST(Axes, TheZeroTickOfAWideAxisReadsZero)
{
    QImage image(300, 600, QImage::Format_RGB32);
    QPainter painter(&image);
    modPlot::AxesInput in;
    in.yMin = -8.501e13;
    in.yMax = 1.7e15;
    in.xMin = 0;
    in.xMax = 1;
    in.plotArea = {40, 10, 10, 30};
    in.width = 300;
    in.height = 340;
    in.yPixelsPerUnit = -300 / (in.yMax - in.yMin);
    in.yOrigin = in.yMin;
    in.xPixelsPerUnit = 250;
    in.xLabelWidth = 40;
    in.xTickFormat = in.yTickFormat = "0.#########e+##";
    QStringList labels;
    in.onLabel = [&](bool x, const QString& label, double) {
        if (!x)
            labels.append(label);
    };
    modPlot::drawAxes(painter, in);
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_EQ(labels.front(), "0") << labels.join(' ').toStdString();
}

TEST(Axes, LogarithmicLabelsAndMinorTicks)
{
    QImage image(300, 600, QImage::Format_RGB32);
    QPainter painter(&image);
    modPlot::AxesInput in;
    in.yMin = 0.01;
    in.yMax = 1000;
    in.xMin = 0;
    in.xMax = 1;
    in.plotArea = {40, 10, 10, 30};
    in.width = 300;
    in.height = 340; // 60 px per decade over five decades between the insets
    in.yPixelsPerUnit = -60;
    in.yOrigin = -2;
    in.xPixelsPerUnit = 250;
    in.logY = true;
    in.xLabelWidth = 40; // 44 px between labels
    in.xTickFormat = in.yTickFormat = "0.#########";
    QStringList labels;
    std::vector<double> minor;
    in.onLabel = [&](bool x, const QString& label, double) {
        if (!x)
            labels.append(label);
    };
    in.onMinorTick = [&](bool x, double pos) {
        if (!x)
            minor.push_back(pos);
    };
    modPlot::drawAxes(painter, in);
    EXPECT_EQ(labels, (QStringList{"0.01", "0.1", "1", "10", "100", "1000"}));
    // Minor ticks at 2, 4, 6, 8 times a power of ten: the first decade above 0.01.
    const auto rowOf = [&](double v) {
        return (std::log10(v) - in.yOrigin) * in.yPixelsPerUnit + in.height - in.plotArea.bottom;
    };
    for (double v : {0.02, 0.04, 0.06, 0.08, 20.0, 80.0}) {
        const bool found = std::any_of(minor.begin(), minor.end(),
                                       [&](double p) { return std::abs(p - rowOf(v)) < 1e-6; });
        EXPECT_TRUE(found) << v;
    }
}

// The labels of one axis share one notation: where one of them needs an exponent, all but 0 and
// 1 get one, on a logarithmic axis as on a linear one.
TEST(Axes, OneNotationPerAxis)
{
    const struct {
        double yMin, yMax;
        bool log;
        const char* format;
        bool exponents;
    } cases[] = {{0.01, 1000, true, "0.#########", false},
                 {1, 1e7, true, "0.#########", true},
                 {0, 1e5, false, "0.#########e+##", true},
                 {0, 50, false, "0.#########e+##", false}};
    for (const auto& c : cases) {
        QImage image(300, 340, QImage::Format_RGB32);
        QPainter painter(&image);
        modPlot::AxesInput in;
        in.yMin = c.yMin;
        in.yMax = c.yMax;
        in.xMax = 1;
        in.plotArea = {40, 10, 10, 30};
        in.width = 300;
        in.height = 340;
        in.logY = c.log;
        in.yOrigin = c.log ? std::log10(c.yMin) : c.yMin;
        const double span = c.log ? std::log10(c.yMax) - in.yOrigin : c.yMax - c.yMin;
        in.yPixelsPerUnit = -300 / span;
        in.xPixelsPerUnit = 250;
        in.xLabelWidth = 40;
        in.xTickFormat = in.yTickFormat = c.format;
        QStringList labels;
        in.onLabel = [&](bool x, const QString& label, double) {
            if (!x && label != "0" && label != "1") // 10^0 reads 1 in either notation
                labels.append(label);
        };
        modPlot::drawAxes(painter, in);
        ASSERT_GE(labels.size(), 3) << c.yMax;
        for (const QString& label : labels)
            EXPECT_EQ(label.contains('E'), c.exponents) << c.yMax << ": " << labels.join(' ').toStdString();
    }
}

// The significant digits of a number's text: 20000 has one, 0.025 two.
int significantDigits(QString text)
{
    text.remove(u'-');
    const qsizetype e = text.indexOf(u'E', 0, Qt::CaseInsensitive);
    if (e >= 0)
        text.truncate(e);
    text.remove(u'.');
    while (text.startsWith(u'0'))
        text.remove(0, 1);
    while (text.endsWith(u'0'))
        text.chop(1);
    return int(text.size());
}

// plotlogy(2500*1.05^t; t; 0; 50) and the same values on a logarithmic x axis, drawn in windows
// from small to maximised: every tick label reads a value of the axis with at most the two
// digits such an axis needs (no power of ten missed by a rounding residue and written with all
// its digits), the labels keep clear of each other, and a window with room labels more than one
// tick.
TEST(Axes, LogAxisLabelsAreRoundValuesOfTheAxisAtEverySize)
{
    ComBas::numberDisplay() = {};
    const std::vector<double> t = sampled(0, 50, 100, nullptr);
    std::vector<double> growth(t.size());
    for (size_t k = 0; k < t.size(); ++k)
        growth[k] = 2500 * std::pow(1.05, t[k]);
    const double lo = growth.front(), hi = growth.back();
    const QSize sizes[] = {{300, 220},  {420, 300},  {520, 380},  {640, 480},  {760, 560},
                           {900, 700},  {1000, 800}, {1200, 900}, {1600, 1000}, {1920, 1140}};
    for (const bool xAxis : {false, true}) {
        for (const QSize& size : sizes) {
            SCOPED_TRACE(QStringLiteral("%1 axis, %2 x %3")
                             .arg(xAxis ? u"x" : u"y")
                             .arg(size.width())
                             .arg(size.height())
                             .toStdString());
            DiagramModel model(0);
            if (xAxis)
                addCurve(model, growth, t, CurveType::LogX);
            else
                addCurve(model, t, growth, CurveType::LogY);
            ASSERT_EQ(xAxis ? model.logX : model.logY, true);
            const Drawing d(model, size);
            QStringList texts;
            for (const Drawing::Label& label : d.labels) {
                if (label.xAxis != xAxis)
                    continue;
                texts << label.text;
                bool number = false;
                const double v = label.text.toDouble(&number);
                EXPECT_TRUE(number) << label.text.toStdString();
                EXPECT_GE(v, lo * (1 - 1e-12)) << label.text.toStdString();
                EXPECT_LE(v, hi * (1 + 1e-12)) << label.text.toStdString();
                EXPECT_LE(significantDigits(label.text), 2) << label.text.toStdString();
            }
            EXPECT_GE(texts.size(), size.height() >= 380 ? 2 : 1) << texts.join(' ').toStdString();
            EXPECT_EQ(d.overlaps(xAxis), 0) << texts.join(' ').toStdString();
        }
    }
}

// Logarithmic axes from less than a decade to six hundred decades, drawn from small to large: at
// least three labels inside the range of the data where the axis has room, clear of each other
// (round linear steps where the decade marks give fewer).
TEST(Axes, LogAxesCarryThreeLabelsInsideTheRange)
{
    ComBas::numberDisplay() = {};
    const std::pair<double, double> ranges[] = {
        {2, 3}, {20, 30}, {5000, 20000}, {5000, 19000}, {0.5, 0.9}, {1, 100}, {1e-300, 1e300}};
    const QSize sizes[] = {{420, 300}, {640, 480}, {1000, 800}, {1600, 1000}};
    for (const auto& [lo, hi] : ranges) {
        std::vector<double> v(101);
        for (size_t k = 0; k < v.size(); ++k)
            v[k] = lo * std::pow(hi / lo, double(k) / 100);
        v.back() = hi;
        for (const QSize& size : sizes) {
            DiagramModel model(0);
            addCurve(model, v, v, CurveType::LogXY);
            const Drawing d(model, size);
            for (const bool xAxis : {true, false}) {
                QStringList inside;
                for (const Drawing::Label& label : d.labels) {
                    bool number = false;
                    const double value = label.text.toDouble(&number);
                    if (label.xAxis == xAxis && number && value >= lo * (1 - 1e-12) &&
                        value <= hi * (1 + 1e-12))
                        inside << label.text;
                }
                EXPECT_GE(inside.size(), 3)
                    << lo << ".." << hi << (xAxis ? " x " : " y ") << size.width() << "x"
                    << size.height() << ": " << inside.join(' ').toStdString();
                EXPECT_EQ(d.overlaps(xAxis), 0) << lo << ".." << hi;
            }
        }
    }
}

// The logarithmic y axis of a small window (320 x 140 is the drawing of a 320 x 240 window) over
// hundreds of decades: its labels stand one above the other, so where the width of the x labels
// leaves fewer than three, their height decides how many fit.
TEST(Axes, ASmallLogYAxisLabelsAsManyDecadesAsFitOneAboveTheOther)
{
    ComBas::numberDisplay() = {};
    const struct {
        double lo, hi;
        QSize size;
        int least;
    } cases[] = {{1, 1e300, {320, 140}, 4},  {1, 1e300, {320, 110}, 4},
                 {1e-300, 1e300, {320, 140}, 3}, {1, 1e100, {320, 140}, 3},
                 {1, 1e300, {640, 480}, 4}};
    for (const auto& c : cases) {
        std::vector<double> t(101), v(101);
        for (size_t k = 0; k < v.size(); ++k) {
            t[k] = double(k);
            v[k] = c.lo * std::pow(c.hi / c.lo, double(k) / 100);
        }
        v.back() = c.hi;
        DiagramModel model(0);
        addCurve(model, t, v, CurveType::LogY);
        const Drawing d(model, c.size);
        QStringList inside;
        for (const Drawing::Label& label : d.labels) {
            bool number = false;
            const double value = label.text.toDouble(&number);
            if (!label.xAxis && number && value >= c.lo * (1 - 1e-12) &&
                value <= c.hi * (1 + 1e-12))
                inside << label.text;
        }
        EXPECT_GE(inside.size(), c.least) << c.lo << ".." << c.hi << " " << c.size.width() << "x"
                                          << c.size.height() << ": "
                                          << inside.join(' ').toStdString();
        EXPECT_EQ(d.overlaps(false), 0) << c.lo << ".." << c.hi;
    }
}

// The ticks of a logarithmic axis: powers of ten as the decimal numbers they are, 2 and 5 times
// them (or 2 to 9 times) where the decade leaves room, and round steps on an axis too short for
// two such ticks.
TEST(Axes, LogTickValues)
{
    using modPlot::logTickValues;
    const auto within = [](const std::vector<double>& v, double lo, double hi) {
        std::vector<double> out;
        for (double x : v)
            if (x >= lo && x <= hi)
                out.push_back(x);
        return out;
    };
    EXPECT_EQ(within(logTickValues(2500, 28668, 1, 100, 44), 2500, 28668),
              (std::vector<double>{10000}));
    EXPECT_EQ(within(logTickValues(2500, 28668, 1, 300, 44), 2500, 28668),
              (std::vector<double>{5000, 10000, 20000}));
    EXPECT_EQ(within(logTickValues(0.001, 0.01, 1, 1000, 44), 0.001, 0.01),
              (std::vector<double>{0.001, 0.002, 0.003, 0.004, 0.005, 0.006, 0.007, 0.008, 0.009,
                                   0.01}));
    EXPECT_EQ(within(logTickValues(1e-3, 1e3, 2, 40, 44), 1e-3, 1e3),
              (std::vector<double>{0.01, 1, 100}));
    // 2500 to 2800 at 3000 pixels a decade: no decade tick inside, steps of 100 instead (50
    // would stand 42 pixels apart at the top).
    EXPECT_EQ(within(logTickValues(2500, 2800, 1, 3000, 44), 2500, 2800),
              (std::vector<double>{2500, 2600, 2700, 2800}));
    EXPECT_TRUE(logTickValues(0, 10, 1, 100, 44).empty()); // no logarithm of 0
}

// A tick's value is the double nearest to its decimal number, at every power of ten of the
// number range and past it: 1E-50, not 1/10^50 rounded twice.
TEST(Axes, DecimalValuesAreTheNearestDoubles)
{
    struct Case {
        double m;
        int k;
        const char* decimal;
    } cases[] = {
        {1, -50, "1e-50"},           {1, -323, "1e-323"},
        {5, -324, "5e-324"},         {1, -22, "1e-22"},
        {1, -23, "1e-23"},           {7, 23, "7e23"},
        {1.7, 308, "1.7e308"},       {15000000000000, -56, "15000000000000e-56"},
        {100000, -30, "1e-25"},      {0.2, -51, "2e-52"},
        {123456789, -40, "123456789e-40"}, {-3, -45, "-3e-45"},
        {9007199254740993.0, -30, "9007199254740992e-30"},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromLatin1(c.decimal);
        bool ok = false;
        const double want = text.toDouble(&ok);
        ASSERT_TRUE(ok) << c.decimal;
        EXPECT_EQ(modPlot::decimalValue(c.m, c.k), want) << c.decimal;
    }
    for (int k = -323; k <= 308; ++k)
        for (const int m : {1, 2, 5, 9}) {
            const double want = QStringLiteral("%1e%2").arg(m).arg(k).toDouble();
            ASSERT_EQ(modPlot::decimalValue(m, k), want) << m << "e" << k;
        }
    // Past the number range.
    EXPECT_EQ(modPlot::decimalValue(1, -330), 0.0);
    EXPECT_EQ(modPlot::decimalValue(1, 309), std::numeric_limits<double>::infinity());
    EXPECT_EQ(modPlot::decimalValue(-1, 309), -std::numeric_limits<double>::infinity());
}

TEST(Axes, NumbersAndRectangles)
{
    ComBas::numberDisplay() = {};
    modPlot::formatAxisNumber(10, true, QString());
    EXPECT_EQ(modPlot::formatAxisNumber(2.7755575615628914E-17, false, "0.#########"), "0");
    EXPECT_NE(modPlot::formatAxisNumber(2.7755575615628914E-17, false, "0.#########e+##",
                                        nullptr, false, false),
              "0");
    EXPECT_EQ(modPlot::formatAxisNumber(0.5, false, "0.#########"), "0.5");
    EXPECT_EQ(modPlot::formatAxisNumber(1000, false, "0.#########"), "1000");
    EXPECT_EQ(modPlot::scaleRect({10, 20, 30, 41}, 0.5), (PixelRect{5, 10, 15, 20}));
}

// Records the dashes of a segment run.
class Dashes : public modPlot::DashSink {
public:
    void dash(QPointF from, QPointF to) override
    {
        if (to != from)
            pieces.emplace_back(from.x(), to.x());
    }
    std::vector<std::pair<double, double>> pieces;
};

TEST(DashedLines, PatternsAndPhase)
{
    const modPlot::DashPattern dash = modPlot::parseDashPattern("---...", 1);
    EXPECT_EQ(dash.dashes, (std::vector<float>{4}));
    EXPECT_EQ(dash.gaps, (std::vector<float>{3}));
    const modPlot::DashPattern dashDot = modPlot::parseDashPattern("---..-..", 1);
    EXPECT_EQ(dashDot.dashes, (std::vector<float>{4, 1}));
    EXPECT_EQ(dashDot.gaps, (std::vector<float>{2, 2}));

    const modPlot::DashPattern dot = modPlot::parseDashPattern("-..", 1);
    const std::vector<std::pair<double, double>> expected{{0, 2}, {4, 6}, {8, 10}};
    for (const std::vector<double>& corners :
         {std::vector<double>{0, 0, 10}, std::vector<double>{0, 0, 3, 10}}) {
        Dashes sink;
        modPlot::DashState state = modPlot::startOf(dot);
        for (size_t k = 1; k < corners.size(); ++k)
            modPlot::drawDashedSegment(dot, {corners[k - 1], 0}, {corners[k], 0}, state, sink);
        std::vector<std::pair<double, double>> merged;
        for (const auto& p : sink.pieces) {
            if (!merged.empty() && std::abs(merged.back().second - p.first) < 1e-9)
                merged.back().second = p.second;
            else
                merged.push_back(p);
        }
        ASSERT_EQ(merged.size(), expected.size());
        for (size_t k = 0; k < expected.size(); ++k) {
            EXPECT_NEAR(merged[k].first, expected[k].first, 1e-6);
            EXPECT_NEAR(merged[k].second, expected[k].second, 1e-6);
        }
    }
    // Only gaps: the segment ends, nothing visible.
    Dashes none;
    const modPlot::DashPattern gaps = modPlot::parseDashPattern("...", 1);
    modPlot::DashState state = modPlot::startOf(gaps);
    modPlot::drawDashedSegment(gaps, {0, 0}, {100, 0}, state, none);
    EXPECT_TRUE(none.pieces.empty());

    EXPECT_EQ(modPlot::fillAlpha(0.5), 128);
    EXPECT_EQ(modPlot::fillAlpha(1), 255);
    EXPECT_NEAR(diagramdraw::curvePenWidth(3, 4), 9.3, 1e-12);
    EXPECT_EQ(diagramdraw::curvePenWidth(1, 1), 1);
}

TEST(PlotArea, PaddingAndFormats)
{
    ComBas::numberDisplay() = {};
    DiagramModel model(0);
    const TextMeasure measure = [](const QString& t) { return QSizeF(7.0 * t.size(), 12); };
    const double wX = diagramdraw::computePlotArea(model, 10, 0, 10, 0, measure);
    // y samples "0__.0" and "10__.0": wY = 42; x samples "0______" and "10______".
    EXPECT_EQ(model.plotArea, (PixelRect{40, 12, 21, 22}));
    EXPECT_EQ(wX, 56);
    EXPECT_EQ(model.yTickFormat, "0.#########");
    EXPECT_EQ(model.readoutFormats[0], "0.###E+###");

    model.diagTitle = "T";
    model.xLabel = "x";
    model.yLabel = "y";
    model.userMargins = {1, 2, 3, 4};
    diagramdraw::computePlotArea(model, 123456, 0, 0.001, 0, measure);
    EXPECT_EQ(model.plotArea.top, 2 + 24);
    EXPECT_EQ(model.plotArea.bottom, 4 + 22 + 18);
    EXPECT_TRUE(model.yTickFormat.contains('e'));
    EXPECT_EQ(model.readoutFormats[0], "0.#####E+###");
}

TEST(Renderer, DrawsCurvesIntoAnImage)
{
    ComBas::numberDisplay() = {};
    DiagramModel empty(0);
    empty.squareView = false;
    DiagramRenderer renderer;
    QImage image(400, 300, QImage::Format_RGB32);
    {
        QPainter painter(&image);
        renderer.drawGraph(empty, painter, image.size());
    }
    EXPECT_EQ(renderer.statusText(), "Diag.: x=-5E-1..5E-1; y=-5E-1..5E-1"); // "0.###E+###"

    DiagramModel model(0);
    std::vector<double> x(101), y(101);
    for (int k = 0; k <= 100; ++k) {
        x[size_t(k)] = k / 100.0;
        y[size_t(k)] = std::sin(k / 100.0);
    }
    addCurve(model, x, y);
    model.squareView = false;
    {
        QPainter painter(&image);
        renderer.drawGraph(model, painter, image.size());
    }
    EXPECT_EQ(renderer.stats().polylines, 1);
    EXPECT_EQ(renderer.stats().polylinePoints, 101);
    // The curve ends in the plot area's top right corner region, in red.
    const PixelRect& a = model.plotArea;
    int red = 0;
    for (int px = a.left; px < 400 - a.right; ++px)
        for (int py = a.top; py < 300 - a.bottom; ++py)
            if (image.pixel(px, py) == qRgb(255, 0, 0))
                ++red;
    EXPECT_GT(red, 100);
    EXPECT_EQ(image.pixel(2, 2), qRgb(255, 255, 255));
}

// The outer bars of a histogram on the automatic range stand half a step inside the frame; on a
// range set to the data's extent they stand on the frame's columns and are drawn over it in their
// colour. The tallest one shows either way.
TEST(Renderer, HistogramBarsAreNotHiddenByTheFrame)
{
    ComBas::numberDisplay() = {};
    for (const QString range : {"m~", "0:4"}) {
        SCOPED_TRACE(range.toStdString());
        DiagramModel model(0);
        model.squareView = false;
        addCurve(model, {0, 1, 2, 3, 4}, {5, 1, 4, 9, 16}, CurveType::Histogram);
        model.xRangeText = range;
        const Drawing d(model, QSize(400, 300));
        const int left = int(d.plot.left()), right = int(std::nearbyint(d.plot.right()));
        const auto redRows = [&d](int column) {
            int n = 0;
            for (int py = int(d.plot.top()); py <= int(d.plot.bottom()); ++py)
                n += d.image.pixel(column, py) == qRgb(255, 0, 0);
            return n;
        };
        // The y axis shows -0.84 to 16.8, the bars' foot 0 included: the bar of 16 fills 91 % of
        // the height, that of 5 28 %.
        EXPECT_GT(redRows(d.red.right()), 0.9 * d.plot.height()) << "the bar of 16";
        EXPECT_GT(redRows(d.red.left()), 0.25 * d.plot.height()) << "the bar of 5";
        if (range == "m~") {
            // Half a step of 1 on an axis from -0.5 to 4.5: a tenth of the width inside.
            EXPECT_NEAR(d.red.left() - left, 0.1 * d.plot.width(), 2);
            EXPECT_NEAR(right - d.red.right(), 0.1 * d.plot.width(), 2);
        } else {
            EXPECT_EQ(d.red.left(), left);
            EXPECT_EQ(d.red.right(), right);
        }
    }
}

// A point without a value (0/0) ends the line: the curve has a gap there, on the screen and in
// print alike. A point a logarithmic axis cannot show is left out and its neighbours joined.
TEST(Renderer, APointWithoutAValueLeavesAGap)
{
    ComBas::numberDisplay() = {};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const bool log : {false, true}) {
        SCOPED_TRACE(log ? "log y" : "linear");
        DiagramModel model(0);
        model.squareView = false;
        addCurve(model, {-2, -1, 0, 1, 2}, {1, 2, log ? 0 : nan, 2, 1},
                 log ? CurveType::LogY : CurveType::Curve);
        model.yRangeText = "0.5:2.5";
        QImage image(400, 300, QImage::Format_RGB32);
        DiagramRenderer renderer;
        {
            QPainter painter(&image);
            renderer.drawGraph(model, painter, image.size());
        }
        // A 0 on a logarithmic axis is no value there either: a gap, not a line across.
        EXPECT_EQ(renderer.stats().polylines, 2);
        EXPECT_EQ(renderer.stats().polylinePoints, 4);
        // Nothing red in the column of x = 0 where the gap is.
        const PixelRect& a = model.plotArea;
        const int column = int(std::nearbyint((0 - model.xOrigin) * model.xPixelsPerUnit + a.left));
        int red = 0;
        for (int py = a.top; py < 300 - a.bottom; ++py)
            red += image.pixel(column, py) == qRgb(255, 0, 0);
        EXPECT_EQ(red, 0);
    }
}

// Every tick label drawn whole: inside the picture and clear of the other labels, at every
// picture size from 97 pixels wide, on small and large numbers, linear and logarithmic axes,
// also where the labels are wider than the samples the margins are measured on.
TEST(Axes, EveryLabelIsDrawnWholeAtEverySize)
{
    ComBas::numberDisplay() = {};
    struct Case {
        const char* name;
        std::vector<double> x, y;
        int type;
        const char* yRange;
        const char* xRange;
    };
    const std::vector<Case> cases = {
        {"0.5 to 3.5", {0, 1, 2, 3}, {0.5, 1.5, 2.5, 3.5}, CurveType::Curve, "m~", "m~"},
        {"log from a millionth", {1, 10, 100}, {1, 10, 100}, CurveType::LogXY, "-0.6:0.6", "1:100"},
        {"millions", {-3e6, 0, 4e6}, {-2e7, 5e6, 3e7}, CurveType::Curve, "m~", "m~"},
        {"small steps of a large number", {1000, 1000.5}, {123456.001, 123456.009}, CurveType::Curve,
         "m~", "m~"},
        {"tiny", {-3e-9, 4e-9}, {1e-12, 2.5e-12}, CurveType::Curve, "m~", "m~"},
        {"1 to 1E+300", {1, 1e300}, {1, 1e300}, CurveType::LogXY, "m~", "m~"},
    };
    const QSize sizes[] = {{97, 274}, {120, 90}, {160, 400}, {240, 180}, {320, 240},
                           {500, 300}, {640, 480}, {1000, 700}, {1920, 1080}};
    for (const Case& c : cases) {
        for (const bool square : {false, true}) {
            for (const QSize& size : sizes) {
                SCOPED_TRACE(QStringLiteral("%1, %2 x %3%4")
                                 .arg(QString::fromLatin1(c.name))
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(square ? u", equal scales" : u"")
                                 .toStdString());
                DiagramModel model(0);
                model.squareView = square;
                addCurve(model, c.x, c.y, c.type);
                model.yRangeText = QString::fromLatin1(c.yRange);
                model.xRangeText = QString::fromLatin1(c.xRange);
                QImage image(size, QImage::Format_RGB32);
                std::vector<QRectF> boxes;
                QStringList texts;
                DiagramRenderer renderer;
                renderer.onAxisBox = [&](bool, const QString& text, const QRectF& box) {
                    boxes.push_back(box);
                    texts << text;
                };
                {
                    QPainter painter(&image);
                    renderer.drawGraph(model, painter, size);
                }
                const QRectF picture(0, 0, size.width(), size.height());
                for (size_t i = 0; i < boxes.size(); ++i) {
                    EXPECT_TRUE(picture.contains(boxes[i])) << texts[qsizetype(i)].toStdString();
                    for (size_t j = i + 1; j < boxes.size(); ++j)
                        EXPECT_FALSE(boxes[i].intersects(boxes[j]))
                            << texts[qsizetype(i)].toStdString() << " and "
                            << texts[qsizetype(j)].toStdString();
                }
                // Every label the axes planned has its room.
                EXPECT_EQ(renderer.stats().labelsLeftOut, 0) << texts.join(' ').toStdString();
                if (size.width() >= 240 && size.height() >= 180) {
                    EXPECT_GE(boxes.size(), 4u) << texts.join(' ').toStdString();
                }
            }
        }
    }
}

} // namespace
