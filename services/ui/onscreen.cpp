#include "services/ui/onscreen.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <vector>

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

bool onScreen(const QRect& frame)
{
    const QList<QRect> areas = availableAreas();
    return areas.isEmpty() || onScreenPosition(frame, areas) == frame.topLeft();
}

// Looks at each shown window for a moment after it is shown, and moves it onto the screen when
// its frame stands beyond it. The frame, and where the window manager has really put the window,
// come with the window manager's answers, which the window may not hear of by an event of its
// own: a shown window is looked at a few times a second for a second and a half after it got its
// frame, however long that took (at most ten seconds on a busy machine).
class ShownWindowKeeper : public QObject {
public:
    ShownWindowKeeper()
    {
        qApp->installEventFilter(this);
        look_.setInterval(kLookMs);
        QObject::connect(&look_, &QTimer::timeout, this, [this] { lookAtShown(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // After the window's own show handling, which places a dialog over its parent.
        const QEvent::Type type = event->type();
        if (type != QEvent::ShowToParent && (type != QEvent::Hide || shown_.empty()))
            return false;
        auto* window = qobject_cast<QWidget*>(watched);
        if (!window || !window->isWindow() || placesItself(window))
            return false;
        const auto entry = std::find_if(shown_.begin(), shown_.end(),
                                        [window](const Shown& s) { return s.window == window; });
        if (type == QEvent::Hide) {
            if (entry != shown_.end())
                shown_.erase(entry);
            return false;
        }
        if (!framesWindows()) {
            // No window manager: the window stands where its geometry says, in a frame the
            // platform draws itself.
            const QRect frame = window->frameGeometry();
            const QPoint target = onScreenPosition(frame, availableAreas());
            if (target != frame.topLeft())
                window->move(window->pos() + (target - frame.topLeft()));
            return false;
        }
        // Until the window manager has framed it, its position may name the frame's corner (a
        // window moved before it was created) or the inner window's: it is looked at once
        // framed, where the frame is known.
        if (entry == shown_.end())
            shown_.push_back({window});
        else
            *entry = {window};
        if (!look_.isActive())
            look_.start();
        return false;
    }

private:
    static constexpr int kLookMs = 50;
    static constexpr int kFramedLooks = 1500 / kLookMs;
    static constexpr int kMostLooks = 10000 / kLookMs;

    struct Shown {
        QPointer<QWidget> window;
        int looks = 0;       // since it was shown
        int framedLooks = 0; // since it got its frame
    };

    void lookAtShown()
    {
        for (Shown& s : shown_) {
            if (!s.window)
                continue;
            ++s.looks;
            if (!framed(s.window))
                continue;
            ++s.framedLooks;
            if (!onScreen(s.window->frameGeometry()))
                keepOnScreen(s.window);
        }
        std::erase_if(shown_, [](const Shown& s) {
            return !s.window || s.framedLooks >= kFramedLooks || s.looks >= kMostLooks;
        });
        if (shown_.empty())
            look_.stop();
    }

    std::vector<Shown> shown_;
    QTimer look_;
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
