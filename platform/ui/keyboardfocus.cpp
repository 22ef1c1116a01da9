#include "platform/ui/keyboardfocus.h"

#include "platform/ui/keytrace.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#if defined(ZV_WITH_XCB)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#endif

#include <utility>

namespace keyboardfocus {
namespace {

#if defined(ZV_WITH_XCB)
xcb_connection_t* x11Connection()
{
    if (QGuiApplication::platformName() != u"xcb")
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

bool ownWindow(xcb_window_t id)
{
    for (const QWindow* window : QGuiApplication::allWindows())
        if (window->handle() && xcb_window_t(window->winId()) == id)
            return true;
    return false;
}

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

// Refused (BadMatch) while the window is not on the screen yet.
void setFocus(xcb_connection_t* connection, const QWidget* window)
{
    std::free(xcb_request_check(
        connection, xcb_set_input_focus_checked(connection, XCB_INPUT_FOCUS_PARENT,
                                                xcb_window_t(window->winId()), XCB_CURRENT_TIME)));
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

xcb_window_t keyboardFocus(xcb_connection_t* connection)
{
    const Reply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr),
        &std::free);
    return reply ? reply->focus : XCB_NONE;
}

xcb_window_t rootWindow(xcb_connection_t* connection)
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// Whether a window manager runs: one client redirects the root's children's requests to itself.
bool windowManagerRuns(xcb_connection_t* connection)
{
    const std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> root(
        xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, rootWindow(connection)), nullptr),
        &std::free);
    return root && (root->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT) != 0;
}

// Whether the keyboard is with no window of any program: none, the root, or the window manager's
// own window, which it gives the keyboard when it has no window to give it to.
bool withNoWindow(xcb_connection_t* connection, xcb_window_t focus)
{
    if (focus <= 1 || focus == rootWindow(connection))
        return true;
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 1, 24, "_NET_SUPPORTING_WM_CHECK"), nullptr),
        &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false;
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, rootWindow(connection), atom->atom,
                                                XCB_ATOM_WINDOW, 0, 1),
                               nullptr),
        &std::free);
    return reply && xcb_get_property_value_length(reply.get()) >= 4
           && *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get())) == focus;
}

// Whether the keyboard is with a window of another program: the user put it there, or a window
// manager did.
bool withAnotherProgram(xcb_connection_t* connection, xcb_window_t focus)
{
    return !ownWindow(focus) && !withNoWindow(connection, focus);
}

// Watches where the keyboard goes for the whole run. The user's turning away is final: once the
// keyboard leaves the program's windows for another program's window (a click, however short, or
// a chord of the window manager), nothing of the program asks for it until a window of the
// program has it again. While the program starts, only a window manager that starts (or starts
// again) meanwhile and gives the keyboard to another window is answered: the start-up's window
// asks for it again.
class FocusWatch : public QAbstractNativeEventFilter {
public:
    QPointer<QWidget> window;
    std::function<bool()> starting;
    bool turnedAway = false;
    bool managerAtStart = true; // a window manager ran when the start-up began

    void startWatching(QWidget* startupWindow, std::function<bool()> whileStarting,
                       bool managerRuns)
    {
        window = startupWindow;
        starting = std::move(whileStarting);
        turnedAway = false;
        managerAtStart = managerRuns;
        managerLeft_ = false;
        askedBack_ = false;
        managerCame_ = QDeadlineTimer(0);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7f) {
        case XCB_REPARENT_NOTIFY: {
            const auto& reparent = *reinterpret_cast<const xcb_reparent_notify_event_t*>(event);
            if (reparent.window != ours())
                break;
            xcb_connection_t* connection = x11Connection();
            if (connection && reparent.parent == rootWindow(connection)) {
                managerLeft_ = true; // its manager let the window go: it may come again
            } else if (managerLeft_ || !managerAtStart) {
                // A manager that started (or started again) took the window in: it may have
                // given the keyboard elsewhere a moment before, or give it now.
                managerLeft_ = false;
                managerAtStart = true;
                managerCame_ = QDeadlineTimer(kManagerSettlesMs);
            }
            break;
        }
        case XCB_MAP_NOTIFY:
            // Taken in, the window is on the screen again: the keyboard can come now.
            if (askedBack_ && reinterpret_cast<const xcb_map_notify_event_t*>(event)->window == ours())
                QTimer::singleShot(0, QCoreApplication::instance(), [this] { askBack(); });
            break;
        case XCB_FOCUS_IN: {
            const auto& focus = *reinterpret_cast<const xcb_focus_in_event_t*>(event);
            // Back with the program: by a click, a chord's end on its window or a request.
            if (focus.mode == XCB_NOTIFY_MODE_NORMAL && focus.detail != XCB_NOTIFY_DETAIL_POINTER
                && turnedAway && focus.event == shownWithout_ && !shownUntil_.hasExpired()) {
                giveBack(); // the window manager's doing, not the user's
                break;
            }
            if ((focus.mode == XCB_NOTIFY_MODE_NORMAL || focus.mode == XCB_NOTIFY_MODE_UNGRAB)
                && focus.detail != XCB_NOTIFY_DETAIL_POINTER && ownWindow(focus.event)) {
                if (turnedAway)
                    qCDebug(keyTraceLog) << "the keyboard is back with the program";
                turnedAway = false;
                askedBack_ = false;
            }
            break;
        }
        case XCB_FOCUS_OUT: {
            const auto& focus = *reinterpret_cast<const xcb_focus_out_event_t*>(event);
            if (!ownWindow(focus.event) || focus.detail == XCB_NOTIFY_DETAIL_INFERIOR)
                break;
            // A window manager's chord holds the keyboard while the user chooses.
            if (focus.mode == XCB_NOTIFY_MODE_GRAB || focus.mode == XCB_NOTIFY_MODE_WHILE_GRABBED) {
                if (!turnedAway)
                    qCDebug(keyTraceLog) << "a chord of the window manager: the user turns away";
                turnedAway = true;
                break;
            }
            lookAgain(0); // at once: until the keyboard is back, the keys go elsewhere
            break;
        }
        default:
            break;
        }
        return false;
    }

    // Whether the program may ask for the keyboard now.
    bool mayAsk()
    {
        if (!turnedAway)
            return true;
        xcb_connection_t* connection = x11Connection();
        if (!connection)
            return false;
        const xcb_window_t focus = keyboardFocus(connection);
        if (ownWindow(focus))
            return true;
        if (withAnotherProgram(connection, focus))
            away_ = focus;
        return false;
    }

    // A window of the program came up while the user is with another program: a window manager
    // that gives it the keyboard all the same (at once, as it maps it) is answered by handing
    // the keyboard back to the window the user turned to.
    void cameUpWithout(xcb_window_t shown)
    {
        shownWithout_ = shown;
        shownUntil_ = QDeadlineTimer(kShownGivesBackMs);
    }

