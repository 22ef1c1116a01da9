#include "platform/ui/blockedkeys.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <algorithm>
#include <memory>

#if defined(ZV_WITH_XCB)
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
class BlockedKeyRedirect : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto kind = static_cast<xcb_generic_event_t*>(message)->response_type & 0x7f;
        if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE)
            return false;
        // A key release has the same layout.
        auto* key = static_cast<xcb_key_press_event_t*>(message);
        for (const QWindow* window : QGuiApplication::topLevelWindows()) {
            if (!window->handle() || xcb_window_t(window->winId()) != key->event)
                continue;
            if (const QWindow* modal = blockingModal(window); modal && modal->handle()) {
                key->event = xcb_window_t(modal->winId());
                key->child = XCB_NONE;
            }
            break;
        }
        return false; // Qt handles the key, now for the modal window
    }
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
