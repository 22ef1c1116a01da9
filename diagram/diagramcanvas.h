#pragma once

#include "diagram/mousemodes.h"
#include "diagram/render/renderer.h"

#include <QPixmap>
#include <QRegion>
#include <QWidget>

class DiagramModel;

// The picture of a diagram window (Diag): keeps the last drawing of its model at scale 1 and
// puts the pointer interaction over it: position read-out, crosshair, zoom box, pan, click
// zoom and the curve legend's drag, hover and clicks.
class DiagramCanvas : public QWidget {
    Q_OBJECT
public:
    // The mouse modes, numbered as the settings store them.
    enum MouseMode { ModePan = 1, ModeZoomIn = 2, ModeZoomOut = 3, ModeZoomBox = 4 };
    // pointerPicture() for the system pointers.
    static constexpr int PointerSizeAll = -1;
    static constexpr int PointerIBeam = -2;

    DiagramCanvas(DiagramModel& model, QWidget* parent = nullptr);

    DiagramRenderer& renderer() { return renderer_; }

    // Draws the model now and repaints at once.
    void redraw();

    // A new mode ends a pan and removes a zoom box or legend frame; a value outside 1..4 is
    // the zoom box.
    void setMouseMode(int mode);
    int mouseMode() const { return mode_; }
    // The crosshair tick of the model; off hides the lines.
    void setCrosshair(bool on);
    // Esc: removes the zoom box or legend frame; a pan goes on.
    void escapeDrag();
    // Zoom about the plot-area centre by 0.5 or 2.
    void zoomIn();
    void zoomOut();
    // Zoom about a point (pixels or axis values); factor 0 stands for 0.5.
    void zoomAtPoint(double x, double y, double factor, bool inPixels);
    // Brings lines, box and pointer up to date at the last mouse point.
    void refreshPointer();

    bool zoomBoxShown() const { return boxShown_; }
    QRectF zoomBox() const { return box_; }
    bool panning() const { return panning_; }
    bool legendDragging() const { return legendDragging_; }
    // The curve (from 1) whose legend entry is under the pointer, 0 for none.
    int hoverCurve() const { return hoverCurve_; }
    const mousemodes::Crosshair& crosshair() const { return crosshair_; }
    // The pointer's picture position (diagrampointers) or PointerSizeAll / PointerIBeam.
    int pointerPicture() const { return pointer_; }

signals:
    // The range text of the drawing just made.
    void drawn(const QString& statusText);
    // "x=...; y=..." at the pointer, on every move.
    void positionText(const QString& text);
    // A left release on the legend entry of the curve in that slot.
    void legendEntryLeftReleased(int curveSlot);
    // Another button released on the legend entry of the curve in that slot.
    void legendEntryRightReleased(int curveSlot, const QPoint& globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void render();
    void ensureDrawn();
    void moved(QPointF p);
    void pressed(Qt::MouseButton button, QPointF p);
    void released(Qt::MouseButton button, QPointF p);
    void setBox(bool shown, const QRectF& box);
    void setCrosshairLines(const mousemodes::Crosshair& lines);
    void hideCrosshair();
    void setPointer(int picture);
    void overlayChanged(const QRectF& area);

    DiagramModel& model_;
    DiagramRenderer renderer_;
    QPixmap picture_;
    QRegion overlayDirty_;
    bool fresh_ = false;

    int mode_ = ModeZoomBox;
    QPointF mouse_;
    QPointF dragStart_;
    bool panning_ = false;
    bool zoomBoxActive_ = false;
    bool legendDragging_ = false;
    bool moveBusy_ = false;
    int hoverCurve_ = 0;
    bool boxShown_ = false;
    QRectF box_;
    mousemodes::Crosshair crosshair_;
    int pointer_ = 0;
};
