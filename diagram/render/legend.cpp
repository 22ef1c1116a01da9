/*
 * Lays out the curve legend, stores its place in the model and draws it. layoutPlotLegend measures
 * the titles, picks a place, pushes the box back onto the surface and returns a Layout, which
 * drawPlotLegend paints row by row. Choosing a corner reads the model's plot area, origins and
 * scales, so these must be set for the current drawing beforehand. legendShare goes the other way
 * and turns a box into shares that a later layout can place on another size.
 */
#include "diagram/render/legend.h"

#include "diagram/render/axes.h"
#include "diagram/render/dashes.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace curvelegend {

namespace {

// Shared by the count in legendTextWidth and the entry loop in layoutPlotLegend, so that the box
// has as many rows as there are entries.
bool listed(const PlotData& p)
{
    return p.visible && p.inLegend;
}

// To the nearest whole unit, halves to even.
double whole(double v)
{
    return std::nearbyint(v);
}

// left and top of the box for a position word; nullopt keeps the stored place.
std::optional<QPointF> placeFor(const QString& word, const PixelRect& a, double W, double H,
                                double bw, double bh, double g)
{
    // The members of a are insets from the surface's edges, not coordinates. With W 500, left 50,
    // right 30 and bw 100, cx is 420 / 2 + 50 - 50 = 210, which centres the box on 260, the middle
    // of 50 to 470.
    const double cx = (W - a.left - a.right) / 2 + a.left - bw / 2;
    const double cy = a.top + (H - a.top - a.bottom - bh) / 2;
    const double west = a.left + g, east = W - a.right - bw - g;
    const double north = a.top + g, south = H - a.bottom - bh - g;
    const auto is = [&word](const char* name) {
        return word.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    std::optional<QPointF> p;
    if (is("north"))
        p = QPointF(cx, north);
    else if (is("south"))
        p = QPointF(cx, south);
    else if (is("west"))
        p = QPointF(west, cy);
    else if (is("east"))
        p = QPointF(east, cy);
    else if (is("northwest"))
        p = QPointF(west, north);
    else if (is("northeast"))
        p = QPointF(east, north);
    else if (is("southwest"))
        p = QPointF(west, south);
    else if (is("southeast"))
        p = QPointF(east, south);
    else if (is("center"))
        p = QPointF(cx, cy);
    if (p)
        *p = QPointF(whole(p->x()), whole(p->y()));
    return p;
}

// How much of the visible curves runs through box (output units): the points inside it and
// the segments that cross it, with the scales of the drawing just made.
int curveInk(const DiagramModel& m, const QRectF& box, double H)
{
    const PixelRect& a = m.plotArea;
    const auto pixel = [&m, &a, H](double x, double y, QPointF& out) {
        if ((m.logX && x <= 0) || (m.logY && y <= 0) || !std::isfinite(x) || !std::isfinite(y))
            return false;
        const double X = m.logX ? std::log10(x) : x, Y = m.logY ? std::log10(y) : y;
        // The vertical scale is negative, as setScales leaves it, so larger values give smaller
        // rows.
        out = QPointF((X - m.xOrigin) * m.xPixelsPerUnit + a.left,
                      (Y - m.yOrigin) * m.yPixelsPerUnit + H - a.bottom);
        // Finite values can still overflow in the scaling, and such a point must not enter the
        // geometry tests.
        return std::isfinite(out.x()) && std::isfinite(out.y());
    };
    const QLineF edges[] = {{box.topLeft(), box.topRight()}, {box.topRight(), box.bottomRight()},
                            {box.bottomRight(), box.bottomLeft()},
                            {box.bottomLeft(), box.topLeft()}};
    int ink = 0;
    for (int k = 0; k < m.plotCount && k < int(m.plots.size()); ++k) {
        const PlotData& p = m.plots[size_t(k)];
        if (!p.visible || p.isFree() || p.curveType == CurveType::ColorMap)
            continue;
        // The shortest of the three bounds; it is -1 when an array is empty, and the loop then
        // does not run.
        const qsizetype last = std::min<qsizetype>(
            {qsizetype(p.pointUBound), qsizetype(p.xValues.size()) - 1,
             qsizetype(p.yValues.size()) - 1});
        QPointF previous;
        bool havePrevious = false;
        for (qsizetype i = 0; i <= last; ++i) {
            QPointF q;
            if (!pixel(p.xValues[size_t(i)], p.yValues[size_t(i)], q)) {
                // A gap breaks the line, so no segment is tested across it.
                havePrevious = false;
                continue;
            }
            if (box.contains(q)) {
                // Only a segment that ends outside the box is tested, and one lying wholly to one
                // side is ruled out cheaply first. Three points outside, inside and outside count
                // 2: the inner point and the segment that leaves the box.
                ++ink;
            } else if (havePrevious &&
                       !(std::max(q.x(), previous.x()) < box.left() ||
                         std::min(q.x(), previous.x()) > box.right() ||
                         std::max(q.y(), previous.y()) < box.top() ||
                         std::min(q.y(), previous.y()) > box.bottom())) {
                const QLineF segment(previous, q);
                for (const QLineF& edge : edges)
                    if (segment.intersects(edge, nullptr) == QLineF::BoundedIntersection) {
                        ++ink;
                        // A segment that crosses two edges still counts once.
                        break;
                    }
            }
            previous = q;
            havePrevious = true;
        }
    }
    return ink;
}

} // namespace

// Adds to count without resetting it, so the caller has to start it at 0.
double legendTextWidth(const DiagramModel& model, const TextMeasure& measure, int& count)
{
    double widest = 0;
    for (int k = 0; k < model.plotCount && k < int(model.plots.size()); ++k) {
        const PlotData& p = model.plots[size_t(k)];
        if (!listed(p))
            continue;
        widest = std::max(widest, measure(p.title).width());
        ++count;
    }
    return widest;
}

// The place comes from the first rule that gives one: the position word, the stored share, the
// emptiest corner if the legend is at its default, else the stored insets times scale. The
// correction to the surface applies to all of them.
std::optional<Layout> layoutPlotLegend(DiagramModel& model, QSize surface, double scale,
                                       const TextMeasure& measure)
{
    if (!model.anyPlotVisible())
        return std::nullopt;
    int n = 0;
    Layout out;
    out.widestTitle = whole(legendTextWidth(model, measure, n));
    const double h = measure(QStringLiteral("\u00C2_")).height();
    out.textHeight = h;
    // Returns before the model is written to, so a drawing without listed curves leaves the stored
    // place alone.
    if (n == 0)
        return std::nullopt;

    while (model.curveLegendOpts.size() < 2)
        model.curveLegendOpts.append(QString());
    model.curveLegendOpts.resize(2);

    const double W = surface.width(), H = surface.height();
    // The 2 * h beside the title are a margin, a gap and a margin of h / 3 each and the line
    // sample of length h.
    const double bw = out.widestTitle + 2 * h;
    // One row of h per curve and h / 3 above and below: two curves at h 15 give 40.
    const double bh = whole((2.0 / 3 + n) * h);
    double left = whole(model.legendBox.left * scale);
    double top = whole(model.legendBox.top * scale);
    const QString word = model.curveLegendOpts[0].trimmed();
    const auto place = [&](const QString& w) {
        return placeFor(w, model.plotArea, W, H, bw, bh, h / 2);
    };
    std::optional<QPointF> p = place(word);
    if (!p && model.legendShare) {
        const PixelRect& a = model.plotArea;
        const double roomW = W - a.left - a.right - bw, roomH = H - a.top - a.bottom - bh;
        // Where the box is larger than the plot area the room counts as 0, and the box starts at
        // the area's left or top edge.
        p = QPointF(whole(a.left + model.legendShare->x() * std::max(roomW, 0.0)),
                    whole(a.top + model.legendShare->y() * std::max(roomH, 0.0)));
    } else if (!p && model.curveLegendAtDefault) {
        // A legend nobody placed takes the corner of the plot area where the least of the
        // curves runs, the upper left one when they are alike.
        int least = -1;
        for (const char* corner : {"northwest", "northeast", "southwest", "southeast"}) {
            const std::optional<QPointF> q = place(QLatin1String(corner));
            // A gap of half a line around the box keeps it off a curve that runs just beside.
            const int ink = curveInk(
                model, QRectF(*q, QSizeF(bw, bh)).adjusted(-h / 2, -h / 2, h / 2, h / 2), H);
            // The strict comparison keeps the earlier corner on a tie, so the order of the list is
            // the order of preference.
            if (least < 0 || ink < least) {
                least = ink;
                p = q;
            }
            if (ink == 0)
                break;
        }
    }
    if (p) {
        left = p->x();
        top = p->y();
    }
    // Kept on the surface: a box too tall sticks to the top, one too wide to the right edge.
    const double right = W - (bw + left);
    if (H - (bh + top) < 0)
        top = H - bh;
    // Has to follow the bottom correction, which gives a box taller than the surface a negative
    // top.
    if (top < 0)
        top = 0;
    if (left < 0)
        left = 0;
    // On a surface 400 wide, a box of 120 at left 300 has right -20 and moves to 280.
    if (right < 0)
        left = whole(W - bw);
    // Stored as insets, with right and bottom counted from the surface's far edges, the form
    // legendShare expects.
    model.legendBox = {qint32(left), qint32(top), qint32(whole(W - (bw + left))),
                       qint32(whole(H - (bh + top)))};
    out.box = QRectF(left, top, bw, bh);

    // Counts rows while slot counts curves, so an unlisted curve leaves no empty row.
    int k = 0;
    for (int slot = 0; slot < model.plotCount && slot < int(model.plots.size()); ++slot) {
        PlotData& p = model.plots[size_t(slot)];
        if (!listed(p))
            continue;
        // The middle of row k: 1/3 of margin plus half a row is 5/6. At h 12 the first title spans
        // top + 4 to top + 16 and its sample lies at top + 10.
        const double y = top + h * (k + 5.0 / 6);
        Entry e;
        e.slot = slot;
        e.sample = QLineF(left + h / 3, y, left + 4 * h / 3, y);
        e.titleBox.left = qint32(whole(left + 5 * h / 3));
        e.titleBox.right = e.titleBox.left + qint32(out.widestTitle);
        e.titleBox.top = qint32(whole(top + h * (k + 1.0 / 3)));
        e.titleBox.bottom = e.titleBox.top + qint32(whole(h));
        p.legendBox = e.titleBox;
        out.entries.push_back(e);
        ++k;
    }
    return out;
}

// The inverse of the share placement in layoutPlotLegend. With 300 units of room, a box 75 right
// of the plot area's left edge has the share 0.25.
QPointF legendShare(const PixelRect& box, const PixelRect& a, QSize surface)
{
    const double W = surface.width(), H = surface.height();
    const double bw = W - box.left - box.right, bh = H - box.top - box.bottom;
    const double roomW = W - a.left - a.right - bw, roomH = H - a.top - a.bottom - bh;
    // Room below one unit gives 0, which avoids a division by zero and huge shares from a tiny
    // remainder.
    return {roomW >= 1 ? (box.left - a.left) / roomW : 0.0,
            roomH >= 1 ? (box.top - a.top) / roomH : 0.0};
}

void drawPlotLegend(QPainter& painter, DiagramModel& model, double scale, QSize surface)
{
    // Measured for the painter's own device and font, so the caller must set the font before the
    // call.
    const QFontMetricsF metrics(painter.font(), painter.device());
    const TextMeasure measure = [&metrics](const QString& t) {
        return QSizeF(metrics.horizontalAdvance(t), metrics.height());
    };
    const auto layout = layoutPlotLegend(model, surface, scale, measure);
    if (!layout)
        return;
    painter.save();
    // The frame takes its width from the pen the caller left in the painter.
    QPen frame(Qt::black, painter.pen().widthF());
    frame.setJoinStyle(Qt::MiterJoin);
    painter.setPen(frame);
    painter.setBrush(Qt::white);
    painter.drawRect(layout->box);
    painter.setBrush(Qt::NoBrush);
    for (const Entry& e : layout->entries) {
        const PlotData& p = model.plots[size_t(e.slot)];
        QPen pen(modPlot::rgbColor(p.lineColor),
                 whole(diagramdraw::curvePenWidth(p.lineWidth, scale)));
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.drawLine(e.sample);
        if (p.markPoints)
            diagramdraw::drawPointMark(painter, e.sample.center(), p.lineColor, pen.widthF(),
                                       scale);
        // The sample left the curve's pen in the painter; the title is not to take its colour.
        painter.setPen(Qt::black);
        modPlot::drawRotatedText(painter, p.title, e.titleBox.left, e.titleBox.top, 0, true, 0,
                                 QStringLiteral("Arial"), 8, false);
    }
    painter.restore();
}

} // namespace curvelegend