private:
    static constexpr int kManagerSettlesMs = 3000, kLookMs = 20, kManagerWaitMs = 300;

    xcb_window_t ours() const
    {
        return window && window->windowHandle() && window->windowHandle()->handle()
                   ? xcb_window_t(window->winId())
                   : XCB_NONE;
    }

    bool startingNow() const { return window && window->isVisible() && starting && starting(); }

    // The keyboard left a window of the program. With another program's window, the user's
    // doing, unless a window manager that started (or started again) during the start-up moved
    // it: one that started runs (it takes the root's requests) before it takes the window in; one
    // that starts again shows itself by taking the start-up's window in, which may come a moment
    // after it moved the keyboard. Either is answered at once: until the window has the keyboard
    // again, the keys typed go to the manager's own window and are lost. With no window, the
    // keyboard fell: a manager that starts may come.
    void lookAgain(int waitedMs)
    {
        xcb_connection_t* connection = x11Connection();
        if (!connection || turnedAway)
            return;
        const xcb_window_t focus = keyboardFocus(connection);
        if (ownWindow(focus))
            return;
        const bool starts = startingNow();
        if (starts
            && (!managerCame_.hasExpired() || (!managerAtStart && windowManagerRuns(connection)))) {
            qCDebug(keyTraceLog) << "a starting window manager took the keyboard: asked back";
            askedBack_ = true;
            askBack();
            return;
        }
        // A manager may be on its way: no manager ran, or the one that ran let the window go.
        const bool managerMayCome = starts && (!managerAtStart || managerLeft_);
        if (managerMayCome && waitedMs < kManagerWaitMs) {
            QTimer::singleShot(kLookMs, QCoreApplication::instance(),
                               [this, waitedMs] { lookAgain(waitedMs + kLookMs); });
            return;
        }
        if (withAnotherProgram(connection, focus)) {
            qCDebug(keyTraceLog) << "the user turned to another program's window";
            turnedAway = true;
        }
    }

    // Refused while the window manager has the window off the screen (it takes it in): asked
    // again once it is mapped.
    void askBack()
    {
        xcb_connection_t* connection = x11Connection();
        if (!connection || !askedBack_ || !startingNow() || turnedAway)
            return;
        window->activateWindow();
        setFocus(connection, window);
    }

    void giveBack()
    {
        xcb_connection_t* connection = x11Connection();
        if (!connection || away_ == XCB_NONE)
            return;
        qCDebug(keyTraceLog) << "the window manager gave a window the keyboard the user had "
                                "elsewhere: given back";
        // Refused (BadMatch, BadWindow) where that window has gone meanwhile.
        std::free(xcb_request_check(connection,
                                    xcb_set_input_focus_checked(connection, XCB_INPUT_FOCUS_PARENT,
                                                                away_, XCB_CURRENT_TIME)));
    }

    static constexpr int kShownGivesBackMs = 1500;
    bool askedBack_ = false;
    bool managerLeft_ = false;
    QDeadlineTimer managerCame_{0};
    xcb_window_t away_ = XCB_NONE;         // the other program's window the user turned to
    xcb_window_t shownWithout_ = XCB_NONE; // the window that came up without the keyboard
    QDeadlineTimer shownUntil_{0};
};

