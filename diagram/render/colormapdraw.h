#pragma once

#include "diagram/model/plotdata.h"
#include "diagram/render/gouraud.h"

#include <QPoint>
#include <QRgb>

#include <span>
#include <vector>

class QPainter;

namespace modPlot {

struct ColorTableState;

// The triangles of a grid with vertex c * (lastY + 1) + i at (c, i): each cell split along
// its diagonal from (c, i) to (c + 1, i + 1), 2 * lastX * lastY in all.
std::vector<Triangle> colorMapTriangles(qint32 lastX, qint32 lastY);

// Where a value lies in the gradient: vmin at 0, vmax at gradientLast, in double precision over
// the whole number range; NaN for a value that is no number, 0 when vmin equals vmax.
double gradientPosition(const ColorTableState& colors, double z, double vmin, double vmax);
// The gradient entry of a value: its position to the nearest entry, below 0 the first, above
// gradientLast the last; a value that is no number takes the first.
quint32 gradientEntry(const ColorTableState& colors, double z, double vmin, double vmax);

// Draws a colour map, opaque: grid column c at pointBuffer[c].x, grid row i at
// pointBuffer[i].y, every cell split along its diagonal into two triangles; each point takes the
// colour table's colour of the value interpolated between the triangle's corners. A triangle
// with a corner without a value (NaN) stays blank. With an automatic colour range the
// program-wide table is fitted to the map's values first.
void drawColorMap(QPainter& painter, const PlotData& map, std::span<const QPoint> pointBuffer);

} // namespace modPlot
