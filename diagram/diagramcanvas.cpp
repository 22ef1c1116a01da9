#include "diagram/diagramcanvas.h"

#include <QPainter>

DiagramCanvas::DiagramCanvas(DiagramModel& model, QWidget* parent)
    : QWidget(parent), model_(model)
{
    setObjectName(QStringLiteral("Diag"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::CrossCursor);
}

void DiagramCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    renderer_.drawGraph(model_, painter, size(), 1.0, true);
    emit drawn(renderer_.statusText());
}
