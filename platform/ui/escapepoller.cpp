#include "platform/ui/escapepoller.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QWindow>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::NativeGesture:
        return true;
    default:
        return false;
    }
}

// True for a window (or a widget in it) that a modal dialog or pop-up opened during the
// evaluation owns: the evaluation waits for it, so its input goes through.
bool belongsToNewModal(QObject* watched, QWidget* modalAtStart)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == modalAtStart)
        modal = nullptr;
    QWidget* popup = QApplication::activePopupWidget();
    if (!modal && !popup)
        return false;
    if (watched->isWindowType())
        return (modal && static_cast<QObject*>(modal->windowHandle()) == watched)
               || (popup && static_cast<QObject*>(popup->windowHandle()) == watched);
    if (!watched->isWidgetType())
        return false;
    const QWidget* window = static_cast<QWidget*>(watched)->window();
    return window == modal || window == popup;
}

// Drops user input while an evaluation runs; records Escape and close requests.
class InputFilter : public QObject {
public:
    bool escapeDown = false;
    bool escapePressed = false;
    std::vector<QPointer<QWindow>> deferredCloses;
    bool pumping = false; // inside a poll's event processing
    QPointer<QWidget> modalAtStart = QApplication::activeModalWidget();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (isUserInput(type) && belongsToNewModal(watched, modalAtStart))
            return false;
        if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                escapeDown = type == QEvent::KeyPress;
                escapePressed = escapePressed || escapeDown;
            }
            return true;
        }
        // Close requests that arrive while a poll lets events through (the user's, or a
        // timer's) wait; the evaluation's own closes go through.
        if (type == QEvent::Close && pumping && watched->isWindowType()) {
            auto* window = static_cast<QWindow*>(watched);
            if (std::find(deferredCloses.begin(), deferredCloses.end(), window)
                == deferredCloses.end())
                deferredCloses.emplace_back(window);
            event->ignore();
            return true;
        }
        return isUserInput(type);
    }
};

struct EvaluationState {
    int depth = 0;
    qint64 lastPumpMs = 0;
    std::unique_ptr<InputFilter> filter;
};

EvaluationState& state()
{
    static EvaluationState s;
    return s;
}

} // namespace

EvaluationGuard::EvaluationGuard()
{
    EvaluationState& s = state();
    if (s.depth++ > 0)
        return;
    s.filter = std::make_unique<InputFilter>();
    s.lastPumpMs = keystate::clock().nowMs();
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(s.filter.get());
}

EvaluationGuard::~EvaluationGuard()
{
    EvaluationState& s = state();
    if (--s.depth > 0)
        return;
    const std::unique_ptr<InputFilter> filter = std::move(s.filter);
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(filter.get());
    // The close requests run once the evaluation has returned to the event loop.
    for (const QPointer<QWindow>& window : filter->deferredCloses)
        if (window)
            QMetaObject::invokeMethod(
                window.data(), [window] { window->close(); }, Qt::QueuedConnection);
}

bool EvaluationGuard::busy()
{
    return state().depth > 0;
}

bool EventEscapePoller::escapePressed()
{
    EvaluationState& s = state();
    if (!s.filter)
        return false;
    const qint64 now = keystate::clock().nowMs();
    if (now - s.lastPumpMs >= kPumpIntervalMs) {
        s.lastPumpMs = now;
        s.filter->pumping = true;
        QApplication::processEvents(QEventLoop::AllEvents);
        s.filter->pumping = false;
    }
    InputFilter& f = *s.filter;
    const bool pressed = f.escapeDown || f.escapePressed;
    f.escapePressed = false;
    return pressed;
}
