/*
 * Turns mouse positions into zoom boxes, crosshair lines and new views of the model. Areas arrive
 * as insets from the surface's edges, and plotRect makes edges of them for the crosshair and for
 * panning. A zoom box stays in pixels until zoomToBox converts it to axis values and stores them
 * as range texts.
 */
#include "diagram/mousemodes.h"

#include "diagram/model/diagrammodel.h"

#include <cmath>

namespace mousemodes {

QRectF plotRect(const PixelRect& a, QSize surface)
{
    return QRectF(QPointF(a.left, a.top),
                  QPointF(surface.width() - a.right, surface.height() - a.bottom));
}

double squaredRatio(const PixelRect& a, QSize surface)
{
    // An area without width or height gives 1, since zoomBoxRect would take a ratio of 0 as a free
    // rectangle.
    const double w = surface.width() - a.left - a.right;
    const double h = surface.height() - a.bottom - a.top;
    return h > 0 && w > 0 ? w / h : 1;
}

QRectF zoomBoxRect(QPointF start, QPointF pointer, double ratio, const QRectF& box)
{
    const double x0 = start.x(), y0 = start.y(), X = pointer.x(), Y = pointer.y();
    if (ratio <= 0) {
        const double d = Y == y0 ? 1 : y0 - Y; // along a row the box is 1 pixel high
        ratio = std::abs((x0 - X) / d);
    }
    if (ratio == 0 || !std::isfinite(ratio))
        ratio = 1;
    if (X == x0)
        return box;
    const double w = std::abs(X - x0);
    // A free box gets back the pointer's own distance: from (10, 10) to (30, 50) the ratio is 20 /
    // 40 = 0.5 and the height 20 / 0.5 = 40.
    const double h = w / ratio;
    const double left = X < x0 ? X : x0;
    const double top = Y < y0 ? y0 - h : y0;
    return QRectF(left, top, w, h);
}

bool keepsZoomBox(const QRectF& box)
{
    return box.width() >= 5 && box.height() >= 4;
}

Crosshair crosshairLines(const PixelRect& plotArea, QSize surface, QPointF p)
{
    const QRectF r = plotRect(plotArea, surface);
    Crosshair c;
    if (r.left() < p.x() && p.x() < r.right())
        c.vertical = QLineF(p.x(), r.top(), p.x(), r.bottom());
    if (r.top() < p.y() && p.y() < r.bottom())
        c.horizontal = QLineF(r.left(), p.y(), r.right(), p.y());
    return c;
}

bool panView(DiagramModel& model, QSize surface, double dx, double dy)
{
    if (dx == 0 && dy == 0)
        return false;
    const QRectF r = plotRect(model.plotArea, surface);
    // The bottom edge goes in before the top one below: pixel rows count downwards, so it holds
    // the lower y limit.
    const qint32 H = surface.height();
    return model.setViewRanges(model.pixelToX(r.left() + dx), model.pixelToX(r.right() + dx),
                               model.pixelToY(r.bottom() + dy, H),
                               model.pixelToY(r.top() + dy, H));
}

bool zoomToBox(DiagramModel& model, QSize surface, const QRectF& box)
{
    const qint32 H = surface.height();
    const std::optional<DiagramModel::View> view = DiagramModel::viewRanges(
        model.pixelToX(box.left()), model.pixelToX(box.left() + box.width()),
        model.pixelToY(box.top() + box.height(), H), model.pixelToY(box.top(), H));
    if (!view)
        return false;
    // Pushed while the range texts still hold the old view; after the assignment, undo would lead
    // back to the new one.
    model.pushViewUndo();
    std::tie(model.xRangeText, model.yRangeText) = *view;
    return true;
}

bool inLegendBox(const PixelRect& b, QSize surface, QPointF p)
{
    return b.left <= p.x() && p.x() <= surface.width() - b.right && b.top <= p.y() &&
           p.y() <= surface.height() - b.bottom;
}

} // namespace mousemodes
