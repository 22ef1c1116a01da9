#pragma once

#include "diagram/model/plotdata.h"

#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QSize>

#include <optional>

class DiagramModel;

// The geometry of the diagram picture's mouse modes, apart from the widget.
namespace mousemodes {

// The plot area of a surface as a rectangle (left, top, right, bottom edges).
QRectF plotRect(const PixelRect& plotArea, QSize surface);

// The aspect a squared zoom box keeps: the plot area's width over its height (1 without
// height).
double squaredRatio(const PixelRect& plotArea, QSize surface);

// The zoom box while it is drawn from start to the pointer: a ratio above 0 fixes the height
// to width / ratio, 0 takes the rectangle between the two points. The box grows from start
// towards the pointer; on start's column it stays as it was.
QRectF zoomBoxRect(QPointF start, QPointF pointer, double ratio, const QRectF& box);

// A box drawn to the release stays only at 5 x 4 pixels or more.
bool keepsZoomBox(const QRectF& box);

// The crosshair lines at a pointer: each only while the pointer lies strictly inside the plot
// area's span on its axis.
struct Crosshair {
    std::optional<QLineF> vertical;
    std::optional<QLineF> horizontal;
};
Crosshair crosshairLines(const PixelRect& plotArea, QSize surface, QPointF pointer);

// The view shifted by (dx, dy) pixels: the values at the shifted plot-area edges. False (and
// the view unchanged) when both are 0 or the range texts cannot hold the new view.
bool panView(DiagramModel& model, QSize surface, double dx, double dy);

// The view of a zoom box in pixels, the previous view pushed for undo; false (nothing pushed
// or changed) when the range texts cannot hold it.
bool zoomToBox(DiagramModel& model, QSize surface, const QRectF& box);

// Whether a point lies in a legend box given as insets, edges included.
bool inLegendBox(const PixelRect& legendBox, QSize surface, QPointF p);

} // namespace mousemodes
