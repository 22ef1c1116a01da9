#pragma once

#include "diagram/render/renderer.h"

#include <QLineF>
#include <QRectF>

#include <optional>
#include <vector>

class QPainter;

// The curve legend: a white, framed box listing the visible curves that are in the legend,
// each with a line sample and its title.
namespace curvelegend {

// One entry: the curve's slot, its line sample and the box of its title (absolute units).
struct Entry {
    int slot = 0;
    QLineF sample;
    PixelRect titleBox;
};

// Where a drawing puts the legend.
struct Layout {
    double textHeight = 0;
    double widestTitle = 0;
    QRectF box; // absolute
    std::vector<Entry> entries;
};

// The widest title of the curves that are visible and in the legend; adds their number to
// count.
double legendTextWidth(const DiagramModel& model, const TextMeasure& measure, int& count);

// Places the legend on a surface of that size: writes the model's legendBox (insets), keeps
// two legend options and writes the entry box of each listed curve. Nothing when no curve is
// listed; nothing stored changes then.
std::optional<Layout> layoutPlotLegend(DiagramModel& model, QSize surface, double scale,
                                       const TextMeasure& measure);

// The place of a legend box (insets on a surface of that size) as shares of the room the plot
// area leaves beside it: 0 flush with the plot area's left (top) edge, 1 with its right (bottom)
// edge; beyond them outside the plot area. 0 where the box leaves no room.
QPointF legendShare(const PixelRect& box, const PixelRect& plotArea, QSize surface);

// Lays out and draws the legend in the painter's current font.
void drawPlotLegend(QPainter& painter, DiagramModel& model, double scale, QSize surface);

} // namespace curvelegend
