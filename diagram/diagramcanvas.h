#pragma once

#include "diagram/render/renderer.h"

#include <QWidget>

class DiagramModel;

// The picture of a diagram window (Diag): draws its model at scale 1 on every repaint.
class DiagramCanvas : public QWidget {
    Q_OBJECT
public:
    DiagramCanvas(DiagramModel& model, QWidget* parent = nullptr);

    DiagramRenderer& renderer() { return renderer_; }

signals:
    // The range text of the drawing just made.
    void drawn(const QString& statusText);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DiagramModel& model_;
    DiagramRenderer renderer_;
};
