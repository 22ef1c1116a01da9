/*
 * Paints the diagram's mouse pointers at run time and wraps them as cursors. A request to pointer
 * goes through picture, which has draw paint each position once and keeps the pixmap in a static
 * map without a lock. As with all QPixmap work, a QGuiApplication must exist first. The hot spots
 * are fixed numbers that have to agree with the coordinates used in draw.
 */
#include "diagram/pointers.h"

#include <QPainter>
#include <QPainterPath>

#include <map>

namespace diagrampointers {

namespace {

constexpr int kSize = 32;

// A black line with a white edge: seen on any background, as the inverted lines are.
void outlinedPath(QPainter& p, const QPainterPath& path, double width)
{
    p.setBrush(Qt::NoBrush);
    // The white pass is 2 wider and goes first, so a rim of 1 stays visible on both sides of the
    // black line.
    p.setPen(QPen(Qt::white, width + 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.drawPath(path);
    p.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.drawPath(path);
}

// The four arms stop short of the middle, leaving the target visible. At 16.5 a line of width 1
// covers exactly pixel 16, the hot spot that pointer sets.
void crosshair(QPainter& p)
{
    QPainterPath path;
    path.moveTo(16.5, 3);
    path.lineTo(16.5, 13);
    path.moveTo(16.5, 20);
    path.lineTo(16.5, 30);
    path.moveTo(3, 16.5);
    path.lineTo(13, 16.5);
    path.moveTo(20, 16.5);
    path.lineTo(30, 16.5);
    outlinedPath(p, path, 1);
}

// A magnifying glass with its lens centred at (cx, cy); sign: 0 none, 1 plus, -1 minus.
void glass(QPainter& p, QPointF c, double r, int sign)
{
    p.setRenderHint(QPainter::Antialiasing);
    // The handle starts about on the rim, at 45 degrees to the lower right, and is drawn before
    // the lens, which covers its inner end.
    const QPointF handle(c.x() + r * 0.72, c.y() + r * 0.72);
    p.setPen(QPen(Qt::black, r * 0.45, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(handle, handle + QPointF(r * 0.8, r * 0.8));
    // Both radii in use end at the lower bound: 8 gives 1.44 and 3.5 gives 0.63, so the rim is 1.5
    // wide.
    p.setPen(QPen(Qt::black, std::max(1.5, r * 0.18)));
    p.setBrush(QColor(225, 240, 255));
    p.drawEllipse(c, r, r);
    if (sign != 0) {
        p.setPen(QPen(Qt::black, std::max(1.5, r * 0.2), Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(c.x() - r * 0.55, c.y()), QPointF(c.x() + r * 0.55, c.y()));
        if (sign > 0)
            p.drawLine(QPointF(c.x(), c.y() - r * 0.55), QPointF(c.x(), c.y() + r * 0.55));
    }
}

// An open hand, or a closed one with the fingers bent over.
void hand(QPainter& p, bool closed)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    QPainterPath outline;
    // Uniting the pieces leaves one outline, so the pen does not trace the edges where fingers,
    // thumb and palm overlap.
    const auto add = [&outline](const QRectF& r, double radius) {
        QPainterPath piece;
        piece.addRoundedRect(r, radius, radius);
        outline = outline.united(piece);
    };
    add(QRectF(8, closed ? 13 : 15, 16, closed ? 13 : 12), 4);
    const double fingerTop = closed ? 10 : 4;
    const double fingerLength = closed ? 7 : 14;
    for (int k = 0; k < 4; ++k)
        add(QRectF(8.5 + k * 3.9, fingerTop + (k == 0 || k == 3 ? 2 : 0), 3.6, fingerLength),
            1.8);
    add(QRectF(closed ? 5 : 3, closed ? 15 : 14, 8, 4), 2);
    p.drawPath(outline.simplified());
    // The gaps between the fingers.
    for (int k = 1; k < 4; ++k)
        p.drawLine(QPointF(8.3 + k * 3.9, fingerTop + 5), QPointF(8.3 + k * 3.9, closed ? 15 : 16));
}

QPixmap draw(int position)
{
    QPixmap pixmap(kSize, kSize);
    // A new pixmap's content is undefined, so it is cleared before painting.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    switch (position) {
    case Crosshair: crosshair(p); break;
    case Glass: glass(p, {14, 14}, 8, 0); break;
    case BoxCrosshair:
        crosshair(p);
        glass(p, {25, 25}, 3.5, 0);
        break;
    case Hand: hand(p, false); break;
    case HandHold: hand(p, true); break;
    case ZoomIn: glass(p, {14, 14}, 8, 1); break;
    case ZoomOut: glass(p, {14, 14}, 8, -1); break;
    default: return {};
    }
    return pixmap;
}

} // namespace

QPixmap picture(int position)
{
    static std::map<int, QPixmap> cache;
    auto it = cache.find(position);
    // A null pixmap is cached as well, so a position without a picture is not tried again.
    if (it == cache.end())
        it = cache.emplace(position, draw(position)).first;
    return it->second;
}

QCursor pointer(int position)
{
    const QPixmap pixmap = picture(position);
    if (pixmap.isNull())
        return QCursor(Qt::CrossCursor);
    // The crosshairs point with their centre, the glasses with the lens centre.
    const bool lens = position == Glass || position == ZoomIn || position == ZoomOut;
    // 14 is the lens centre that draw passes to glass; moving the lens there means changing it
    // here too. The hands share the crosshairs' (16, 16).
    return lens ? QCursor(pixmap, 14, 14) : QCursor(pixmap, 16, 16);
}

} // namespace diagrampointers
