#include "diagram/render/renderer.h"

#include "diagram/model/modplot.h"
#include "diagram/render/axes.h"
#include "diagram/render/colorlegend.h"
#include "diagram/render/colormapdraw.h"
#include "diagram/render/dashes.h"
#include "diagram/render/legend.h"

#include "engine/evalstate.h"
#include "engine/modparser.h"
#include "math/seriesfunctions.h"
#include "services/numberformat.h"
#include "services/texts.h"
#include "services/ui/rtfplain.h"
#include "services/ui/twips.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace diagramdraw {

namespace {

constexpr double kClamp = 30000;
constexpr int kOneCurveOutside = 3372, kCurvesOutside = 3373;
constexpr int kOneCurveCut = 3604, kCurvesCut = 3605;
constexpr int kPointsWithoutValue = 3626, kNoPointWithValue = 3627, kOnePointWithoutValue = 3741;
constexpr int kOneCurvePartly = 3850, kCurvesPartly = 3851;
constexpr int kPointsOffLogAxis = 3912, kOnePointOffLogAxis = 3913, kNoPointOnLogAxis = 3914;
constexpr int kRangeTooNarrow = 3915;
const QString kSampleFormat = QStringLiteral("0.#########e+##");

// The evaluation state range texts are read with while drawing (numbers and constants).
EvalState& rangeState()
{
    static EvalState state;
    static const bool ready = (modParser::initParser(state, 8), true);
    Q_UNUSED(ready);
    return state;
}

bool readRange(const QString& text, double& from, double& to)
{
    double step = 0;
    return modPlot::parseRange(rangeState(), text, from, to, step, modPlot::RangeErrors::Silent);
}

double rounded(double v)
{
    return std::nearbyint(v);
}

// The format with more exponent letters, else the longer, else the first.
QString widerFormat(const QString& f0, const QString& f1)
{
    const auto exponents = [](const QString& f) {
        return f.count(QLatin1Char('e'), Qt::CaseInsensitive);
    };
    if (exponents(f0) != exponents(f1))
        return exponents(f0) > exponents(f1) ? f0 : f1;
    return f1.size() > f0.size() ? f1 : f0;
}

double sampleOf(double v, double o)
{
    return rounded(v / std::pow(10.0, o) * 10) * std::pow(10.0, o) / 10;
}

QString readoutFormat(double lo, double hi)
{
    const double d1 = modMathSpecialFuncs::ord(hi - lo);
    const double d2 = modMathSpecialFuncs::ord(lo);
    const int n = d1 < d2 ? int(std::abs(d1)) + 2 : 3;
    return QStringLiteral("0.") + QString(n, QLatin1Char('#')) + QStringLiteral("E+###");
}

// Grid coordinate j of a colour map: start + j * step, not past the end.
double gridCoordinate(qint32 j, double start, double step, double end)
{
    double v = start + j * step;
    if ((step > 0 && v > end) || (step < 0 && v < end))
        v = end;
    return v;
}

// The x and y extent of the grid a colour map draws: its first and its last grid coordinate,
// which a data set's range, running a step beyond its last row, does not reach.
DiagramLimits gridExtent(const PlotData& p)
{
    const double x0 = p.xRange[0], y0 = p.yRange[0];
    const double x1 = p.gridLastX > 0 ? gridCoordinate(p.gridLastX, x0, p.xStep, p.xRange[1])
                                      : p.xRange[1];
    const double y1 = p.gridLastY > 0 ? gridCoordinate(p.gridLastY, y0, p.yStep, p.yRange[1])
                                      : p.yRange[1];
    return {std::min(x0, x1), std::max(x0, x1), std::min(y0, y1), std::max(y0, y1)};
}

} // namespace

bool colorLegendExplains(const DiagramModel& model)
{
    bool curves = false;
    for (int k = 0; k < model.plotCount && k < int(model.plots.size()); ++k) {
        const PlotData& p = model.plots[size_t(k)];
        if (p.isFree())
            continue;
        if (p.curveType == CurveType::ColorMap)
            return true;
        curves = true;
    }
    return !curves;
}

DiagramLimits automaticLimits(const DiagramModel& model)
{
    DiagramLimits l;
    bool anyX = false, anyY = false;
    const auto takeX = [&](double x0, double x1) {
        l.xMin = anyX ? std::min(l.xMin, x0) : x0;
        l.xMax = anyX ? std::max(l.xMax, x1) : x1;
        anyX = true;
    };
    const auto takeY = [&](double y0, double y1) {
        l.yMin = anyY ? std::min(l.yMin, y0) : y0;
        l.yMax = anyY ? std::max(l.yMax, y1) : y1;
        anyY = true;
    };
    for (int k = 0; k < model.plotCount && k < int(model.plots.size()); ++k) {
        const PlotData& p = model.plots[size_t(k)];
        if (!p.visible)
            continue;
        if (p.curveType == CurveType::ColorMap) {
            const DiagramLimits g = gridExtent(p);
            takeX(g.xMin, g.xMax);
            takeY(g.yMin, g.yMax);
            continue;
        }
        const qsizetype last = std::min<qsizetype>(
            {qsizetype(p.pointUBound), qsizetype(p.xValues.size()) - 1,
             qsizetype(p.yValues.size()) - 1});
        bool drawn = false, placed = false;
        // The curve's x extent, gaps included, and its least step from one point to the next.
        double xLow = 0, xHigh = 0, xBefore = 0, step = 0;
        for (qsizetype i = 0; i <= last; ++i) {
            const double x = p.xValues[size_t(i)], y = p.yValues[size_t(i)];
            if (!std::isfinite(x))
                continue;
            // A point without a value is a gap on the axis, not past its end: the x axis
            // holds it (the typed range of a plot whose ends overflow).
            takeX(x, x);
            xLow = placed ? std::min(xLow, x) : x;
            xHigh = placed ? std::max(xHigh, x) : x;
            placed = true;
            if (!std::isfinite(y))
                continue;
            takeY(y, y);
            if (const double gap = std::abs(x - xBefore); drawn && gap > 0)
                step = step > 0 ? std::min(step, gap) : gap;
            xBefore = x;
            drawn = true;
        }
        if (drawn && p.curveType == CurveType::Histogram) {
            // Bars are measured from their foot; a range without it would cut them unequally.
            const double foot = model.logY ? 1.0 : 0.0;
            l.yMin = std::min(l.yMin, foot);
            l.yMax = std::max(l.yMax, foot);
            // The outer bars stand half a step inside the frame, not on it.
            if (!model.logX && step > 0) {
                l.xMin = std::min(l.xMin, xLow - step / 2);
                l.xMax = std::max(l.xMax, xHigh + step / 2);
            }
        }
    }
    return l;
}

