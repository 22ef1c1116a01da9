#include "services/ui/onscreen.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace ComBas {
namespace {

QList<QRect> availableAreas()
{
    QList<QRect> areas;
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        areas.append(primary->availableGeometry());
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            areas.append(screen->availableGeometry());
    return areas;
}

bool framed(const QWidget* window)
{
    return window->frameGeometry() != window->geometry();
}

// Windows that place themselves, or that are no windows of their own on the screen.
bool placesItself(const QWidget* window)
{
    switch (window->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop:
    case Qt::SubWindow:
    case Qt::ForeignWindow:
        return true;
    default:
        return window->windowFlags().testFlag(Qt::BypassWindowManagerHint);
    }
}

// Whether a window manager puts frames around the windows.
bool framesWindows()
{
    const QString platform = QGuiApplication::platformName();
    return platform != u"offscreen" && !platform.startsWith(u"minimal");
}

// The frame around a window's inner area: its own once framed, else that of a framed window of
// the program.
QMargins frameMargins(const QWidget* window)
{
    const auto around = [](const QWidget* w) {
        const QRect f = w->frameGeometry(), g = w->geometry();
        return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(),
                        f.bottom() - g.bottom());
    };
    if (framed(window))
        return around(window);
    for (const QWidget* other : QApplication::topLevelWidgets())
        if (other != window && other->isVisible() && !placesItself(other) && framed(other))
            return around(other);
    return {};
}

bool onScreen(const QRect& frame)
{
    const QList<QRect> areas = availableAreas();
    return areas.isEmpty() || onScreenPosition(frame, areas) == frame.topLeft();
}

// Looks at each shown window for a moment after it is shown, and moves it onto the screen when
// its frame stands beyond it. The frame, and where the window manager has really put the window,
// come with the window manager's answers, which the window may not hear of by an event of its
// own: the shown windows are looked at a few times a second, for a second and a half.
class ShownWindowKeeper : public QObject {
public:
    ShownWindowKeeper()
    {
        qApp->installEventFilter(this);
        look_.setInterval(50);
        QObject::connect(&look_, &QTimer::timeout, this, [this] { lookAtShown(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // After the window's own show handling, which places a dialog over its parent.
        const QEvent::Type type = event->type();
        if (type != QEvent::ShowToParent && (type != QEvent::Hide || shown_.isEmpty()))
            return false;
        auto* window = qobject_cast<QWidget*>(watched);
        if (!window || !window->isWindow() || placesItself(window))
            return false;
        if (type == QEvent::Hide) {
            shown_.removeAll(window);
            return false;
        }
        // Not framed yet: the frame it will get is that of the program's framed windows, around
        // the inner window where the window system will put it.
        const QMargins margins = frameMargins(window);
        const QRect frame = window->geometry().marginsAdded(margins);
        const QPoint target = onScreenPosition(frame, availableAreas());
        if (target != frame.topLeft())
            window->setGeometry(window->geometry().translated(target - frame.topLeft()));
        if (framesWindows() && !shown_.contains(window)) {
            shown_.append(window);
            looks_ = 0;
            if (!look_.isActive())
                look_.start();
        }
        return false;
    }

private:
    void lookAtShown()
    {
        shown_.removeAll(nullptr);
        for (const QPointer<QWidget>& window : std::as_const(shown_))
            if (framed(window) && !onScreen(window->frameGeometry()))
                keepOnScreen(window);
        if (shown_.isEmpty() || ++looks_ >= 30) {
            shown_.clear();
            look_.stop();
        }
    }

    QList<QPointer<QWidget>> shown_;
    QTimer look_;
    int looks_ = 0;
};

} // namespace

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

QRect estimatedFrame(const QWidget* window)
{
    if (!window)
        return {};
    const QRect frame = window->frameGeometry();
    if (framed(window) || window->isVisible())
        return frame;
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other == window || !other->isVisible() || placesItself(other) || !framed(other))
            continue;
        // Placed by its frame's corner (the window manager puts the frame there).
        return QRect(window->pos(), window->size() + other->frameGeometry().size() -
                                        other->geometry().size());
    }
    return frame;
}

void keepOnScreen(QWidget* window)
{
    if (!window)
        return;
    const QRect frame = estimatedFrame(window);
    const QPoint target = onScreenPosition(frame, availableAreas());
    if (target != frame.topLeft())
        window->move(window->pos() + (target - frame.topLeft()));
}

void keepShownWindowsOnScreen()
{
    if (!qApp)
        return;
    static QPointer<QObject> keeper;
    if (!keeper)
        keeper = new ShownWindowKeeper; // lives as long as the application
    keeper->setParent(qApp);
}

} // namespace ComBas
