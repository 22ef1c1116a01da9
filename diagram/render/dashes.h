#pragma once

#include <QColor>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <QtGlobal>

#include <span>
#include <vector>

class QPainter;

// Dashed lines and area fills of diagram curves.
namespace modPlot {

// A dash pattern ("-" dash unit, "." gap unit) as run lengths in pixels; the first run gets
// one unit more.
struct DashPattern {
    std::vector<float> dashes{0.0f};
    std::vector<float> gaps{0.0f};
    bool startsInGap = false;
};
DashPattern parseDashPattern(const QString& pattern, double unit);

// Where the pen is in the pattern; carried from one segment to the next.
struct DashState {
    bool inGap = false;
    float left = 0;
    int dashIndex = 0;
    int gapIndex = -1;
};
DashState startOf(const DashPattern& pattern);

// Receives the visible pieces of a dashed segment.
class DashSink {
public:
    virtual ~DashSink() = default;
    virtual void dash(QPointF from, QPointF to) = 0;
};

// One segment: its dashes go to the sink and the state moves on. A segment shorter than
// 0.00001 changes nothing.
void drawDashedSegment(const DashPattern& pattern, QPointF from, QPointF to, DashState& state,
                       DashSink& sink);
// The polyline through the points with the pattern, in the painter's pen; unit > 0 pixels.
void drawDashedPolyline(QPainter& painter, std::span<const QPoint> points,
                        const QString& pattern, double unit);

// The alpha of a see-through fill: opacity * 255 to the nearest whole number, halves to even.
int fillAlpha(double opacity);
// Fills the polygon with the RGB colour (red in the low byte): opaque without outline when the
// opacity is above 1, else blended with the fill's alpha and a thin dark border.
void fillPolygonAlpha(QPainter& painter, std::span<const QPoint> points, qint32 fillColor,
                      double opacity);

// A colour number of the formula language (red in the low byte) as a colour.
QColor rgbColor(qint32 color);

} // namespace modPlot
