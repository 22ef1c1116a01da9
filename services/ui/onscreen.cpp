#include "services/ui/onscreen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace ComBas {

QPoint onScreenPosition(const QRect& frame, const QList<QRect>& screenAreas)
{
    if (screenAreas.isEmpty())
        return frame.topLeft();
    QRect area = screenAreas.front();
    qint64 best = -1;
    for (const QRect& candidate : screenAreas) {
        const QRect common = candidate.intersected(frame);
        const qint64 size = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
        if (size > best) {
            best = size;
            area = candidate;
        }
    }
    const int x = std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width()));
    const int y = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height()));
    return {x, y};
}

void keepOnScreen(QWidget* window)
{
    if (!window)
        return;
    QList<QRect> areas;
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        areas.append(primary->availableGeometry());
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            areas.append(screen->availableGeometry());
    const QRect frame = window->frameGeometry();
    const QPoint target = onScreenPosition(frame, areas);
    if (target != frame.topLeft())
        window->move(window->pos() + (target - frame.topLeft()));
}

} // namespace ComBas
