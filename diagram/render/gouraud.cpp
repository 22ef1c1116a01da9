#include "diagram/render/gouraud.h"

#include <QImage>

#include <algorithm>
#include <cmath>

namespace modPlot {

namespace {

// Twice the signed area of (a, b, p): positive when p lies left of a->b in image coordinates.
double edge(const ShadedVertex& a, const ShadedVertex& b, double px, double py)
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

void fillTriangle(const Pixels& image, const ShadedVertex& a, const ShadedVertex& b,
                  const ShadedVertex& c, std::span<const QRgb> colours)
{
    const double area = edge(a, b, c.x, c.y);
    if (area == 0 || !std::isfinite(area) || std::isnan(a.value) || std::isnan(b.value) ||
        std::isnan(c.value))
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
    const double last = double(colours.size() - 1);
    const auto colourOf = [&colours, last](double v) {
        if (!(v >= 0))
            return colours.front();
        if (v > last)
            return colours.back();
        return colours[size_t(std::nearbyint(v))];
    };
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
            // A corner's own pixel takes the corner's value as it stands, not a sum near it; a
            // corner that does not weigh in (a pixel on the opposite edge) adds nothing, not even
            // a value that is no number.
            double v = 0;
            if (wa > 1 - 1e-9)
                v = a.value;
            else if (wb > 1 - 1e-9)
                v = b.value;
            else if (wc > 1 - 1e-9)
                v = c.value;
            else
                v = (wa > 1e-12 ? wa * a.value : 0) + (wb > 1e-12 ? wb * b.value : 0) +
                    (wc > 1e-12 ? wc * c.value : 0);
            line[px] = colourOf(v) | 0xFF000000u;
        }
    }
}

} // namespace

void fillValueTriangles(QImage& image, std::span<const ShadedVertex> vertices,
                        std::span<const Triangle> triangles, std::span<const QRgb> colours)
{
    if (image.isNull() || image.depth() != 32 || colours.empty())
        return;
    const Pixels pixels{reinterpret_cast<QRgb*>(image.bits()), image.bytesPerLine() / 4,
                        image.width(), image.height()};
    for (const Triangle& t : triangles) {
        if (t[0] >= vertices.size() || t[1] >= vertices.size() || t[2] >= vertices.size())
            continue;
        fillTriangle(pixels, vertices[t[0]], vertices[t[1]], vertices[t[2]], colours);
    }
}

} // namespace modPlot