DiagramLimits drawingLimits(const DiagramModel& model)
{
    DiagramLimits l = automaticLimits(model);
    double from = 0, to = 0;
    if (readRange(model.yRangeText, from, to)) {
        l.yMin = from;
        l.yMax = to;
    } else if (!model.logY) {
        if (l.yMax == l.yMin) {
            l.yMax += 0.5;
            l.yMin -= 0.5;
        } else {
            l.yMax += (l.yMax - l.yMin) * 0.05;
            l.yMin -= (l.yMax - l.yMin) * 0.05;
        }
    }
    if (readRange(model.xRangeText, from, to)) {
        l.xMin = from;
        l.xMax = to;
    } else if (!model.logX && l.xMax == l.xMin) {
        // An axis without extent (no curve, or a single x) gets one unit about its value, like
        // y, instead of counting pixels.
        l.xMax += 0.5;
        l.xMin -= 0.5;
    }
    return l;
}

QList<int> curvesOutside(const DiagramModel& model, const DiagramLimits& shown)
{
    const auto within = [](double v, double a, double b) {
        return std::min(a, b) <= v && v <= std::max(a, b);
    };
    const auto overlaps = [&within](double lo, double hi, double a, double b) {
        return within(lo, a, b) || within(hi, a, b) || within(a, lo, hi);
    };
    QList<int> outside;
    for (int k = 0; k < model.plotCount && k < int(model.plots.size()); ++k) {
        const PlotData& p = model.plots[size_t(k)];
        if (!p.visible || p.isFree())
            continue;
        DiagramLimits box;
        bool any = false;
        const auto take = [&](double x0, double x1, double y0, double y1) {
            box = any ? DiagramLimits{std::min(box.xMin, x0), std::max(box.xMax, x1),
                                      std::min(box.yMin, y0), std::max(box.yMax, y1)}
                      : DiagramLimits{x0, x1, y0, y1};
            any = true;
        };
        if (p.curveType == CurveType::ColorMap) {
            const DiagramLimits g = gridExtent(p);
            take(g.xMin, g.xMax, g.yMin, g.yMax);
        } else {
            const qsizetype last = std::min<qsizetype>(
                {qsizetype(p.pointUBound), qsizetype(p.xValues.size()) - 1,
                 qsizetype(p.yValues.size()) - 1});
            for (qsizetype i = 0; i <= last; ++i) {
                const double x = p.xValues[size_t(i)], y = p.yValues[size_t(i)];
                // A point a logarithmic axis cannot show is not drawn at all.
                if (std::isfinite(x) && std::isfinite(y) && !(model.logX && x <= 0) &&
                    !(model.logY && y <= 0))
                    take(x, x, y, y);
            }
        }
        if (any && !(overlaps(box.xMin, box.xMax, shown.xMin, shown.xMax) &&
                     overlaps(box.yMin, box.yMax, shown.yMin, shown.yMax)))
            outside.append(k + 1);
    }
    return outside;
}

QList<int> curvesMostlyOutside(const DiagramModel& model, const DiagramLimits& shown)
{
    const auto within = [](double v, double a, double b) {
        return std::min(a, b) <= v && v <= std::max(a, b);
    };
    QList<int> cut;
    for (int k = 0; k < model.plotCount && k < int(model.plots.size()); ++k) {
        const PlotData& p = model.plots[size_t(k)];
        if (!p.visible || p.isFree() || p.curveType == CurveType::ColorMap)
            continue;
        const qsizetype last =
            std::min<qsizetype>({qsizetype(p.pointUBound), qsizetype(p.xValues.size()) - 1,
                                 qsizetype(p.yValues.size()) - 1});
        qsizetype points = 0, outside = 0;
        for (qsizetype i = 0; i <= last; ++i) {
            const double x = p.xValues[size_t(i)], y = p.yValues[size_t(i)];
            if (!std::isfinite(x) || !std::isfinite(y) || (model.logX && x <= 0) ||
                (model.logY && y <= 0))
                continue;
            ++points;
            if (!within(x, shown.xMin, shown.xMax) || !within(y, shown.yMin, shown.yMax))
                ++outside;
        }
        if (points > 0 && outside < points && 2 * outside > points)
            cut.append(k + 1);
    }
    return cut;
}

