/*
 * Keeps the model's last drawing as a pixmap and paints crosshair and box over it, so that moving
 * the pointer need not draw the curves again. Mouse events pass through pressed(), moved() and
 * released(), which share the drag flags, the start point and one box that serves both as zoom box
 * and as legend frame. moved() is also called without a mouse event to bring lines, box and
 * pointer up to date after a state change. Pixel positions are converted with the transform of the
 * last drawing, so ensureDrawn() comes before such work.
 */
#include "diagram/diagramcanvas.h"

#include "diagram/model/diagrammodel.h"
#include "diagram/pointers.h"
#include "services/numberformat.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace {

const QColor kCrosshairColor(128, 128, 255);

QRectF lineArea(const std::optional<QLineF>& line)
{
    // A vertical line at x 50 from y 10 to 90 gives 48..52 by 8..92. Without the margin its
    // rectangle would have no width, and overlayChanged() would ignore it as empty. The same
    // happens on purpose for a line that is not set.
    return line ? QRectF(line->p1(), line->p2()).normalized().adjusted(-2, -2, 2, 2) : QRectF();
}

} // namespace

DiagramCanvas::DiagramCanvas(DiagramModel& model, QWidget* parent)
    : QWidget(parent), model_(model)
{
    setObjectName(QStringLiteral("Diag"));
    // Qt does not clear the background before painting; paintEvent() covers it with the picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves would arrive only while a button is held, and the read-out,
    // crosshair and legend hover need them all the time.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::CrossCursor);
}

// --- drawing -----------------------------------------------------------------------------

void DiagramCanvas::render()
{
    if (size().isEmpty()) { // not laid out yet
        picture_ = QPixmap();
        return;
    }
    const qreal ratio = devicePixelRatioF();
    // At a ratio of 1.5 a widget of 400 x 300 gets 600 x 450 real pixels. With the ratio set on
    // the pixmap the painter still works in 400 x 300 units, the same as the mouse positions.
    picture_ = QPixmap(size() * ratio);
    picture_.setDevicePixelRatio(ratio);
    QPainter painter(&picture_);
    renderer_.drawGraph(model_, painter, size(), 1.0, true);
    emit drawn(renderer_.statusText());
}

void DiagramCanvas::redraw()
{
    render();
    if (!isVisible())
        return;
    // repaint() calls paintEvent() before it returns; the flag tells it that the picture has just
    // been made, so the model is not drawn twice.
    fresh_ = true;
    repaint();
    fresh_ = false;
}

// The mouse works with the transform of the last drawing; one at this size is needed.
void DiagramCanvas::ensureDrawn()
{
    // Rounding matters with fractional ratios: width 401 at 1.25 is stored as 501 pixels, which
    // reads back as 400.8 and rounds to 401 again.
    if (picture_.isNull() || picture_.deviceIndependentSize().toSize() != size())
        render();
}

void DiagramCanvas::paintEvent(QPaintEvent* event)
{
    // Only the lines or the box moved: the picture stays.
    const bool overlayOnly = !picture_.isNull() &&
                             picture_.deviceIndependentSize().toSize() == size() &&
                             (event->region() - overlayDirty_).isEmpty();
    // The noted area is used up by this paint. If it stayed, a later full repaint could be taken
    // for a mere overlay change and show an old picture.
    overlayDirty_ = QRegion();
    // A paint that reaches beyond the overlay's area, as after a resize, draws the model again.
    if (!fresh_ && !overlayOnly)
        render();
    QPainter painter(this);
    painter.drawPixmap(0, 0, picture_);
    painter.setPen(kCrosshairColor);
    if (crosshair_.vertical)
        painter.drawLine(*crosshair_.vertical);
    if (crosshair_.horizontal)
        painter.drawLine(*crosshair_.horizontal);
    if (boxShown_) {
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        // A pen one pixel wide draws the right and bottom edges one pixel further out, so the
        // rectangle is made smaller to stay within the box.
        painter.drawRect(box_.adjusted(0, 0, -1, -1));
    }
}

