#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

class QWidget;

namespace ComBas {

// The top-left corner that puts frame fully on the screen area that holds most of it (the
// first area when none holds any of it). A frame larger than the area keeps its top-left corner
// on the area.
QPoint onScreenPosition(const QRect& frame, const QList<QRect>& screenAreas);

// Moves a window placed from stored coordinates fully onto the screen that holds most of it.
void keepOnScreen(QWidget* window);

} // namespace ComBas
