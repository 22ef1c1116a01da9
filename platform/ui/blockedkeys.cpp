#include "platform/ui/blockedkeys.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <cstring>
#include <memory>

#if defined(ZV_WITH_XCB)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

namespace windowsystem {
namespace {

bool opened(const QWindow* window, const QWindow* by)
{
    for (const QWindow* w = window; w; w = w->transientParent())
        if (w == by)
            return true;
    return false;
}

#if defined(ZV_WITH_XCB)
// Qt sends a key to the window it last saw take the keyboard, whatever window the window system
// names, and drops it when a modal window blocks that one. Such a key is taken out and sent
// again through the window system, behind a focus change to the modal window; the keys that
// arrive while the sent ones are on their way follow them, so that the order stays.
class BlockedKeyRedirect : public QAbstractNativeEventFilter {
public:
    BlockedKeyRedirect() : focus_(QGuiApplication::focusWindow()) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        const bool sent = event->response_type & 0x80;
        switch (event->response_type & 0x7f) {
        case XCB_FOCUS_IN:
        case XCB_FOCUS_OUT:
            noteFocus(*reinterpret_cast<xcb_focus_in_event_t*>(event));
            return false;
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE:
            break;
        default:
            return false;
        }
        if (sent) { // one of ours coming back
            inFlight_ = std::max(0, inFlight_ - 1);
            return false;
        }
        // A key release has the same layout.
        auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
        const QWindow* target = focus_ ? focus_.data() : ownWindow(key->event);
        const QWindow* modal = target ? blockingModal(target) : nullptr;
        if (!modal && inFlight_ == 0)
            return false;
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
        if (!connection)
            return false;
        if (modal && modal->handle()) {
            const auto window = xcb_window_t(modal->winId());
            if (focusSentTo_ != window) {
                xcb_focus_in_event_t focusIn{};
                focusIn.response_type = XCB_FOCUS_IN;
                focusIn.detail = XCB_NOTIFY_DETAIL_NONLINEAR;
                focusIn.event = window;
                focusIn.mode = XCB_NOTIFY_MODE_NORMAL;
                send(connection, window, &focusIn);
                focusSentTo_ = window;
            }
            key->event = window;
            key->child = XCB_NONE;
        }
        send(connection, key->event, key);
        ++inFlight_;
        xcb_flush(connection);
        return true; // it comes again
    }

private:
    static QWindow* ownWindow(xcb_window_t id)
    {
        for (QWindow* window : QGuiApplication::topLevelWindows())
            if (window->handle() && xcb_window_t(window->winId()) == id)
                return window;
        return nullptr;
    }

    template <typename Event>
    static void send(xcb_connection_t* connection, xcb_window_t to, const Event* event)
    {
        static_assert(sizeof(Event) <= 32);
        char bytes[32] = {}; // every event goes on the wire in 32 bytes
        std::memcpy(bytes, event, sizeof(Event));
        xcb_send_event(connection, false, to, XCB_EVENT_MASK_NO_EVENT, bytes);
    }

    // The window Qt sends keys to, as Qt follows the focus: a window that a modal window blocks
    // does not take it, and the pointer's crossings do not count.
    void noteFocus(const xcb_focus_in_event_t& event)
    {
        if (event.detail == XCB_NOTIFY_DETAIL_POINTER)
            return;
        if ((event.response_type & 0x7f) == XCB_FOCUS_OUT) {
            focus_ = nullptr;
            return;
        }
        focusSentTo_ = XCB_NONE;
        if (QWindow* window = ownWindow(event.event); window && !blockingModal(window))
            focus_ = window;
    }

    QPointer<QWindow> focus_;
    xcb_window_t focusSentTo_ = XCB_NONE;
    int inFlight_ = 0;
};
#endif

struct Redirect {
    int users = 0;
#if defined(ZV_WITH_XCB)
    std::unique_ptr<BlockedKeyRedirect> filter;
#endif
};

Redirect& redirect()
{
    static Redirect r;
    return r;
}

} // namespace

QWindow* blockingModal(const QWindow* window)
{
    QWindow* modal = QGuiApplication::modalWindow();
    if (!window || !modal || !modal->isVisible() || opened(window, modal))
        return nullptr;
    if (modal->modality() == Qt::ApplicationModal)
        return modal;
    // A window-modal window blocks the windows it stands over.
    return modal->modality() == Qt::WindowModal && opened(modal->transientParent(), window)
               ? modal
               : nullptr;
}

void redirectBlockedKeys(bool on)
{
    Redirect& r = redirect();
    r.users = std::max(0, r.users + (on ? 1 : -1));
#if defined(ZV_WITH_XCB)
    auto* app = QCoreApplication::instance();
    if (!app || QGuiApplication::platformName() != u"xcb")
        return;
    if (r.users > 0 && !r.filter) {
        r.filter = std::make_unique<BlockedKeyRedirect>();
        app->installNativeEventFilter(r.filter.get());
    } else if (r.users == 0 && r.filter) {
        app->removeNativeEventFilter(r.filter.get());
        r.filter.reset();
    }
#endif
}

} // namespace windowsystem
