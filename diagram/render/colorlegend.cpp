/*
 * Draws a colour scale with numbered ticks and makes room for it in the diagram's margin. The
 * table comes first: its range sets the labels, the widest label sets the box width, and that
 * width decides whether the right margin grows. Bar and ticks both place values through
 * valueFraction, so a tick stands beside its colour. In the pixel rectangles, right and bottom are
 * insets from the far edges.
 */
#include "diagram/render/colorlegend.h"

#include "diagram/model/colortable.h"
#include "diagram/model/diagrammodel.h"
#include "diagram/render/axes.h"
#include "diagram/render/dashes.h"
#include "math/seriesfunctions.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace modPlot {

namespace {

double nearest(double v)
{
    return std::nearbyint(v);
}

// More labels than places never come from a sound step; this bounds the loop whatever the
// values are.
constexpr int kMaxLabelSteps = 10000;

} // namespace

std::vector<LegendLabel> colorLegendLabels(const ColorTable& table, double height,
                                           double textHeight)
{
    std::vector<LegendLabel> labels;
    if (table.stops.size() < 2 || !(textHeight > 0))
        return labels;
    // Height 400 with text 16 high gives 7.5, so 8 places; a very low surface rounds to 0 and gets
    // no labels.
    const double places = nearest(0.3 * height / textHeight);
    const double low = table.low(), high = table.high();
    double raw = (high - low) / places;
    // From -1e308 to 1e308 the subtraction overflows, while dividing each end first stays finite.
    if (!std::isfinite(raw)) // a span beyond the number range
        raw = high / places - low / places;
    if (!(places > 0) || !(raw > 0) || !std::isfinite(raw))
        return labels;
    // The step and its multiples as the axes have them; each label value from its index.
    const TickStep t = tickStep(raw);
    const double step = t.step, f = t.u;
    // Starts below low: with low 37, step 20 and f 0.1, s is -100 and first -5, so the loop tries
    // -80 onwards and keeps 40 as its first label.
    double s = (std::trunc(low * f / 10) - 1) * 10 / f;
    // The abs moves s down to a multiple of the step for either sign: -50 at step 20 becomes -60.
    s -= step * std::abs(s / step - std::trunc(s / step));
    if (!(step > 0) || !std::isfinite(step) || !std::isfinite(s))
        return labels;
    // Absorbs rounding at both ends. From 0 to 100 in steps of 20, the label 0 is kept, but 100
    // exceeds 99.98 and ends the loop.
    const double o = step * 0.001;
    const double first = std::nearbyint(s / step);
    for (int k = 1; k <= kMaxLabelSteps; ++k) {
        const double value = t.multiple(first + k);
        if (value > high - o)
            break;
        if (value < low - o)
            continue;
        // Each value is a multiple of the step as it stands: a 0 is exactly 0.
        labels.push_back({formatAxisNumber(value, false, QStringLiteral("0.#########e+##"),
                                           nullptr, false, false),
                          value});
    }
    return labels;
}

void gradientRect(QPainter& painter, double x1, double y1, double x2, double y2, int mode,
                  qint32 color1, qint32 color2)
{
    if (mode != 1 && mode != 2)
        return;
    const QPointF a(nearest(x1), nearest(y1)), b(nearest(x2), nearest(y2));
    QLinearGradient gradient(a, mode == 1 ? QPointF(b.x(), a.y()) : QPointF(a.x(), b.y()));
    gradient.setColorAt(0, rgbColor(color1));
    gradient.setColorAt(1, rgbColor(color2));
    // drawColorBar passes the lower edge first, so the height is negative until normalized; the
    // gradient still runs from a to b.
    painter.fillRect(QRectF(a, b).normalized(), gradient);
}