QList<int> curvesPartlyOutside(const DiagramModel& model, const DiagramLimits& shown)
{
    QList<int> cut;
    double from = 0, to = 0;
    if (model.yRangeText != model.yRangeSet || !readRange(model.yRangeText, from, to))
        return cut;
    const auto within = [](double v, double a, double b) {
        return std::min(a, b) <= v && v <= std::max(a, b);
    };
    for (int k = 0; k < model.plotCount && k < int(model.plots.size()); ++k) {
        const PlotData& p = model.plots[size_t(k)];
        if (!p.visible || p.isFree() || p.ownYRange || p.curveType == CurveType::ColorMap)
            continue;
        const qsizetype last =
            std::min<qsizetype>({qsizetype(p.pointUBound), qsizetype(p.xValues.size()) - 1,
                                 qsizetype(p.yValues.size()) - 1});
        for (qsizetype i = 0; i <= last; ++i) {
            const double x = p.xValues[size_t(i)], y = p.yValues[size_t(i)];
            if (!std::isfinite(x) || !std::isfinite(y) || (model.logX && x <= 0) ||
                (model.logY && y <= 0) || !within(x, shown.xMin, shown.xMax))
                continue;
            if (!within(y, shown.yMin, shown.yMax)) {
                cut.append(k + 1);
                break;
            }
        }
    }
    return cut;
}

namespace {

// The points of a curve (the cells of a map) without a value, those with a value that a
// logarithmic axis has no place for (0 or below), and all of them.
struct PointCounts {
    qint64 missing = 0, offLogAxis = 0, total = 0;
};

PointCounts countPoints(const DiagramModel& m, const PlotData& p)
{
    PointCounts c;
    if (p.curveType == CurveType::ColorMap) {
        c.total = std::min<qint64>(qint64(p.gridLastX + 1) * (p.gridLastY + 1),
                                   qint64(p.xValues.size()));
        for (qint64 k = 0; k < c.total; ++k)
            c.missing += std::isnan(p.xValues[size_t(k)]) ? 1 : 0;
        return c;
    }
    const qint64 last = std::min<qint64>({qint64(p.pointUBound), qint64(p.xValues.size()) - 1,
                                          qint64(p.yValues.size()) - 1});
    for (qint64 i = 0; i <= last; ++i) {
        const double x = p.xValues[size_t(i)], y = p.yValues[size_t(i)];
        if (std::isnan(x) || std::isnan(y))
            ++c.missing;
        else if ((m.logX && x <= 0) || (m.logY && y <= 0))
            ++c.offLogAxis;
    }
    c.total = std::max<qint64>(last + 1, 0);
    return c;
}

// "from..to" of a range in the status bar: four digits, or as many more as tell its ends apart.
QString rangeText(double from, double to)
{
    QString format = QStringLiteral("0.###E+###");
    QString a = ComBas::formatNumber(from, format), b = ComBas::formatNumber(to, format);
    for (int k = 0; k < 14 && from != to && a == b; ++k) {
        format.insert(2, QLatin1Char('#'));
        a = ComBas::formatNumber(from, format);
        b = ComBas::formatNumber(to, format);
    }
    if (a == b && from != to) {
        // Closer than 15 digits tell: the fewest digits that give each end's own double.
        const auto shortest = [](double v) {
            QString text = QString::number(v, 'G', QLocale::FloatingPointShortest);
            text.replace(QStringLiteral("E+0"), QStringLiteral("E+"))
                .replace(QStringLiteral("E-0"), QStringLiteral("E-"));
            if (ComBas::numberDisplay().decimalMode == 1)
                text.replace(QLatin1Char('.'), QLatin1Char(','));
            return text;
        };
        a = shortest(from);
        b = shortest(to);
    }
    return a + QStringLiteral("..") + b;
}

} // namespace

namespace {

// The smallest value above 0 of the visible curves (colour maps aside) on one axis; 0 when none.
double smallestPositive(const DiagramModel& model, bool xAxis)
{
    double least = 0;
    for (int k = 0; k < model.plotCount && k < int(model.plots.size()); ++k) {
        const PlotData& p = model.plots[size_t(k)];
        if (!p.visible || p.curveType == CurveType::ColorMap)
            continue;
        const std::vector<double>& values = xAxis ? p.xValues : p.yValues;
        const qsizetype last =
            std::min<qsizetype>(qsizetype(p.pointUBound), qsizetype(values.size()) - 1);
        for (qsizetype i = 0; i <= last; ++i)
            if (const double v = values[size_t(i)]; v > 0 && std::isfinite(v))
                least = least > 0 ? std::min(least, v) : v;
    }
    return least;
}

} // namespace

void logBounds(const DiagramModel& model, DiagramLimits& l)
{
    // A lower bound of 0 or less goes to a millionth of the upper one; on an automatic range
    // lower still where the curves hold smaller values above 0 (values that underflowed to 0
    // beside 1e-300), so that they are not cut off.
    const auto fix = [&model](double& lo, double& hi, bool xAxis, const QString& rangeText) {
        if (hi <= 0)
            hi = 100;
        if (lo <= 0) {
            lo = std::pow(10.0, std::log10(hi) - 6);
            double from = 0, to = 0;
            if (!readRange(rangeText, from, to))
                if (const double least = smallestPositive(model, xAxis); least > 0)
                    lo = std::min(lo, least);
        }
    };
    if (model.logY)
        fix(l.yMin, l.yMax, false, model.yRangeText);
    if (model.logX)
        fix(l.xMin, l.xMax, true, model.xRangeText);
}

double measureXSamples(double xMin, double xMax, bool log, const TextMeasure& measure,
                       QString& format)
{
    using modMathSpecialFuncs::ord;
    const double ox = ord(std::abs(xMax - xMin));
    const auto xSample = [&](double s, QString& used) {
        const double o = log ? ord(s) : ox;
        // A sample is a whole number of tenths of its decade: a 0 is exactly 0.
        QString t = modPlot::formatAxisNumber(sampleOf(s, o), false, kSampleFormat, &used,
                                              false, false);
        t += t.size() < 3 ? QStringLiteral("______") : QStringLiteral("___");
        return measure(t).width();
    };
    QString g0, g1;
    const double wX = std::max(xSample(xMin, g0), xSample(xMax, g1));
    format = widerFormat(g0, g1);
    return wX;
}

