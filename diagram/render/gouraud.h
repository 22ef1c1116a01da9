#pragma once

#include <QRgb>

#include <array>
#include <span>

class QImage;

namespace modPlot {

// A corner of a shaded triangle: image pixel coordinates and its colour.
struct GouraudVertex {
    double x = 0;
    double y = 0;
    QRgb color = 0;
};

using Triangle = std::array<quint32, 3>; // vertex indexes

// Fills the triangles into the image, opaque, each pixel in the colour interpolated linearly
// between the three corners. A pixel counts as inside when its own position lies on or
// within the edges, so a corner pixel carries its corner's colour exactly. Triangles that
// name a missing vertex or have no area are left out; the image clips.
void fillGouraudTriangles(QImage& image, std::span<const GouraudVertex> vertices,
                          std::span<const Triangle> triangles);

} // namespace modPlot