void DiagramCanvas::overlayChanged(const QRectF& area)
{
    if (area.isEmpty())
        return;
    const QRect r = area.toAlignedRect();
    // The area is noted before the update, because paintEvent() compares its region with it.
    // Several changes add up, as Qt may merge their updates into one paint.
    overlayDirty_ += r;
    update(r);
}

void DiagramCanvas::setBox(bool shown, const QRectF& box)
{
    if (shown == boxShown_ && box == box_)
        return;
    // The old place is marked for repainting to erase the box, and the new place below to show it.
    // Hiding leaves the coordinates in box_, and released() relies on that after a legend drag.
    if (boxShown_)
        overlayChanged(box_.adjusted(-2, -2, 2, 2));
    boxShown_ = shown;
    box_ = box;
    if (boxShown_)
        overlayChanged(box_.adjusted(-2, -2, 2, 2));
}

void DiagramCanvas::setCrosshairLines(const mousemodes::Crosshair& lines)
{
    if (lines.vertical == crosshair_.vertical && lines.horizontal == crosshair_.horizontal)
        return;
    overlayChanged(lineArea(crosshair_.vertical));
    overlayChanged(lineArea(crosshair_.horizontal));
    crosshair_ = lines;
    overlayChanged(lineArea(crosshair_.vertical));
    overlayChanged(lineArea(crosshair_.horizontal));
}

void DiagramCanvas::hideCrosshair()
{
    setCrosshairLines({});
}

void DiagramCanvas::setPointer(int picture)
{
    if (picture == pointer_)
        return;
    pointer_ = picture;
    if (picture == PointerSizeAll)
        setCursor(Qt::SizeAllCursor);
    else if (picture == PointerIBeam)
        setCursor(Qt::IBeamCursor);
    else
        setCursor(diagrampointers::pointer(picture));
}

// --- commands ----------------------------------------------------------------------------

void DiagramCanvas::setMouseMode(int mode)
{
    mode_ = mode >= ModePan && mode <= ModeZoomBox ? mode : ModeZoomBox;
    panning_ = false;
    if (boxShown_) {
        // The flag must fall before moved() is called, which would otherwise bring the box back at
        // once.
        zoomBoxActive_ = false;
        setBox(false, box_);
        moved(mouse_);
    }
}

void DiagramCanvas::setCrosshair(bool on)
{
    model_.crosshairs = on;
    if (!on)
        hideCrosshair();
}

void DiagramCanvas::escapeDrag()
{
    setBox(false, box_);
    // Both flags are cleared before moved() runs, since each of them makes it show the box again.
    zoomBoxActive_ = false;
    legendDragging_ = false;
    moved(mouse_);
}

void DiagramCanvas::zoomIn()
{
    ensureDrawn();
    const QPointF c = mousemodes::plotRect(model_.plotArea, size()).center();
    zoomAtPoint(c.x(), c.y(), 0, true);
}

void DiagramCanvas::zoomOut()
{
    ensureDrawn();
    const QPointF c = mousemodes::plotRect(model_.plotArea, size()).center();
    zoomAtPoint(c.x(), c.y(), 2, true);
}

void DiagramCanvas::zoomAtPoint(double x, double y, double factor, bool inPixels)
{
    ensureDrawn();
    model_.zoomAtPoint(x, y, factor, inPixels, size());
}

void DiagramCanvas::refreshPointer()
{
    moved(mouse_);
}

// --- mouse -------------------------------------------------------------------------------

void DiagramCanvas::mousePressEvent(QMouseEvent* event)
{
    pressed(event->button(), event->position());
}

void DiagramCanvas::mouseMoveEvent(QMouseEvent* event)
{
    moved(event->position());
}

void DiagramCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    released(event->button(), event->position());
}

void DiagramCanvas::focusOutEvent(QFocusEvent* event)
{
    hideCrosshair();
    QWidget::focusOutEvent(event);
}

