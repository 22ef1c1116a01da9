/*
 * Shades a grid of values into an off-screen image and paints that image over the visible part of
 * the map. drawColorMap settles the value range first, then gives each grid point image
 * coordinates and a gradient position, and fillValueTriangles colours the triangles that
 * colorMapTriangles lists. The colour tables are shared state: an automatic range rewrites them,
 * which has to happen before positions are computed.
 */
#include "diagram/render/colormapdraw.h"

#include "diagram/model/colortable.h"
#include "diagram/render/gouraud.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <vector>

namespace modPlot {

namespace {

// The largest image a map is shaded in; a larger area (a printer page at high resolution) is
// shaded at a lower resolution and stretched.
constexpr double kMaxShadedPixels = 16e6;

// The part of the painter's surface that can show anything, in its own coordinates.
QRectF visibleRect(const QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    QRectF r(0, 0, device ? device->width() : 0, device ? device->height() : 0);
    bool invertible = false;
    const QTransform back = painter.worldTransform().inverted(&invertible);
    if (invertible)
        r = back.mapRect(r);
    // The clip's bounds come in logical coordinates, so they are combined with the device
    // rectangle only after that has been mapped back.
    if (painter.hasClipping())
        r = r.intersected(painter.clipBoundingRect());
    return r;
}

} // namespace

// Grid points are numbered column by column, lastY + 1 to a column. For a grid of one cell, k is 0
// and right is 2, which gives {0, 2, 3} and {0, 1, 3} with the diagonal 0 to 3 in common.
std::vector<Triangle> colorMapTriangles(qint32 lastX, qint32 lastY)
{
    std::vector<Triangle> triangles;
    if (lastX < 1 || lastY < 1)
        return triangles;
    triangles.reserve(size_t(2) * size_t(lastX) * size_t(lastY));
    for (qint32 c = 0; c < lastX; ++c)
        for (qint32 i = 0; i < lastY; ++i) {
            const quint32 k = quint32(c) * quint32(lastY + 1) + quint32(i);
            const quint32 right = k + quint32(lastY) + 1;
            triangles.push_back({k, right, right + 1});
            triangles.push_back({k, k + 1, right + 1});
        }
    return triangles;
}

quint32 gradientEntry(const ColorTableState& colors, double z, double vmin, double vmax)
{
    const double q = gradientPosition(colors, z, vmin, vmax);
    // Negated so that NaN ends here too and does not reach the conversion to an index.
    if (!(q >= 0))
        return colors.gradient.front();
    if (q > double(colors.gradientLast))
        return colors.gradient[size_t(colors.gradientLast)];
    return colors.gradient[size_t(std::nearbyint(q))];
}

double gradientPosition(const ColorTableState& colors, double z, double vmin, double vmax)
{
    // Tested before the equal range, so that a missing or infinite value stays NaN and its
    // triangles blank even in a map of one value.
    if (!std::isfinite(z))
        return std::nan("");
    if (vmax == vmin) // a map of one value is one colour
        return 0;
    return valueFraction(z, vmin, vmax) * colors.gradientLast;
}

void drawColorMap(QPainter& painter, const PlotData& map, std::span<const QPoint> pointBuffer)
{
    const qint32 lastX = map.gridLastX, lastY = map.gridLastY;
    const qint64 n = qint64(lastX + 1) * (lastY + 1);
    if (lastX < 1 || lastY < 1 || qint64(map.xValues.size()) < n ||
        qint64(pointBuffer.size()) <= std::max(lastX, lastY))
        return;

    ColorTableState& colors = colorTables();
    double vmin = 0, vmax = 0;
    if (colors.rangeAuto) {
        // The range starts inverted; if no finite value narrows it, vmin stays above vmax and the
        // test after the loop sets both to 0.
        vmin = std::numeric_limits<double>::infinity();
        vmax = -vmin;
        for (qint64 k = 0; k < n; ++k) {
            const double z = map.xValues[size_t(k)];
            if (std::isfinite(z)) {
                vmin = std::min(vmin, z);
                vmax = std::max(vmax, z);
            }
        }
        if (vmin > vmax)
            vmin = vmax = 0;
        colors.table = scaleColorTable(colors.chosen, vmin, vmax);
        buildColorGradient(colors, colors.table, colors.count);
    } else {
        vmin = colors.table.low();
        vmax = colors.table.high();
    }

    // Shaded in an image over the visible part of the map, at most kMaxShadedPixels large.
    const auto [left, right] = std::minmax_element(
        pointBuffer.begin(), pointBuffer.begin() + lastX + 1,
        [](const QPoint& a, const QPoint& b) { return a.x() < b.x(); });
    const auto [top, bottom] = std::minmax_element(
        pointBuffer.begin(), pointBuffer.begin() + lastY + 1,
        [](const QPoint& a, const QPoint& b) { return a.y() < b.y(); });
    // One more than the largest coordinates, so that the last pixel column and row belong to the
    // box.
    const QRectF box(QPointF(left->x(), top->y()), QPointF(right->x() + 1, bottom->y() + 1));
    const QRect area = box.intersected(visibleRect(painter)).toAlignedRect();
    if (area.isEmpty())
        return;
    // The factor applies to both sides, hence the root: 8000 by 8000 is 64e6 pixels, so f is 0.5
    // and the image 4000 by 4000.
    const double f = std::min(1.0, std::sqrt(kMaxShadedPixels / (double(area.width()) *
                                                                  area.height())));
    QImage image(std::max(1, int(area.width() * f)), std::max(1, int(area.height() * f)),
                 QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return;
    // A new image holds undefined pixels; those that no triangle fills must let the background
    // through.
    image.fill(Qt::transparent);

    // Each pixel takes the colour of the value interpolated between the corners of its triangle,
    // as the colour legend shows it, not a blend of the corners' colours.
    std::vector<ShadedVertex> vertices(static_cast<size_t>(n));
    for (qint32 c = 0; c <= lastX; ++c)
        for (qint32 i = 0; i <= lastY; ++i) {
            const qint64 k = qint64(c) * (lastY + 1) + i;
            const double z = map.xValues[size_t(k)];
            vertices[size_t(k)] = {(pointBuffer[size_t(c)].x() - area.left()) * f,
                                   (pointBuffer[size_t(i)].y() - area.top()) * f,
                                   gradientPosition(colors, z, vmin, vmax)};
        }
    // fillValueTriangles takes the span's last colour as the upper end, so the span stops at
    // gradientLast even when the gradient holds more entries.
    const std::span<const QRgb> colours(
        colors.gradient.data(),
        std::min(colors.gradient.size(), size_t(std::max(0, colors.gradientLast)) + 1));
    const std::vector<Triangle> triangles = colorMapTriangles(lastX, lastY);
    fillValueTriangles(image, vertices, triangles, colours);
    painter.drawImage(QRectF(area), image);
}

} // namespace modPlot
