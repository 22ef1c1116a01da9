#pragma once

#include <QRgb>

#include <array>
#include <span>

class QImage;

namespace modPlot {

// A corner of a shaded triangle: image pixel coordinates and its value, an index into the
// colours that may fall between two of them (no number: the triangle is not filled).
struct ShadedVertex {
    double x = 0;
    double y = 0;
    double value = 0;
};

using Triangle = std::array<quint32, 3>; // vertex indexes

// Fills the triangles into the image, opaque: each pixel takes the value interpolated linearly
// between the three corners and is drawn in colours[nearest(value)], below 0 in the first and
// beyond the last index in the last colour. A pixel counts as inside when its own position lies
// on or within the edges, so a corner pixel carries its corner's colour exactly. Triangles that
// name a missing vertex, have no area or a corner without a value (NaN) are left out; the image
// clips.
void fillValueTriangles(QImage& image, std::span<const ShadedVertex> vertices,
                        std::span<const Triangle> triangles, std::span<const QRgb> colours);

} // namespace modPlot
