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

// The frame a window has, or, before the window manager has framed it, the frame it will get at
// its place: its size with the frame of a framed window of the program around it.
QRect estimatedFrame(const QWidget* window);

// Moves a window placed from stored coordinates fully onto the screen that holds most of it.
void keepOnScreen(QWidget* window);

// From now on every window of the program that is shown (dialogs, boxes, tool windows) is moved
// onto the screen once its frame is known, when its frame would stand beyond the screen's
// available area. Menus and tooltips place themselves. Calling it again changes nothing.
void keepShownWindowsOnScreen();

} // namespace ComBas
