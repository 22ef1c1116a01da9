#pragma once

#include "diagram/model/plotdata.h"

#include <QSize>
#include <QString>

#include <vector>

class DiagramModel;
class QPainter;

namespace modPlot {

struct ColorTable;

struct LegendLabel {
    QString text;
    double value = 0;
};

// The value labels of the colour legend: round steps for about 0.3 * H / th label places, from
// the table's first stop value up to below its last. None without room for a label.
std::vector<LegendLabel> colorLegendLabels(const ColorTable& table, double height,
                                           double textHeight);

// A rectangle blended from colour1 at the corner (x1, y1) to colour2 at (x2, y2): mode 1 along
// x, mode 2 along y, any other mode draws nothing.
void gradientRect(QPainter& painter, double x1, double y1, double x2, double y2, int mode,
                  qint32 color1, qint32 color2);

// The colour bar of a table inside the insets of a surface: one blended segment per pair of
// neighbouring stops, the first stop at the bottom, each as tall as its share of the values.
void drawColorBar(QPainter& painter, QSize size, const ColorTable& table, const PixelRect& bar);

// The table the colour legend of a diagram explains: the program-wide table as fitted to the
// maps just drawn, or, in a diagram without a visible map (cleared), the table as chosen.
const ColorTable& legendTable(const DiagramModel& model);

// The colour legend at the right edge of the diagram: a white box with the bar of the
// program-wide colour table and its value labels. Writes colorLegendBox; true when it had to
// widen the right margin, so that the diagram is drawn again.
bool drawColorLegend(QPainter& painter, DiagramModel& model, QSize size);

} // namespace modPlot