double computePlotArea(DiagramModel& model, double yMax, double yMin, double xMax, double xMin,
                       const TextMeasure& measure)
{
    using modMathSpecialFuncs::ord;
    const auto ySample = [&](double s, QString& used) {
        QString t = modPlot::formatAxisNumber(s, false, kSampleFormat, &used, false, false);
        QString probe = t;
        probe.replace(QLatin1Char(','), QLatin1Char('.'));
        t += QStringLiteral("__");
        if (!probe.contains(QLatin1Char('.')))
            t += QStringLiteral(".0");
        return measure(t);
    };
    double o = model.logY ? ord(yMin) : ord(std::abs(yMax - yMin));
    QString f0, f1;
    const QSizeF lower = ySample(sampleOf(yMin, o), f0);
    if (model.logY)
        o = ord(yMax);
    const QSizeF upper = ySample(sampleOf(yMax, o), f1);
    model.yTickFormat = widerFormat(f0, f1);
    const double wY = std::max(lower.width(), upper.width());
    const double h = lower.height();

    const PixelRect& u = model.userMargins;
    PixelRect& a = model.plotArea;
    a.left = qint32(rounded(u.left + (model.yLabel.isEmpty() ? 0 : 1.1 * h) +
                            10 * std::floor(wY / 10)));
    a.right = qint32(rounded(u.right + 0.5 * wY));
    a.top = qint32(rounded(u.top + (model.diagTitle.isEmpty() ? h : 2 * h)));
    a.bottom = qint32(rounded(u.bottom + 1.86 * h + (model.xLabel.isEmpty() ? 0 : 1.5 * h)));

    const double wX = measureXSamples(xMin, xMax, model.logX, measure, model.xTickFormat);
    model.readoutFormats = {readoutFormat(xMin, xMax), readoutFormat(yMin, yMax)};
    return wX;
}

bool equalScales(const DiagramModel& model, const DiagramLimits& l)
{
    return model.squareView && !model.logX && !model.logY && l.xMax != l.xMin &&
           l.yMax != l.yMin && std::isfinite(l.xMax - l.xMin) && std::isfinite(l.yMax - l.yMin);
}

DiagramLimits setScales(DiagramModel& m, const DiagramLimits& l, QSize size)
{
    const PixelRect& a = m.plotArea;
    const double plotW = size.width() - a.left - a.right;
    const double plotH = size.height() - a.bottom - a.top;
    m.yOrigin = m.logY ? std::log10(l.yMin) : l.yMin;
    m.xOrigin = m.logX ? std::log10(l.xMin) : l.xMin;
    const double dx = m.logX ? std::log10(l.xMax) - std::log10(l.xMin) : l.xMax - l.xMin;
    const double dy = m.logY ? std::log10(l.yMax) - std::log10(l.yMin) : l.yMax - l.yMin;
    m.xPixelsPerUnit = l.xMax - l.xMin == 0 ? 1 : plotW / std::abs(dx);
    m.yPixelsPerUnit = l.yMax - l.yMin == 0 ? -1 : -plotH / std::abs(dy);
    if (!equalScales(m, l))
        return l;
    const double ppu = std::min(std::abs(m.xPixelsPerUnit), std::abs(m.yPixelsPerUnit));
    if (!(ppu > 0) || !std::isfinite(ppu))
        return l;
    // The axis with room to spare runs on beyond its limits, the same way on both sides.
    const auto around = [ppu](double lo, double hi, double pixels, double& from, double& to) {
        const double middle = lo / 2 + hi / 2;
        const double half = pixels / ppu / 2;
        from = middle - half;
        to = middle + half;
        if (!std::isfinite(from) || !std::isfinite(to)) {
            from = std::min(lo, hi);
            to = std::max(lo, hi);
        }
    };
    DiagramLimits shown;
    around(l.xMin, l.xMax, plotW, shown.xMin, shown.xMax);
    around(l.yMin, l.yMax, plotH, shown.yMin, shown.yMax);
    m.xOrigin = shown.xMin;
    m.yOrigin = shown.yMin;
    m.xPixelsPerUnit = ppu;
    m.yPixelsPerUnit = -ppu;
    return shown;
}

double curvePenWidth(int lineWidth, double scale)
{
    return std::max(((scale - 1) * 0.7 + 1) * lineWidth, 1.0);
}

double surfaceFontPoints(double scale, const QPaintDevice& device)
{
    // The scale counts the device's pixels per screen pixel: the screen's 9 points, in the
    // device's own points, keep their share of the drawing on every device.
    return scale * 9 * ComBas::twipsPerPixel(device) / ComBas::twipsPerPixel();
}

} // namespace diagramdraw

using namespace diagramdraw;

namespace {

// Paints nothing: whatever a painter sends it is dropped.
class NullPaintEngine : public QPaintEngine {
public:
    NullPaintEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawRects(const QRect*, int) override {}
    void drawRects(const QRectF*, int) override {}
    void drawLines(const QLine*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawEllipse(const QRect&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPoints(const QPointF*, int) override {}
    void drawPoints(const QPoint*, int) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF&, const QTextItem&) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override
    {
    }
    Type type() const override { return QPaintEngine::User; }
};

// A surface that keeps nothing, with the size and resolution of another: text is measured
// there as on that surface.
class MeasuringDevice : public QPaintDevice {
public:
    explicit MeasuringDevice(const QPaintDevice& like) : like_(like) {}
    QPaintEngine* paintEngine() const override { return &engine_; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return like_.width();
        case PdmHeight: return like_.height();
        case PdmWidthMM: return like_.widthMM();
        case PdmHeightMM: return like_.heightMM();
        case PdmNumColors: return like_.colorCount();
        case PdmDepth: return like_.depth();
        case PdmDpiX: return like_.logicalDpiX();
        case PdmDpiY: return like_.logicalDpiY();
        case PdmPhysicalDpiX: return like_.physicalDpiX();
        case PdmPhysicalDpiY: return like_.physicalDpiY();
        case PdmDevicePixelRatio: return int(like_.devicePixelRatio());
        case PdmDevicePixelRatioScaled:
            return int(like_.devicePixelRatio() * QPaintDevice::devicePixelRatioFScale());
        }
        return QPaintDevice::metric(metric);
    }

private:
    const QPaintDevice& like_;
    mutable NullPaintEngine engine_;
};

} // namespace