FocusWatch& focusWatch()
{
    static FocusWatch watch;
    return watch;
}

// Without a window manager no one hands the keyboard on when it falls to no window, as when the
// one that ran died and the X server took its frames away: the program's window that had the
// keyboard takes it back, as soon as it is on the screen again.
class LostKeyboardWatch : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7f) {
        case XCB_FOCUS_IN: {
            const auto& focus = *reinterpret_cast<const xcb_focus_in_event_t*>(event);
            if (focus.detail != XCB_NOTIFY_DETAIL_POINTER && own(focus.event))
                last_ = focus.event;
            break;
        }
        case XCB_FOCUS_OUT:
            if (reinterpret_cast<const xcb_focus_out_event_t*>(event)->mode ==
                XCB_NOTIFY_MODE_NORMAL)
                takeBack();
            break;
        case XCB_MAP_NOTIFY:
            if (reinterpret_cast<const xcb_map_notify_event_t*>(event)->window == last_)
                takeBack();
            break;
        default:
            break;
        }
        return false;
    }

private:
    static QWindow* own(xcb_window_t id)
    {
        for (QWindow* window : QGuiApplication::allWindows())
            if (window->handle() && xcb_window_t(window->winId()) == id)
                return window;
        return nullptr;
    }

    void takeBack() const
    {
        xcb_connection_t* connection = x11Connection();
        if (focusWatch().turnedAway)
            return; // the keyboard was another program's last
        const QWindow* window = own(last_);
        if (!connection || !window || !window->isVisible()
            || !withNoWindow(connection, keyboardFocus(connection)) || windowManagerRuns(connection))
            return;
        // Refused (BadMatch) while the window is off the screen: its mapping comes next.
        std::free(xcb_request_check(connection,
                                    xcb_set_input_focus_checked(connection, XCB_INPUT_FOCUS_PARENT,
                                                                last_, XCB_CURRENT_TIME)));
        qCDebug(keyTraceLog) << "no window manager and the keyboard with no window: taken back";
    }

    xcb_window_t last_ = XCB_NONE;
};
#endif

} // namespace

void ask(QWidget* window)
{
    if (window && mayTake())
        window->activateWindow();
}

void giveTo(QWidget* target)
{
    if (!target)
        return;
    QWidget* window = target->window();
    if (!window->isVisible() || window->isMinimized() || !window->windowHandle())
        return;
#if defined(ZV_WITH_XCB)
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return;
    const xcb_window_t focus = keyboardFocus(connection);
    if (focus > 1 && focus != rootWindow(connection) && !ownWindow(focus))
        return; // with another program (or its window manager's own window): the user's choice
    if (focusWatch().turnedAway && !ownWindow(focus))
        return; // another program had it last
    setFocus(connection, window);
#else
    window->activateWindow();
#endif
}

namespace {

#if defined(ZV_WITH_XCB)
void watchFocus()
{
    static bool installed = false;
    if (installed || !x11Connection())
        return;
    installed = true;
    QCoreApplication::instance()->installNativeEventFilter(&focusWatch());
    static LostKeyboardWatch lost;
    QCoreApplication::instance()->installNativeEventFilter(&lost);
}
#endif

} // namespace

void keepWhileStarting(QWidget* window, std::function<bool()> starting)
{
#if defined(ZV_WITH_XCB)
    watchFocus();
    xcb_connection_t* connection = x11Connection();
    focusWatch().startWatching(window, std::move(starting),
                               !connection || windowManagerRuns(connection));
#else
    Q_UNUSED(window);
    Q_UNUSED(starting);
#endif
}

bool mayTake()
{
#if defined(ZV_WITH_XCB)
    watchFocus();
    return !x11Connection() || focusWatch().mayAsk();
#else
    return true;
#endif
}

void show(QWidget* window)
{
    if (!window)
        return;
    if (window->isVisible() || mayTake()) {
        window->show();
        return;
    }
    qCDebug(keyTraceLog) << "another program has the keyboard: a window comes up without it";
    const bool without = window->testAttribute(Qt::WA_ShowWithoutActivating);
    window->setAttribute(Qt::WA_ShowWithoutActivating, true);
    window->winId(); // its window handle, for the window system's word
    window->windowHandle()->setProperty("_q_showWithoutActivating", true);
    window->show();
    window->windowHandle()->setProperty("_q_showWithoutActivating", QVariant());
    window->setAttribute(Qt::WA_ShowWithoutActivating, without);
#if defined(ZV_WITH_XCB)
    focusWatch().cameUpWithout(xcb_window_t(window->winId()));
#endif
}

void keepInputMethodWithKeyboard()
{
    static bool connected = false;
    if (connected || !qGuiApp)
        return;
    connected = true;
    QObject::connect(qGuiApp, &QGuiApplication::focusObjectChanged, qGuiApp, [](QObject* object) {
        QWindow* window = QGuiApplication::focusWindow();
        if (!window || object == window->focusObject())
            return;
        qCDebug(keyTraceLog) << "a window without the keyboard moved the input method: set back";
        emit window->focusObjectChanged(window->focusObject());
    });
}

} // namespace keyboardfocus
