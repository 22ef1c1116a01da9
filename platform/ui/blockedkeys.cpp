#include "platform/ui/blockedkeys.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstring>
#include <deque>
#include <iterator>
#include <memory>
#include <utility>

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
    BlockedKeyRedirect() : focus_(QGuiApplication::focusWindow())
    {
        if (focus_ && focus_->modality() == Qt::NonModal)
            plainFocus_ = focus_;
    }

    // Keys sent again that have not come back yet.
    int inFlight() const { return inFlight_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        const bool sent = event->response_type & 0x80;
        switch (event->response_type & 0x7f) {
        case XCB_FOCUS_IN:
        case XCB_FOCUS_OUT: {
            const auto& focus = *reinterpret_cast<xcb_focus_in_event_t*>(event);
            // Ours, for a modal window that has gone since: Qt would send the keys after it
            // to a hidden window.
            if (sent && !shown(focus.event))
                return true;
            noteFocus(focus);
            return false;
        }
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE:
            break;
        default:
            return false;
        }
        // A key release has the same layout.
        auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
        QWindow* target = focus_ ? focus_.data() : ownWindow(key->event);
        // Qt drops a key for a window that is hidden, and sends every key to the window it last
        // saw take the focus: a key for a box that has gone since (the window system still sent
        // it there, or it was sent there again) goes again, behind a focus change, to the window
        // that takes the keys now.
        QWindow* sendTo = nullptr;
        if (!shown(key->event))
            sendTo = target = successor(ownWindow(key->event));
        if (sent) { // one of ours coming back
            inFlight_ = std::max(0, inFlight_ - 1);
            if (!sendTo) {
                // Where a modal window has come since, it goes there in turn.
                QWindow* to = ownWindow(key->event);
                if (!to || !blockingModal(to))
                    return false;
                target = to;
            }
        }
        if (QWindow* modal = target ? blockingModal(target) : nullptr) {
            if (target->isVisible())
                redirectedFrom_ = target;
            sendTo = modal;
        }
        if (!sendTo && inFlight_ == 0)
            return false;
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
        if (!connection)
            return false;
        if (sendTo && sendTo->handle()) {
            const auto window = xcb_window_t(sendTo->winId());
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

    // False for a window of the program that is hidden or no longer exists: the window system
    // sends keys only to windows of the program, or they are ours, sent to one.
    static bool shown(xcb_window_t id)
    {
        for (const QWindow* window : QGuiApplication::allWindows())
            if (window->handle() && xcb_window_t(window->winId()) == id)
                return window->isVisible();
        return false;
    }

    // The window that takes the keys once gone (nullptr: deleted) has gone: the one whose keys
    // went to the box, else the one with the focus, else the nearest shown one it stood over.
    QWindow* successor(const QWindow* gone) const
    {
        if (redirectedFrom_ && redirectedFrom_->isVisible())
            return redirectedFrom_.data();
        if (QWindow* focus = QGuiApplication::focusWindow(); focus && focus->isVisible())
            return focus;
        if (focus_ && focus_->isVisible())
            return focus_.data();
        if (plainFocus_ && plainFocus_->isVisible())
            return plainFocus_.data();
        for (QWindow* w = gone ? gone->transientParent() : nullptr; w; w = w->transientParent())
            if (w->isVisible())
                return w;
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
        QWindow* window = ownWindow(event.event);
        if (window && !blockingModal(window))
            focus_ = window;
        if (window && window->modality() == Qt::NonModal)
            plainFocus_ = window;
    }

    QPointer<QWindow> focus_;
    QPointer<QWindow> redirectedFrom_; // the window whose keys went to a modal one last
    QPointer<QWindow> plainFocus_;     // the last window that took the focus and is no modal one
    xcb_window_t focusSentTo_ = XCB_NONE;
    int inFlight_ = 0;
};
#endif

#if defined(ZV_WITH_XCB)
// Numbers the keys the window system sends, in the order it sends them, until Qt delivers them.
class KeyOrderWatch : public QAbstractNativeEventFilter {
public:
    quint64 lastPress = 0; // the number of the last key press

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const bool press = (event->response_type & 0x7f) == XCB_KEY_PRESS;
        if (!press && (event->response_type & 0x7f) != XCB_KEY_RELEASE)
            return false;
        const auto& key = *reinterpret_cast<const xcb_key_press_event_t*>(event);
        constexpr std::size_t kKept = 256; // keys Qt took otherwise (a dead key's press) go
        if (seen_.size() == kKept)
            seen_.pop_front();
        seen_.push_back({key.time, key.detail, press, ++count_});
        if (press)
            lastPress = count_;
        return false;
    }

    // The number of the key Qt delivers as event, which leaves the watch with those before it
    // (Qt delivers keys in the order they came, but those an input method took); 0 when unseen.
    quint64 take(const QKeyEvent& event)
    {
        const bool press = event.type() == QEvent::KeyPress;
        const auto it = std::find_if(seen_.begin(), seen_.end(), [&](const Seen& seen) {
            return seen.press == press && seen.code == event.nativeScanCode()
                   && seen.time == quint32(event.timestamp());
        });
        if (it == seen_.end())
            return 0;
        const quint64 number = it->number;
        seen_.erase(seen_.begin(), std::next(it));
        return number;
    }

private:
    struct Seen {
        quint32 time;
        quint32 code;
        bool press;
        quint64 number;
    };
    std::deque<Seen> seen_;
    quint64 count_ = 0;
};

KeyOrderWatch& keyOrderWatch()
{
    static KeyOrderWatch watch;
    return watch;
}
#endif

struct Redirect {
    int users = 0;
#if defined(ZV_WITH_XCB)
    std::unique_ptr<BlockedKeyRedirect> filter;
    QDeadlineTimer lingerUntil; // the last off: how long the filter waits for its keys
#endif
};

Redirect& redirect()
{
    static Redirect r;
    return r;
}

#if defined(ZV_WITH_XCB)
// The filter goes once the keys it sent again have come back (without it they would reach a
// window that has gone, and be dropped), a second after the last off at most.
void removeWhenBack()
{
    constexpr int kPollMs = 10;
    Redirect& r = redirect();
    auto* app = QCoreApplication::instance();
    if (r.users > 0 || !r.filter || !app)
        return;
    if (r.filter->inFlight() > 0 && !r.lingerUntil.hasExpired()) {
        QTimer::singleShot(kPollMs, app, [] { removeWhenBack(); });
        return;
    }
    app->removeNativeEventFilter(r.filter.get());
    r.filter.reset();
}
#endif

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

void watchKeyOrder()
{
#if defined(ZV_WITH_XCB)
    static bool installed = false;
    if (auto* app = QCoreApplication::instance(); app && !std::exchange(installed, true))
        app->installNativeEventFilter(&keyOrderWatch());
#endif
}

quint64 keyOrder(const QEvent& event)
{
#if defined(ZV_WITH_XCB)
    if (event.type() == QEvent::InputMethod)
        return keyOrderWatch().lastPress;
    if ((event.type() == QEvent::KeyPress || event.type() == QEvent::KeyRelease)
        && event.spontaneous())
        return keyOrderWatch().take(static_cast<const QKeyEvent&>(event));
#else
    Q_UNUSED(event);
#endif
    return 0;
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
        constexpr int kLingerMs = 1000;
        r.lingerUntil.setRemainingTime(kLingerMs);
        removeWhenBack();
    }
#endif
}

} // namespace windowsystem
