#include "diagram/render/gouraud.h"

#include <QImage>

#include <algorithm>
#include <cmath>

namespace modPlot {

namespace {

// Twice the signed area of (a, b, p): positive when p lies left of a->b in image coordinates.
double edge(const GouraudVertex& a, const GouraudVertex& b, double px, double py)
{
    return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
}

// The image's pixels, taken once: scanLine() checks for sharing on every call.
struct Pixels {
    QRgb* bits;
    qsizetype stride; // pixels per line
    int width;
    int height;
};

void fillTriangle(const Pixels& image, const GouraudVertex& a, const GouraudVertex& b,
                  const GouraudVertex& c)
{
    const double area = edge(a, b, c.x, c.y);
    if (area == 0 || !std::isfinite(area))
        return;
    const double x0 = std::max(std::ceil(std::min({a.x, b.x, c.x})), 0.0);
    const double x1 = std::min(std::floor(std::max({a.x, b.x, c.x})), image.width - 1.0);
    const double y0 = std::max(std::ceil(std::min({a.y, b.y, c.y})), 0.0);
    const double y1 = std::min(std::floor(std::max({a.y, b.y, c.y})), image.height - 1.0);
    if (x0 > x1 || y0 > y1)
        return;
    // Weights scaled to 1; a little slack keeps pixels on shared edges inside both triangles.
    const double inv = 1 / area;
    const double slack = -1e-9;
    const double channels[3][3] = {
        {double(qRed(a.color)), double(qGreen(a.color)), double(qBlue(a.color))},
        {double(qRed(b.color)), double(qGreen(b.color)), double(qBlue(b.color))},
        {double(qRed(c.color)), double(qGreen(c.color)), double(qBlue(c.color))}};
    // The weights change by a fixed amount per column.
    const double dwa = -(c.y - b.y) * inv, dwb = -(a.y - c.y) * inv;
    for (int py = int(y0); py <= int(y1); ++py) {
        QRgb* line = image.bits + py * image.stride;
        double wa = edge(b, c, x0, py) * inv;
        double wb = edge(c, a, x0, py) * inv;
        for (int px = int(x0); px <= int(x1); ++px, wa += dwa, wb += dwb) {
            const double wc = 1 - wa - wb;
            if (wa < slack || wb < slack || wc < slack)
                continue;
            const auto mix = [&](int k) {
                const double v = wa * channels[0][k] + wb * channels[1][k] + wc * channels[2][k];
                return int(std::clamp(std::nearbyint(v), 0.0, 255.0));
            };
            line[px] = qRgb(mix(0), mix(1), mix(2));
        }
    }
}

} // namespace

void fillGouraudTriangles(QImage& image, std::span<const GouraudVertex> vertices,
                          std::span<const Triangle> triangles)
{
    if (image.isNull() || image.depth() != 32)
        return;
    const Pixels pixels{reinterpret_cast<QRgb*>(image.bits()), image.bytesPerLine() / 4,
                        image.width(), image.height()};
    for (const Triangle& t : triangles) {
        if (t[0] >= vertices.size() || t[1] >= vertices.size() || t[2] >= vertices.size())
            continue;
        fillTriangle(pixels, vertices[t[0]], vertices[t[1]], vertices[t[2]]);
    }
}

} // namespace modPlot
