#include "platform/ui/displaywatch.h"

#include "platform/core/endwatch.h"

#include <QGuiApplication>

#include <atomic>
#include <cstdlib>
#include <mutex>

#include <unistd.h>

#ifdef ZV_WITH_XCB
#include <xcb/xcb.h>
#endif

namespace displaywatch {
namespace {

#ifdef ZV_WITH_XCB
std::atomic<xcb_connection_t*> connection{nullptr};
#endif

std::mutex& endMutex() {
    static std::mutex mutex;
    return mutex;
}

std::function<void()>& theEnd() {
    static std::function<void()> end;
    return end;
}

// Qt's exit at a broken connection runs this before any static object goes.
void atExit() {
    if (lost()) endNow();
}

} // namespace

void start() {
#ifdef ZV_WITH_XCB
    if (connection.load()) return;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return;
    connection.store(x11->connection());
    qAddPostRoutine([] { connection.store(nullptr); }); // before the application disconnects
#endif
}

bool lost() {
#ifdef ZV_WITH_XCB
    xcb_connection_t* c = connection.load();
    return c && xcb_connection_has_error(c) != 0;
#else
    return false;
#endif
}

void setEnd(std::function<void()> end) {
    const bool set = bool(end);
    {
        const std::lock_guard hold(endMutex());
        theEnd() = std::move(end);
    }
    // Registered late, so that the handler runs before the static objects the end uses go
    // (the gate of the writes among them, made here if no write has made it yet).
    { const endwatch::WriteScope gate; }
    // Again at every call: the latest registration runs first, before the static objects made
    // since go (the handler does nothing unless the display is gone).
    if (set)
        std::atexit(atExit);
}

void endNow() {
    static std::atomic<bool> begun{false};
    if (begun.exchange(true)) {
        for (;;)
            ::pause(); // the first caller ends the process
    }
    std::function<void()> end;
    {
        const std::lock_guard hold(endMutex());
        end = theEnd();
    }
    if (end) end();
    ::_exit(0);
}

} // namespace displaywatch