void DiagramCanvas::leaveEvent(QEvent* event)
{
    hideCrosshair();
    emit positionText(QString()); // a readout of where the pointer no longer is
    QWidget::leaveEvent(event);
}

void DiagramCanvas::moved(QPointF p)
{
    // The point is stored even when the move itself is skipped, so that a later refreshPointer()
    // works with the newest position.
    mouse_ = p;
    if (moveBusy_) // a move arriving while a pan redraws
        return;
    // The flag is cleared only at the end of the function. An early return added in between would
    // block later moves.
    moveBusy_ = true;
    ensureDrawn();
    const QSize surface = size();
    const qint32 H = surface.height();

    emit positionText(QStringLiteral("x=") +
                         ComBas::formatNumber(model_.pixelToX(p.x()), model_.readoutFormats[0]) +
                         QStringLiteral("; y=") +
                         ComBas::formatNumber(model_.pixelToY(p.y(), H), model_.readoutFormats[1]));

    if (model_.crosshairs)
        setCrosshairLines(mousemodes::crosshairLines(model_.plotArea, surface, p));
    else
        hideCrosshair();

    // 0 means that no pointer is chosen yet. Later steps overrule earlier ones: a pan overrules
    // the box, and the legend overrules both.
    int candidate = 0;
    if (zoomBoxActive_) {
        const double ratio =
            model_.squareView ? mousemodes::squaredRatio(model_.plotArea, surface) : 0;
        setBox(true, mousemodes::zoomBoxRect(dragStart_, p, ratio, box_));
        candidate = diagrampointers::BoxCrosshair;
    } else if (boxShown_) {
        // pressed() uses the same strict comparison, so the glass appears exactly where a press
        // zooms into the box.
        const bool inside = box_.left() < p.x() && p.x() < box_.right() && box_.top() < p.y() &&
                            p.y() < box_.bottom();
        candidate = inside ? diagrampointers::Glass : diagrampointers::Crosshair;
    }

    if (panning_) {
        // The shift is measured from the last point that took effect: start 200 and pointer 190
        // give 10. The start moves on only when the view did, so a shift without effect counts
        // again in the next move.
        if (mousemodes::panView(model_, surface, dragStart_.x() - p.x(),
                                dragStart_.y() - p.y())) {
            model_.redraw();
            dragStart_ = p;
        }
        candidate = diagrampointers::HandHold;
    }

    const PixelRect& legend = model_.legendBox;
    // The legend's right and bottom are distances from the far edges of the surface. With width
    // 600, left 400 and right 50 the frame is 150 wide; gripped at x 420 and moved to 430, its
    // left edge goes to 410.
    if (legendDragging_)
        setBox(true, QRectF(p.x() + legend.left - dragStart_.x(),
                            p.y() + legend.top - dragStart_.y(),
                            surface.width() - legend.right - legend.left,
                            H - legend.bottom - legend.top));

    hoverCurve_ = 0;
    if (model_.showCurveLegend) {
        for (int n = 1; n <= model_.plotCount && n <= int(model_.plots.size()); ++n) {
            const PlotData& c = model_.plots[size_t(n - 1)];
            const PixelRect& b = c.legendBox;
            // Unlike in the legend's own box, right and bottom of an entry are positions and are
            // compared with the pointer directly. The first matching entry wins.
            if (c.visible && c.inLegend && b.left <= p.x() && p.x() <= b.right &&
                b.top <= p.y() && p.y() <= b.bottom) {
                hoverCurve_ = n;
                candidate = PointerIBeam;
                break;
            }
        }
        if (hoverCurve_ == 0 && mousemodes::inLegendBox(legend, surface, p))
            candidate = PointerSizeAll;
    }

    if (candidate == 0) {
        switch (mode_) {
        case ModePan: candidate = diagrampointers::Hand; break;
        case ModeZoomIn: candidate = diagrampointers::ZoomIn; break;
        case ModeZoomOut: candidate = diagrampointers::ZoomOut; break;
        default: candidate = diagrampointers::Crosshair; break;
        }
    }
    setPointer(candidate);
    moveBusy_ = false;
}