namespace {

// The pixel of a curve point, or none where a logarithmic axis or a NaN leaves the point out.
std::optional<QPoint> pixelOf(const DiagramModel& m, double x, double y, double H)
{
    if ((m.logY && y <= 0) || (m.logX && x <= 0) || std::isnan(x) || std::isnan(y))
        return std::nullopt;
    if (m.logX)
        x = std::log10(x);
    if (m.logY)
        y = std::log10(y);
    const auto clamp = [](double v) { return std::clamp(v, -kClamp, kClamp); };
    const double column = clamp((x - m.xOrigin) * m.xPixelsPerUnit + m.plotArea.left);
    const double row = clamp((y - m.yOrigin) * m.yPixelsPerUnit + H - m.plotArea.bottom);
    return QPoint(int(std::nearbyint(column)), int(std::nearbyint(row)));
}

// The pixel row of a histogram's bars' foot: the axis value 0 (1 on a logarithmic y axis).
double histogramBaseline(const DiagramModel& m, double H)
{
    return std::clamp(H - m.plotArea.bottom - m.yOrigin * m.yPixelsPerUnit, -60000.0, 60000.0);
}

} // namespace

// A bar at either end of the x range stands on the frame's column: drawn again over the frame,
// so that the frame does not hide it.
void DiagramRenderer::drawBarsOnTheFrame(QPainter& painter, const DiagramModel& m, QSize size,
                                         double scale, int left, int right)
{
    const double H = size.height();
    for (int k = 0; k < m.plotCount && k < int(m.plots.size()); ++k) {
        const PlotData& p = m.plots[size_t(k)];
        if (!p.visible || p.curveType != CurveType::Histogram)
            continue;
        QPen pen(modPlot::rgbColor(p.lineColor), curvePenWidth(p.lineWidth, scale));
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        const qsizetype last = std::min<qsizetype>({qsizetype(p.pointUBound),
                                                    qsizetype(p.xValues.size()) - 1,
                                                    qsizetype(p.yValues.size()) - 1});
        for (qsizetype i = 0; i <= last; ++i) {
            const std::optional<QPoint> top = pixelOf(m, p.xValues[size_t(i)],
                                                      p.yValues[size_t(i)], H);
            if (top && (top->x() == left || top->x() == right))
                painter.drawLine(QPointF(top->x(), histogramBaseline(m, H)), *top);
        }
    }
}

void DiagramRenderer::drawCurve(QPainter& painter, const DiagramModel& m, const PlotData& p,
                                QSize size, double scale)
{
    const PixelRect& a = m.plotArea;
    const double H = size.height();
    if (p.curveType == CurveType::ColorMap) {
        drawColorMapCurve(painter, m, p, size);
        return;
    }
    const qsizetype last = std::min<qsizetype>({qsizetype(p.pointUBound),
                                                qsizetype(p.xValues.size()) - 1,
                                                qsizetype(p.yValues.size()) - 1});
    if (last < 0)
        return;
    if (qsizetype(pointBuffer_.size()) < last + 20)
        pointBuffer_.assign(size_t(last) + 101, QPoint());

    QPen pen(modPlot::rgbColor(p.lineColor), curvePenWidth(p.lineWidth, scale));
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    const double baseline = H - a.bottom - m.yOrigin * m.yPixelsPerUnit;
    const bool histogram = p.curveType == CurveType::Histogram;

    // A point without a value (NaN: 0/0, an empty cell) ends a run of the line: the curve has
    // a gap there, and so does a point a logarithmic axis cannot show (0 or below).
    int n = 0;
    std::vector<std::pair<int, int>> runs; // first buffer element, number of points
    int runStart = 1;
    const auto endRun = [&] {
        if (n >= runStart)
            runs.emplace_back(runStart, n - runStart + 1);
        runStart = n + 1;
    };
    for (qsizetype i = 0; i <= last; ++i) {
        const double x = p.xValues[size_t(i)], y = p.yValues[size_t(i)];
        if (std::isnan(x) || std::isnan(y)) {
            endRun();
            continue;
        }
        // A point a logarithmic axis cannot show (0 or below) is a gap as well: a line across
        // it would stand for values that are not there.
        const std::optional<QPoint> pixel = pixelOf(m, x, y, H);
        if (!pixel) {
            endRun();
            continue;
        }
        pointBuffer_[size_t(++n)] = *pixel;
        if (histogram)
            painter.drawLine(QPointF(pixel->x(), histogramBaseline(m, H)), *pixel);
    }
    endRun();
    if (n == 0)
        return;
    if (p.curveType == CurveType::Filled || p.fillOn) {
        const bool closedShape =
            p.curveType == CurveType::Polar || p.curveType == CurveType::Parametric;
        const int b = int(std::nearbyint(std::clamp(baseline, -kClamp, kClamp)));
        std::vector<QPoint> polygon;
        for (const auto& [first, count] : runs) {
            const std::span<const QPoint> run(pointBuffer_.data() + first, size_t(count));
            if (closedShape) {
                modPlot::fillPolygonAlpha(painter, run, p.fillColor, p.fillOpacity);
                continue;
            }
            // Down to the zero row below the run's ends.
            polygon.assign(1, QPoint(run.front().x(), b));
            polygon.insert(polygon.end(), run.begin(), run.end());
            polygon.emplace_back(run.back().x(), b);
            modPlot::fillPolygonAlpha(painter, polygon, p.fillColor, p.fillOpacity);
        }
        painter.setPen(pen);
    }
    if (histogram)
        return;
    for (const auto& [first, count] : runs) {
        if (p.dashPattern == QLatin1String("-")) {
            painter.drawPolyline(pointBuffer_.data() + first, count);
            ++stats_.polylines;
            stats_.polylinePoints += count;
        } else {
            modPlot::drawDashedPolyline(
                painter, std::span<const QPoint>(pointBuffer_.data() + first, size_t(count)),
                p.dashPattern, (scale - 1) * 0.7 + 1);
        }
    }
    if (p.markPoints)
        for (int k = 1; k <= n; ++k) {
            drawPointMark(painter, pointBuffer_[size_t(k)], p.lineColor, pen.widthF(), scale);
            ++stats_.pointMarks;
        }
}

