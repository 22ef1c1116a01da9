/*
 * Turns a text pattern into dash and gap lengths, walks polylines with them and fills polygons in
 * see-through colours. drawDashedPolyline parses the pattern, takes the state from startOf and
 * hands it from segment to segment, so that the pattern runs on around corners instead of starting
 * afresh at each point. The pieces reach the painter through a DashSink.
 */
#include "diagram/render/dashes.h"

#include <QColor>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>

namespace modPlot {

namespace {

constexpr int kMaxPiecesPerSegment = 1'000'000; // a pattern of zero-length runs ends too

// Draws with whatever pen the painter has at the time; it holds only a reference, so the painter
// must outlive it.
class PainterSink final : public DashSink {
public:
    explicit PainterSink(QPainter& painter) : painter_(painter) {}
    void dash(QPointF from, QPointF to) override { painter_.drawLine(from, to); }

private:
    QPainter& painter_;
};

} // namespace

// Any character other than "." counts as a dash. With unit 2, "--." gives a dash of 6 (the extra
// unit included) and a gap of 2. Both lists keep at least one entry, which startOf and the modulo
// in drawDashedSegment rely on.
DashPattern parseDashPattern(const QString& pattern, double unit)
{
    DashPattern p;
    const QString text = pattern.trimmed();
    if (text.isEmpty())
        return p;
    const float u = float(unit);
    int dashIndex = 0, gapIndex = 0;
    p.startsInGap = text[0] == QLatin1Char('.');
    if (p.startsInGap) {
        p.gaps[0] = u;
        // The first change of kind then steps to index 0, the entry that already exists, instead
        // of appending one.
        dashIndex = -1;
    } else {
        p.dashes[0] = u;
        gapIndex = -1;
    }
    QChar previous = text[0];
    for (const QChar c : text) {
        const bool gap = c == QLatin1Char('.');
        const bool previousGap = previous == QLatin1Char('.');
        if (gap && !previousGap && ++gapIndex >= int(p.gaps.size()))
            p.gaps.push_back(0);
        if (!gap && previousGap && ++dashIndex >= int(p.dashes.size()))
            p.dashes.push_back(0);
        (gap ? p.gaps[size_t(gapIndex)] : p.dashes[size_t(dashIndex)]) += u;
        previous = c;
    }
    return p;
}

DashState startOf(const DashPattern& pattern)
{
    DashState s;
    if (pattern.startsInGap) {
        s.inGap = true;
        s.gapIndex = 0;
        s.dashIndex = -1;
        s.left = pattern.gaps[0];
    } else {
        s.left = pattern.dashes[0];
    }
    return s;
}

// Each turn takes the shorter of the run's rest and the segment's rest. With dash 6 and gap 2, a
// segment of 10 gives a dash from 0 to 6, a gap to 8 and a dash to 10; the 4 left of that dash go
// to the next segment.
void drawDashedSegment(const DashPattern& pattern, QPointF from, QPointF to, DashState& state,
                       DashSink& sink)
{
    double length = std::hypot(to.x() - from.x(), to.y() - from.y());
    // Keeps the division below from a zero length, as in the polyline's first turn, which runs
    // from the first point to itself; the negation also catches NaN.
    if (!(length >= 0.00001) || !std::isfinite(length))
        return;
    const QPointF direction = (to - from) / length;
    QPointF start = from;
    for (int k = 0; k < kMaxPiecesPerSegment; ++k) {
        const double piece = std::min<double>(length, std::max(state.left, 0.0f));
        const QPointF end = start + direction * piece;
        if (!state.inGap)
            sink.dash(start, end);
        start = end;
        state.left -= float(piece);
        length -= piece;
        if (state.left > 0)
            return;
        if (state.inGap) {
            // Dashes and gaps cycle separately, so their counts may differ: "-.---" has two
            // dashes, and its one gap follows both.
            state.dashIndex = (state.dashIndex + 1) % int(pattern.dashes.size());
            state.left = pattern.dashes[size_t(state.dashIndex)];
        } else {
            state.gapIndex = (state.gapIndex + 1) % int(pattern.gaps.size());
            state.left = pattern.gaps[size_t(state.gapIndex)];
        }
        state.inGap = !state.inGap;
    }
}

void drawDashedPolyline(QPainter& painter, std::span<const QPoint> points,
                        const QString& pattern, double unit)
{
    if (points.empty() || !(unit > 0))
        return;
    const DashPattern p = parseDashPattern(pattern, unit);
    DashState state = startOf(p);
    PainterSink sink(painter);
    QPointF previous = points.front();
    for (const QPoint& point : points) {
        drawDashedSegment(p, previous, point, state, sink);
        previous = point;
    }
}

int fillAlpha(double opacity)
{
    return int(std::nearbyint(std::clamp(opacity, 0.0, 1.0) * 255));
}

QColor rgbColor(qint32 color)
{
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

void fillPolygonAlpha(QPainter& painter, std::span<const QPoint> points, qint32 fillColor,
                      double opacity)
{
    if (points.size() < 3)
        return;
    const QPolygon polygon(QList<QPoint>(points.begin(), points.end()));
    painter.save();
    painter.setBrush(rgbColor(fillColor));
    // An opacity of exactly 1 still takes the other branch and gets the border.
    if (opacity > 1) {
        painter.setPen(Qt::NoPen);
    } else {
        painter.setOpacity(fillAlpha(opacity) / 255.0);
        painter.setPen(QPen(Qt::black, 1)); // the thin see-through border
    }
    painter.drawPolygon(polygon);
    painter.restore();
}

} // namespace modPlot
