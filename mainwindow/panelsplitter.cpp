/*
 * Turns mouse and key events of a panel into a drag of a separate bar. A press in the grab zone
 * starts the drag, moves shift only the bar, and the release reports a new height or a switch-off
 * through the host's callbacks. The panel itself is not resized here. Both widgets must share a
 * parent, since their positions are compared directly.
 */
#include "mainwindow/panelsplitter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kGrabZone = 2; // pixels at the panel's top
} // namespace

PanelSplitter::PanelSplitter(QWidget* panel, QWidget* dragBar, Host host)
    : QObject(panel), panel_(panel), bar_(dragBar), host_(std::move(host))
{
    // With tracking on, moves arrive without a pressed button, which the cursor change at the edge
    // needs.
    panel->setMouseTracking(true);
    panel->installEventFilter(this);
}

bool PanelSplitter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != panel_ || !bar_)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || mouse->position().y() >= kGrabZone)
            return false;
        dragging_ = true;
        lastY_ = mouse->globalPosition().y();
        bar_->setGeometry(0, panel_->y(), bar_->parentWidget()->width(), bar_->height());
        bar_->show();
        bar_->raise();
        // The panel hears Escape while the drag lasts; the keys go back afterwards.
        focusBefore_ = QApplication::focusWidget();
        panel_->setFocus();
        return true;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (!dragging_) {
            panel_->setCursor(mouse->position().y() < kGrabZone ? Qt::SizeVerCursor
                                                                : Qt::ArrowCursor);
            return false;
        }
        const double y = mouse->globalPosition().y();
        const int top = std::max(bar_->y() + int(std::lround(y - lastY_)), host_.topBound());
        bar_->move(0, top);
        bar_->raise();
        lastY_ = y;
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (!dragging_)
            return false;
        const int top = bar_->y();
        // The drag ends before the callbacks, so dragging() is already false when they run.
        endDrag();
        if (top > host_.switchOffBelow())
            host_.switchOff();
        else
            host_.resized(panel_->height() - (top - panel_->y()));
        return true;
    }
    case QEvent::KeyPress:
        if (dragging_ && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            endDrag();
            return true;
        }
        return false;
    default: return false;
    }
}

void PanelSplitter::endDrag()
{
    dragging_ = false;
    bar_->hide();
    // The earlier focus widget may have been deleted during the drag.
    if (focusBefore_)
        focusBefore_->setFocus();
    focusBefore_ = nullptr;
}
