/*
 * Logs keys at two points on their way through the program: a native filter sees the xcb event
 * before Qt turns it into its own, and an object filter sees what is then delivered to a widget. A
 * key with a line from the first but none from the second was lost in between. Both filters return
 * false, so tracing never takes an event away. traceKeys installs them, and describeKey words the
 * delivered events.
 */
#include "platform/ui/keytrace.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

#if defined(ZV_WITH_XCB)
#include <xcb/xcb.h>
#endif

Q_LOGGING_CATEGORY(keyTraceLog, "zorvan.keys", QtWarningMsg)

namespace windowsystem {
namespace {

// handle() is asked first because winId() would create the native window of a QWindow that has
// none yet.
QString windowName(quint32 id)
{
    for (const QWindow* window : QGuiApplication::allWindows())
        if (window->handle() && quint32(window->winId()) == id)
            return QStringLiteral("%1 \"%2\"%3")
                .arg(window->objectName(), window->title(),
                     window->isVisible() ? QString() : QStringLiteral(" hidden"));
    return QStringLiteral("0x%1 (not ours)").arg(id, 0, 16);
}

#if defined(ZV_WITH_XCB)
class NativeKeyTrace : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        // Only under this event type does message point to an xcb event, so the cast below depends
        // on the check.
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks an event another client sent with SendEvent; the low seven bits are
        // the type. 0x82 is therefore a sent key press, type 2.
        const bool sent = event->response_type & 0x80;
        switch (event->response_type & 0x7f) {
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE: {
            // xcb gives presses and releases the same layout, so one cast serves both; the focus
            // events below work alike.
            const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
            qCDebug(keyTraceLog).noquote()
                << "x" << ((event->response_type & 0x7f) == XCB_KEY_PRESS ? "press" : "release")
                << "code" << key->detail << "time" << key->time << (sent ? "sent" : "")
                << "to" << windowName(key->event);
            break;
        }
        case XCB_FOCUS_IN:
        case XCB_FOCUS_OUT: {
            const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
            qCDebug(keyTraceLog).noquote()
                << "x" << ((event->response_type & 0x7f) == XCB_FOCUS_IN ? "focus in" : "focus out")
                << "mode" << focus->mode << "detail" << focus->detail << (sent ? "sent" : "")
                << windowName(focus->event);
            break;
        }
        case XCB_MAP_NOTIFY:
        case XCB_UNMAP_NOTIFY: {
            // Map and unmap events both hold window at the same place, and no other field is read
            // here.
            const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
            qCDebug(keyTraceLog).noquote()
                << "x" << ((event->response_type & 0x7f) == XCB_MAP_NOTIFY ? "map" : "unmap")
                << windowName(map->window);
            break;
        }
        default:
            break;
        }
        return false;
    }
};
#endif

// The keys that reach a widget (the filters installed later, which may keep a key, run first).
class DeliveredKeyTrace : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter sits on the application and so also sees the key pass through the QWindow;
        // only widgets are logged. A key that a widget ignores goes on to its parent and gives
        // another line.
        if (watched->isWidgetType()
            && (event->type() == QEvent::KeyPress || event->type() == QEvent::InputMethod))
            qCDebug(keyTraceLog).noquote()
                << "reaches" << describeKey(*event, watched)
                << (event->spontaneous() ? "" : "(sent by the program)");
        return false;
    }
};

} // namespace

void traceKeys()
{
#if defined(ZV_WITH_XCB)
    // Static because Qt keeps just the pointer: the filter must outlive this call.
    static NativeKeyTrace trace;
    if (QCoreApplication* app = QCoreApplication::instance();
        app && keyTraceLog().isDebugEnabled() && QGuiApplication::platformName() == u"xcb")
        app->installNativeEventFilter(&trace);
#endif
    static DeliveredKeyTrace delivered;
    // The category is looked at once, in this call; switching it on later installs nothing.
    if (QCoreApplication* app = QCoreApplication::instance();
        app && keyTraceLog().isDebugEnabled())
        app->installEventFilter(&delivered);
}

QString describeKey(const QEvent& event, const QObject* target)
{
    QString what;
    switch (event.type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto& key = static_cast<const QKeyEvent&>(event);
        // The key code is in hexadecimal: A gives "press 41 'a'". The text is filled in last, so a
        // place marker in it is not replaced.
        what = QStringLiteral("%1 %2 '%3'")
                   .arg(event.type() == QEvent::KeyPress ? QStringLiteral("press") : QStringLiteral("release"))
                   .arg(key.key(), 0, 16)
                   .arg(key.text());
        break;
    }
    case QEvent::InputMethod:
        what = QStringLiteral("input method '%1'")
                   .arg(static_cast<const QInputMethodEvent&>(event).commitString());
        break;
    default:
        what = QStringLiteral("event %1").arg(int(event.type()));
    }
    const QString to = target ? QStringLiteral("%1(%2)").arg(
                                    QString::fromLatin1(target->metaObject()->className()),
                                    target->objectName())
                              : QStringLiteral("nobody");
    return what + QStringLiteral(" -> ") + to;
}

} // namespace windowsystem
