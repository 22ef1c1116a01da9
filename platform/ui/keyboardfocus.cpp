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

// Whether the user holds a chord's modifier or a pointer button now: the focus moved at the
// user's hand.
bool userAtWork(xcb_connection_t* connection)
{
    constexpr uint16_t kChordOrClick = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4
                                       | XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3;
    const Reply<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, rootWindow(connection)),
                                nullptr),
        &std::free);
    return pointer && (pointer->mask & kChordOrClick) != 0;
}

// Watches the start-up's window: a window manager taking it into its care (it starts) and the
// keyboard leaving it without the user's hand.
class StartupFocus : public QAbstractNativeEventFilter {
public:
    QPointer<QWidget> window;
    std::function<bool()> starting;
    bool turnedAway = false;
    bool managerAtStart = true; // a window manager ran when the start-up began

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t" || !window || !starting || !starting())
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7f) {
        case XCB_REPARENT_NOTIFY:
            // A window manager took the window in: it may give the keyboard elsewhere now.
            if (reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->window == ours())
                managerCame_ = QDeadlineTimer(kManagerSettlesMs);
            break;
        case XCB_MAP_NOTIFY:
            // Taken in, the window is on the screen again: the keyboard can come now.
            if (askedBack_ && reinterpret_cast<const xcb_map_notify_event_t*>(event)->window == ours())
                QTimer::singleShot(0, QCoreApplication::instance(), [this] { askBack(); });
            break;
        case XCB_FOCUS_IN: {
            const auto& focus = *reinterpret_cast<const xcb_focus_in_event_t*>(event);
            if (focus.mode == XCB_NOTIFY_MODE_NORMAL && focus.detail != XCB_NOTIFY_DETAIL_POINTER
                && ownWindow(focus.event)) {
                turnedAway = false; // back with the program (not the end of a chord's grab)
                askedBack_ = false;
            }
            break;
        }
        case XCB_FOCUS_OUT: {
            const auto& focus = *reinterpret_cast<const xcb_focus_out_event_t*>(event);
            if (focus.event != ours() || focus.detail == XCB_NOTIFY_DETAIL_INFERIOR)
                break;
            // A window manager's chord holds the keyboard while the user chooses.
            if (focus.mode == XCB_NOTIFY_MODE_GRAB || focus.mode == XCB_NOTIFY_MODE_WHILE_GRABBED) {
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

private:
    static constexpr int kManagerSettlesMs = 3000, kLookMs = 20, kManagerWaitMs = 300;

    xcb_window_t ours() const
    {
        return window && window->windowHandle() && window->windowHandle()->handle()
                   ? xcb_window_t(window->winId())
                   : XCB_NONE;
    }

    // The keyboard left the window: the user's doing, unless a window manager that starts (or
    // starts again) moved it while no chord's modifier or button is held. A manager that started
    // since the start-up runs already (it takes the root's requests before it manages a window);
    // one that starts again shows itself by taking the window in, which may come a moment after
    // it moved the keyboard.
    void lookAgain(int waitedMs)
    {
        xcb_connection_t* connection = x11Connection();
        if (!connection || !window || !window->isVisible() || !starting || !starting()
            || turnedAway)
            return;
        const xcb_window_t focus = keyboardFocus(connection);
        if (ownWindow(focus))
            return;
        if (userAtWork(connection)) {
            qCDebug(keyTraceLog) << "the user turned to another window during the start-up";
            turnedAway = true;
            return;
        }
        const bool managerStarted = !managerAtStart && windowManagerRuns(connection);
        if (!managerStarted && managerCame_.hasExpired()) {
            if (waitedMs < kManagerWaitMs) {
                QTimer::singleShot(kLookMs, QCoreApplication::instance(),
                                   [this, waitedMs] { lookAgain(waitedMs + kLookMs); });
                return;
            }
            qCDebug(keyTraceLog) << "the keyboard went to another window during the start-up";
            turnedAway = true;
            return;
        }
        qCDebug(keyTraceLog) << "a starting window manager gave the keyboard away: asked back";
        askedBack_ = true;
        askBack();
    }

    // Refused while the window manager has the window off the screen (it takes it in): asked
    // again once it is mapped.
    void askBack()
    {
        xcb_connection_t* connection = x11Connection();
        if (!connection || !askedBack_ || !window || !window->isVisible() || !starting
            || !starting() || turnedAway)
            return;
        window->activateWindow();
        setFocus(connection, window);
    }

    bool askedBack_ = false;
    QDeadlineTimer managerCame_{0};
};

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

StartupFocus& startupFocus()
{
    static StartupFocus watch;
    return watch;
}
#endif

} // namespace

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
    setFocus(connection, window);
#else
    window->activateWindow();
#endif
}

void keepWhileStarting(QWidget* window, std::function<bool()> starting)
{
#if defined(ZV_WITH_XCB)
    StartupFocus& watch = startupFocus();
    static bool installed = false;
    if (!installed && x11Connection()) {
        installed = true;
        QCoreApplication::instance()->installNativeEventFilter(&watch);
    }
    static LostKeyboardWatch lost;
    static bool lostInstalled = false;
    if (!lostInstalled && x11Connection()) {
        lostInstalled = true;
        QCoreApplication::instance()->installNativeEventFilter(&lost);
    }
    watch.window = window;
    watch.starting = std::move(starting);
    watch.turnedAway = false;
    if (xcb_connection_t* connection = x11Connection())
        watch.managerAtStart = windowManagerRuns(connection);
#else
    Q_UNUSED(window);
    Q_UNUSED(starting);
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