void diagramdraw::drawPointMark(QPainter& painter, QPointF at, qint32 colour, double lineWidth,
                                double scale)
{
    const double side = std::nearbyint(4 * scale + lineWidth);
    painter.fillRect(QRectF(at.x() - side / 2, at.y() - side / 2, side, side),
                     modPlot::rgbColor(colour));
}

DiagramRenderer::DiagramRenderer()
    : curveLegend(curvelegend::drawPlotLegend),
      colorLegend([](QPainter& painter, DiagramModel& model, double, QSize size) {
          return modPlot::drawColorLegend(painter, model, size);
      })
{
}

void DiagramRenderer::drawColorMapCurve(QPainter& painter, const DiagramModel& m,
                                        const PlotData& p, QSize size)
{
    const qint32 lastX = p.gridLastX, lastY = p.gridLastY;
    const qint32 most = std::max(lastX, lastY);
    if (lastX < 1 || lastY < 1)
        return;
    if (qsizetype(pointBuffer_.size()) <= most)
        pointBuffer_.assign(size_t(most) + 101, QPoint());
    // Grid coordinate j; on a log axis 0 for no positive.
    const auto coordinate = [](qint32 j, double start, double step, double end, bool log) {
        const double v = gridCoordinate(j, start, step, end);
        return log ? (v > 0 ? std::log10(v) : 0.0) : v;
    };
    const auto pixel = [](double v) {
        return int(std::nearbyint(std::clamp(v, -kClamp, kClamp)));
    };
    const PixelRect& a = m.plotArea;
    for (qint32 j = 0; j <= lastX; ++j)
        pointBuffer_[size_t(j)].setX(pixel(
            (coordinate(j, p.xRange[0], p.xStep, p.xRange[1], m.logX) - m.xOrigin) *
                m.xPixelsPerUnit + a.left));
    for (qint32 j = 0; j <= lastY; ++j)
        pointBuffer_[size_t(j)].setY(pixel(
            (coordinate(j, p.yRange[0], p.yStep, p.yRange[1], m.logY) - m.yOrigin) *
                m.yPixelsPerUnit + size.height() - a.bottom));
    modPlot::drawColorMap(painter, p, pointBuffer_);
}