void drawColorBar(QPainter& painter, QSize size, const ColorTable& table, const PixelRect& bar)
{
    if (table.stops.size() < 2)
        return;
    const double W = size.width(), H = size.height();
    const double vmin = table.low(), vmax = table.high();
    double pos = 0;
    double previous = vmin;
    qint32 previousColor = table.stops.front().color;
    for (size_t j = 1; j < table.stops.size(); ++j) {
        const double v = table.stops[j].value;
        const double h = (valueFraction(v, vmin, vmax) - valueFraction(previous, vmin, vmax)) *
                         (H - bar.top - bar.bottom);
        // Stops of equal value draw nothing, yet the later colour starts the next segment, giving
        // a sharp edge.
        if (h > 0)
            gradientRect(painter, bar.left, H - pos - bar.bottom, W - bar.right,
                         H - pos - h - bar.bottom, 2, previousColor, table.stops[j].color);
        // A NaN added to pos would spoil every later segment.
        if (std::isfinite(h))
            pos += h;
        previous = v;
        previousColor = table.stops[j].color;
    }
}

// Only the first plotCount plots count, capped at the vector's size so the iterator stays within
// it.
const ColorTable& legendTable(const DiagramModel& model)
{
    // Not the fit of a map that is gone.
    const auto last = model.plots.begin() +
                      std::min<qsizetype>(model.plotCount, qsizetype(model.plots.size()));
    const bool holdsMap = std::any_of(model.plots.begin(), last, [](const PlotData& p) {
        return p.visible && !p.isFree() && p.curveType == CurveType::ColorMap;
    });
    return holdsMap ? colorTables().table : colorTables().chosen;
}

bool drawColorLegend(QPainter& painter, DiagramModel& model, QSize size)
{
    const ColorTable& table = legendTable(model);
    const QFontMetricsF metrics(painter.font(), painter.device());
    const double th = nearest(metrics.height());
    const double W = size.width(), H = size.height();
    const std::vector<LegendLabel> labels = colorLegendLabels(table, H, th);

    double maxW = th;
    for (const LegendLabel& l : labels)
        maxW = std::max(maxW, nearest(metrics.horizontalAdvance(l.text)));
    // In text heights: 0.5 gap, 3 bar, 0.5 tick and space, the widest label, 0.5 gap. With th 16
    // and maxW 40, w is 112.
    const double w = 4.5 * th + maxW;
    const PixelRect& area = model.plotArea;
    const double barH = H - area.top - area.bottom - th;
    bool widened = false;
    if (w > model.userMargins.right) {
        // A repeated widening keeps the margin stored by the first one.
        const qint32 before = model.colorLegendMargin ? model.colorLegendMargin->first
                                                      : model.userMargins.right;
        // The extra pixel keeps the rounded margin above w, so a redraw with the same labels does
        // not widen again.
        model.userMargins.right = qint32(nearest(w + 1));
        model.colorLegendMargin = std::pair(before, model.userMargins.right);
        widened = true;
    }
    const double low = table.low(), high = table.high();

    PixelRect& box = model.colorLegendBox;
    box.left = qint32(nearest(W - w - 0.5 * th));
    box.top = area.top;
    box.right = qint32(nearest(W - box.left - w));
    box.bottom = area.bottom;
    PixelRect bar;
    bar.left = qint32(nearest(0.5 * th + box.left));
    bar.top = qint32(nearest(0.5 * th + box.top));
    bar.bottom = qint32(nearest(0.5 * th + box.bottom));
    bar.right = qint32(nearest(w + box.right - 3.5 * th));

    const QRectF frame(QPointF(box.left, box.top), QPointF(W - box.right, H - box.bottom));
    painter.fillRect(frame, Qt::white);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(frame);
    drawColorBar(painter, size, table, bar);

    painter.setPen(Qt::black);
    for (const LegendLabel& l : labels) {
        const double y = H - bar.bottom - valueFraction(l.value, low, high) * barH;
        if (!std::isfinite(y))
            continue;
        // Alignment 0 takes y as the text's top, so half a text height up centres it on its tick.
        drawRotatedText(painter, l.text, nearest(3.5 * th + bar.left), nearest(y - th / 2), 0,
                        true, 0, QStringLiteral("Arial"), 8, false);
        painter.drawLine(QPointF(3.25 * th + bar.left - 1, y), QPointF(3 * th + bar.left - 1, y));
    }
    return widened;
}

} // namespace modPlot