void DiagramCanvas::pressed(Qt::MouseButton button, QPointF p)
{
    mouse_ = p;
    ensureDrawn();
    const QSize surface = size();
    // The legend is tested first, so a press on it neither zooms nor pans, whatever the mode.
    if (model_.showCurveLegend && mousemodes::inLegendBox(model_.legendBox, surface, p)) {
        if (hoverCurve_ == 0) { // on an entry the release acts
            dragStart_ = p;
            legendDragging_ = true;
        }
        return;
    }
    const bool left = button == Qt::LeftButton, right = button == Qt::RightButton;
    // The right button does the opposite of the mode: in zoom-in mode left passes 0, which stands
    // for 0.5, and right passes 2; in zoom-out mode they swap.
    if ((mode_ == ModeZoomIn && left) || (mode_ == ModeZoomOut && right)) {
        zoomAtPoint(p.x(), p.y(), 0, true);
        return;
    }
    if ((mode_ == ModeZoomIn && right) || (mode_ == ModeZoomOut && left)) {
        zoomAtPoint(p.x(), p.y(), 2, true);
        return;
    }
    if (mode_ == ModePan && left && !panning_) {
        // The view is saved once at the start, so the whole pan is a single undo step.
        model_.pushViewUndo();
        dragStart_ = p;
        panning_ = true;
        moved(p);
        return;
    }
    if (mode_ == ModeZoomBox && left && !boxShown_) {
        dragStart_ = p;
        zoomBoxActive_ = true;
        // The box starts at 1 x 1; moved() stretches it from the start point while zoomBoxActive_
        // is set.
        setBox(true, QRectF(p.x(), p.y(), 1, 1));
        return;
    }
    // Pressing the right button during the drag gives the box up without zooming.
    if (right && zoomBoxActive_) {
        zoomBoxActive_ = false;
        setBox(false, box_);
        moved(p);
        return;
    }
    if (!boxShown_)
        return;
    // A finished box: a press inside zooms to it, any press removes it.
    if (box_.left() < p.x() && p.x() < box_.right() && box_.top() < p.y() &&
        p.y() < box_.bottom()) {
        if (mousemodes::zoomToBox(model_, surface, box_))
            model_.redraw();
    }
    // In zoom box mode, the press that removes a finished box does not start a new one, because
    // the test above asks for no box to be shown.
    setBox(false, box_);
}

void DiagramCanvas::released(Qt::MouseButton button, QPointF p)
{
    mouse_ = p;
    panning_ = false;
    if (zoomBoxActive_) {
        // The size of the box decides whether it stays. One that is kept waits as a finished box
        // for the next press.
        setBox(mousemodes::keepsZoomBox(box_), box_);
        zoomBoxActive_ = false;
        return;
    }
    if (legendDragging_) {
        setBox(false, box_);
        legendDragging_ = false;
        // The frame is hidden by now, but box_ still holds its last place. Its corner is rounded
        // to whole pixels and becomes the legend's position.
        model_.legendBox.left = qint32(std::nearbyint(box_.left()));
        model_.legendBox.top = qint32(std::nearbyint(box_.top()));
        if (model_.curveLegendOpts.isEmpty())
            model_.curveLegendOpts.append(QString());
        model_.curveLegendOpts[0] = QStringLiteral("manual");
        model_.curveLegendAtDefault = false;
        model_.redraw();
        return;
    }
    // The entry is the one found by the last move. It counts from 1, while the signals carry a
    // slot from 0.
    if (hoverCurve_ > 0) {
        if (button == Qt::LeftButton)
            emit legendEntryLeftReleased(hoverCurve_ - 1);
        else
            emit legendEntryRightReleased(hoverCurve_ - 1, mapToGlobal(p).toPoint());
    }
}