void DiagramRenderer::drawGraph(DiagramModel& m, QPainter& painter, QSize size, double scale,
                                bool ownSurface)
{
    stats_ = {};
    painter.save();
    // Nothing of the diagram reaches past its surface (on paper: into the page margins).
    painter.setClipRect(QRectF(0, 0, size.width(), size.height()), Qt::IntersectClip);
    QFont font(ComBas::substituteFamily(QStringLiteral("Arial")));
    const double fontPoints = surfaceFontPoints(scale, *painter.device());
    font.setPixelSize(modPlot::fontPixels(fontPoints, *painter.device()));
    painter.setFont(font);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QFontMetricsF metrics(font, painter.device());
    const TextMeasure measure = [&metrics](const QString& t) {
        return QSizeF(metrics.horizontalAdvance(t), metrics.height());
    };
    // The colour legend is laid out first, where nothing is kept, so that the plot area leaves
    // the room it needs: the surface (a PDF file, a printer page) gets one drawing alone.
    // Beside curves without a map the legend stays away, and the margin it widened goes back to
    // the one set.
    const bool withColorLegend = m.showColorLegend && colorLegend && colorLegendExplains(m);
    if (!withColorLegend && m.colorLegendMargin) {
        if (m.userMargins.right == m.colorLegendMargin->second)
            m.userMargins.right = m.colorLegendMargin->first;
        m.colorLegendMargin.reset();
    }
    if (withColorLegend) {
        MeasuringDevice measuring(*painter.device());
        QPainter layout(&measuring);
        layout.setFont(font);
        colorLegend(layout, m, scale, size);
    }

    DiagramLimits l = drawingLimits(m);
    m.shownXMin = l.xMin;
    m.shownXMax = l.xMax;
    m.shownYMin = l.yMin;
    m.shownYMax = l.yMax;
    const double W = size.width(), H = size.height();
    painter.fillRect(QRectF(0, 0, W, H), Qt::white);
    // The margins are measured on the limits as shown: a logarithmic axis that starts at 0
    // or below shows labels down to a millionth of its top, which need their room.
    logBounds(m, l);
    double labelWidth = computePlotArea(m, l.yMax, l.yMin, l.xMax, l.xMin, measure);
    DiagramLimits shown = setScales(m, l, size);
    if (equalScales(m, l)) {
        // The widened axis has labels of its own: the margins are measured once more on the
        // limits shown, and the scales follow the plot area that gives.
        labelWidth = computePlotArea(m, shown.yMax, shown.yMin, shown.xMax, shown.xMin, measure);
        shown = setScales(m, l, size);
        m.shownXMin = shown.xMin;
        m.shownXMax = shown.xMax;
        m.shownYMin = shown.yMin;
        m.shownYMax = shown.yMax;
    }
    const PixelRect& a = m.plotArea;
    modPlot::AxesInput axes;
    const auto setAxes = [&](const DiagramLimits& limits) {
        axes.yMin = limits.yMin;
        axes.yMax = limits.yMax;
        axes.xMin = limits.xMin;
        axes.xMax = limits.xMax;
        axes.plotArea = a;
        axes.xPixelsPerUnit = m.xPixelsPerUnit;
        axes.yPixelsPerUnit = m.yPixelsPerUnit;
        axes.xOrigin = m.xOrigin;
        axes.yOrigin = m.yOrigin;
        axes.xLabelWidth = labelWidth;
        axes.xTickFormat = m.xTickFormat;
        axes.yTickFormat = m.yTickFormat;
        axes.logX = m.logX;
        axes.logY = m.logY;
        axes.gridOn = m.showGrid;
        axes.scaleOn = m.showScale;
        axes.scale = scale;
        axes.width = size.width();
        axes.height = size.height();
    };
    setAxes(shown);
    if (m.showScale) {
        // The labels the axes write get their room: the widest y label left of the plot area,
        // the x labels at both ends inside the picture and as far apart as they are wide. A
        // picture too small for them takes the shorter notation; a label that still has no room
        // is left out by the axes, never cut into another number.
        const double h = metrics.height();
        const double leftEdge = m.userMargins.left + (m.yLabel.isEmpty() ? 0 : 1.1 * h) + 2 * scale;
        const double rightEdge = W - m.userMargins.right - 2 * scale;
        for (int pass = 0; pass < 4; ++pass) {
            double reachLeft = 0, reachRight = 0, span = 0;
            bool crowded = false;
            for (const bool xAxis : {true, false}) {
                QRectF before;
                for (const modPlot::AxisLabel& label : modPlot::axisLabels(metrics, axes, xAxis)) {
                    reachLeft = std::max(reachLeft, leftEdge - label.box.left());
                    if (xAxis) {
                        reachRight = std::max(reachRight, label.box.right() - rightEdge);
                        span = std::max(span, label.box.width());
                        crowded = crowded || (!before.isNull() &&
                                              modPlot::labelsMeet(metrics, before, label.box, true));
                        before = label.box;
                    }
                }
            }
            PixelRect wanted = a;
            wanted.left += qint32(std::ceil(reachLeft));
            wanted.right += qint32(std::ceil(reachRight));
            const double spanNeeded = span + 0.5 * h;
            const bool wider = crowded && spanNeeded > axes.xLabelSpan;
            if (wanted == a && !wider)
                break;
            if (W - wanted.left - wanted.right < 0.4 * W && !axes.shortYLabels) {
                // No room beside a plot area of less than 2/5 of the picture: shorter labels.
                axes.shortXLabels = axes.shortYLabels = true;
                continue;
            }
            if (W - wanted.left - wanted.right < 0.25 * W)
                break;
            m.plotArea = wanted;
            shown = setScales(m, l, size);
            if (equalScales(m, l)) {
                m.shownXMin = shown.xMin;
                m.shownXMax = shown.xMax;
                m.shownYMin = shown.yMin;
                m.shownYMax = shown.yMax;
            }
            const double span0 = axes.xLabelSpan;
            const bool shortX = axes.shortXLabels, shortY = axes.shortYLabels;
            setAxes(shown);
            axes.xLabelSpan = wider ? spanNeeded : span0;
            axes.shortXLabels = shortX;
            axes.shortYLabels = shortY;
        }
    }
    const double right = std::nearbyint(W - a.right), bottom = std::nearbyint(H - a.bottom);
    const double plotW = W - a.left - a.right, plotH = H - a.bottom - a.top;
    l = shown;
    // A range narrower than the plot area's pixels times the smallest number has more pixels
    // per unit than a double holds (5E-324..1E-322): nothing of it can be placed. Nor on a
    // logarithmic axis whose decades are fewer than the doubles about their logarithms tell
    // apart pixel by pixel (1E-5 to 1.000000000000001E-5): the narrowest span it can place.
    const auto logLeast = [](double from, double to, double pixels) {
        const double a = std::log10(from), b = std::log10(to);
        const double far = std::max(std::abs(a), std::abs(b));
        const double step = std::nextafter(far, std::numeric_limits<double>::infinity()) - far;
        return std::abs(b - a) > step * pixels ? 0.0
                                               : from * std::expm1(std::log(10.0) * step * pixels);
    };
    const double xLogLeast = m.logX ? logLeast(l.xMin, l.xMax, plotW) : 0.0;
    const double yLogLeast = m.logY ? logLeast(l.yMin, l.yMax, plotH) : 0.0;
    const bool xDrawable = !std::isinf(m.xPixelsPerUnit) && !(xLogLeast > 0);
    const bool yDrawable = !std::isinf(m.yPixelsPerUnit) && !(yLogLeast > 0);
    const bool drawable = xDrawable && yDrawable;

    if (m.showGrid && drawable) {
        axes.gridPass = true;
        modPlot::drawAxes(painter, axes);
    }
    // Curves, fills and maps stay inside the frame on every surface: a printer page reaches
    // beyond the surface into the paper's margins, where no white rectangle wipes them out.
    painter.save();
    painter.setClipRect(QRectF(QPointF(a.left, a.top), QPointF(right + 1, bottom + 1)),
                        Qt::IntersectClip);
    for (int k = 0; k < m.plotCount && k < int(m.plots.size()) && drawable; ++k)
        if (m.plots[size_t(k)].visible)
            drawCurve(painter, m, m.plots[size_t(k)], size, scale);
    painter.restore();

    // Whatever the curves drew outside the plot area goes.
    painter.fillRect(QRectF(QPointF(0, H - a.bottom + 1), QPointF(W, H)), Qt::white);
    painter.fillRect(QRectF(QPointF(0, 0), QPointF(a.left - 1, H)), Qt::white);
    painter.fillRect(QRectF(QPointF(0, 0), QPointF(W, a.top - 1)), Qt::white);
    painter.fillRect(QRectF(QPointF(W - a.right + 1, 0), QPointF(W, H)), Qt::white);

    axes.gridPass = false;
    axes.onLabel = onAxisLabel;
    axes.onLabelBox = onAxisBox;
    axes.onLabelLeftOut = [this](bool, const QString&) { ++stats_.labelsLeftOut; };
    if (drawable)
        modPlot::drawAxes(painter, axes);
    QPen frame(Qt::black, std::max(0.7 * scale, 1.0));
    frame.setJoinStyle(Qt::MiterJoin);
    painter.setPen(frame);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(QPointF(a.left, a.top), QPointF(right, bottom)));
    painter.save();
    painter.setClipRect(QRectF(QPointF(a.left, a.top), QPointF(right + 1, bottom + 1)),
                        Qt::IntersectClip);
    drawBarsOnTheFrame(painter, m, size, scale, int(a.left), int(right));
    painter.restore();

    painter.setPen(Qt::black);
    if (!m.diagTitle.isEmpty())
        modPlot::drawRotatedText(painter, m.diagTitle, std::nearbyint(W / 2),
                                 std::nearbyint(a.top / 4.0), 2, false, 0,
                                 font.family(), int(std::lround(fontPoints)) + 1, false);
    if (!m.xLabel.isEmpty())
        modPlot::drawRotatedText(painter, m.xLabel, std::nearbyint(a.left + plotW / 2),
                                 std::nearbyint(H - 0.4 * a.bottom), 2, true, 0, "Arial", 8,
                                 false);
    if (!m.yLabel.isEmpty())
        modPlot::drawRotatedText(painter, m.yLabel, std::nearbyint(a.left / 15.0),
                                 std::nearbyint(a.top + plotH / 2), 3, true, 0, "Arial", 8,
                                 false);
    if (ownSurface) {
        // A set range that a new curve misses: the frame alone would not tell why it is
        // empty; and one that it shows only in part, most of it hidden. These notes come
        // first, so that a narrow window shortens the range text rather than them.
        QStringList notes;
        const auto tooNarrow = [&](bool drawable, const char* axis, double from, double to,
                                   double pixels, double logLeast) {
            if (drawable)
                return;
            const double least =
                logLeast > 0 ? logLeast : pixels / std::numeric_limits<double>::max();
            notes.append(ComBas::resText(
                kRangeTooNarrow,
                QStringList{QLatin1String(axis), rangeText(from, to),
                            ComBas::formatNumber(least, QStringLiteral("0.#E+###"))}));
        };
        tooNarrow(xDrawable, "x", l.xMin, l.xMax, plotW, xLogLeast);
        tooNarrow(yDrawable, "y", l.yMin, l.yMax, plotH, yLogLeast);
        const auto note = [&notes](const QList<int>& curves, int one, int several) {
            if (curves.isEmpty())
                return;
            QStringList numbers;
            for (int n : curves)
                numbers.append(QString::number(n));
            notes.append(ComBas::resText(curves.size() == 1 ? one : several,
                                         numbers.join(QStringLiteral(", "))));
        };
        const QList<int> outside = curvesOutside(m, l), mostly = curvesMostlyOutside(m, l);
        QList<int> partly;
        for (int n : curvesPartlyOutside(m, l))
            if (!outside.contains(n) && !mostly.contains(n))
                partly.append(n);
        note(outside, kOneCurveOutside, kCurvesOutside);
        note(mostly, kOneCurveCut, kCurvesCut);
        note(partly, kOneCurvePartly, kCurvesPartly);
        // Points without a value are gaps; a curve of nothing else draws nothing at all.
        for (int k = 0; k < m.plotCount && k < int(m.plots.size()); ++k) {
            const PlotData& p = m.plots[size_t(k)];
            if (!p.visible || p.isFree())
                continue;
            const auto [missing, offLog, total] = countPoints(m, p);
            const QString number = QString::number(k + 1);
            if (missing > 0)
                notes.append(missing == total ? ComBas::resText(kNoPointWithValue, number)
                             : missing == 1   ? ComBas::resText(kOnePointWithoutValue, number)
                                              : ComBas::resText(kPointsWithoutValue,
                                                                QStringList{number, QString::number(missing)}));
            // Left out by a logarithmic axis: counted like the points without a value.
            if (offLog > 0)
                notes.append(missing + offLog == total ? ComBas::resText(kNoPointOnLogAxis, number)
                             : offLog == 1 ? ComBas::resText(kOnePointOffLogAxis, number)
                                           : ComBas::resText(kPointsOffLogAxis,
                                                             QStringList{number, QString::number(offLog)}));
        }
        notes.append(QStringLiteral("Diag.: x=") + rangeText(l.xMin, l.xMax) +
                     QStringLiteral("; y=") + rangeText(l.yMin, l.yMax));
        statusText_ = notes.join(QStringLiteral(" \u00b7 "));
    }
    if (m.showCurveLegend && curveLegend)
        curveLegend(painter, m, scale, size);
    if (withColorLegend)
        colorLegend(painter, m, scale, size);
    painter.restore();
}
