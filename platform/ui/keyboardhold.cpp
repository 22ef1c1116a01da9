#include "platform/ui/keyboardhold.h"

#include "platform/ui/keytrace.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#if defined(ZV_WITH_XCB)
#include <QtGui/qguiapplication_platform.h>
#include <sys/uio.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdlib>
#endif

#include <memory>
#include <utility>
#include <vector>

namespace {

// The window system gives the keyboard to target's window now, before the window that has it
// goes: it would otherwise keep sending keys to the gone window until its manager moves the
// focus. The round trip makes every key sent before the move arrive first.
void takeKeyboard(QWidget* target)
{
    QWidget* window = target->window();
    if (!window->isVisible() || window->isMinimized() || !window->windowHandle())
        return;
#if defined(ZV_WITH_XCB)
    if (QGuiApplication::platformName() != u"xcb")
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (xcb_connection_t* connection = x11 ? x11->connection() : nullptr) {
        // Refused (BadMatch) while the window manager has not mapped the window yet: callers
        // wait until it is on the screen.
        const xcb_void_cookie_t set = xcb_set_input_focus_checked(
            connection, XCB_INPUT_FOCUS_PARENT, xcb_window_t(window->winId()), XCB_CURRENT_TIME);
        std::free(xcb_request_check(connection, set));
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
#endif
}

#if defined(ZV_WITH_XCB)
xcb_connection_t* x11Connection()
{
    if (QGuiApplication::platformName() != u"xcb")
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t wmStateAtom(xcb_connection_t* connection)
{
    static xcb_atom_t atom = XCB_ATOM_NONE;
    if (atom == XCB_ATOM_NONE) {
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, 8, "WM_STATE"),
                                  nullptr),
            &std::free);
        if (reply)
            atom = reply->atom;
    }
    return atom;
}

// Whether a window manager has window in its care (ICCCM: it sets WM_STATE, Normal or Iconic,
// and removes it or sets Withdrawn once it has taken in the window's unmapping).
bool managed(xcb_connection_t* connection, xcb_window_t window)
{
    const xcb_atom_t atom = wmStateAtom(connection);
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, window, atom, atom, 0, 1),
                               nullptr),
        &std::free);
    if (!reply || reply->type == XCB_ATOM_NONE || xcb_get_property_value_length(reply.get()) < 4)
        return false;
    return *static_cast<const quint32*>(xcb_get_property_value(reply.get())) != 0; // Withdrawn
}

// The program takes the keyboard for window, or (already holding it) holds it for window now.
// The X server ends a hold once its window is off the screen, as when a window manager takes the
// window into its care (reparents it) late: the hold is taken again at every check.
bool grabKeyboard(xcb_connection_t* connection, const QWidget* window)
{
    if (!window || !window->isVisible() || !window->windowHandle()
        || !window->windowHandle()->handle())
        return false;
    const std::unique_ptr<xcb_grab_keyboard_reply_t, decltype(&std::free)> grab(
        xcb_grab_keyboard_reply(connection,
                                xcb_grab_keyboard(connection, 1, xcb_window_t(window->winId()),
                                                  XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC,
                                                  XCB_GRAB_MODE_ASYNC),
                                nullptr),
        &std::free);
    return grab && grab->status == XCB_GRAB_STATUS_SUCCESS;
}

// The window that has the keyboard: a window, XCB_NONE, or 1 for PointerRoot.
xcb_window_t keyboardFocus(xcb_connection_t* connection)
{
    const std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> reply(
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
        xcb_intern_atom_reply(connection,
                              xcb_intern_atom(connection, 1, 24, "_NET_SUPPORTING_WM_CHECK"),
                              nullptr),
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

constexpr uint16_t kChordModifiers = XCB_MOD_MASK_1 | XCB_MOD_MASK_4; // Alt, Super

// The modifiers held on the keyboard now.
uint16_t modifiersDown(xcb_connection_t* connection)
{
    const std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> pointer(
        xcb_query_pointer_reply(connection,
                                xcb_query_pointer(connection, rootWindow(connection)), nullptr),
        &std::free);
    return pointer ? pointer->mask : 0;
}

// A key going down or up now, as the keyboard types it (the X server's test extension); false
// where the server has no such extension.
bool fakeKey(xcb_connection_t* connection, uint8_t type, xcb_keycode_t keycode)
{
    const std::unique_ptr<xcb_query_extension_reply_t, decltype(&std::free)> xtest(
        xcb_query_extension_reply(connection, xcb_query_extension(connection, 5, "XTEST"),
                                  nullptr),
        &std::free);
    if (!xtest || !xtest->present || keycode == 0)
        return false;
    uint8_t request[36] = {}; // FakeInput
    request[0] = xtest->major_opcode;
    request[1] = 2;
    request[2] = 9; // length in 4-byte units
    request[4] = type;
    request[5] = keycode;
    iovec parts[3];
    parts[2].iov_base = request;
    parts[2].iov_len = sizeof request;
    xcb_protocol_request_t info{1, nullptr, 0, 1};
    xcb_send_request(connection, XCB_REQUEST_RAW, &parts[2], &info);
    return true;
}

// Types key on the keyboard again, so that the window manager's own hold of the chord takes it.
// Modifiers of the chord that were let go meanwhile go down before it and up again while the key
// is still down: the window manager holds the keyboard from the key's press to its release, so it
// sees them go up and ends its chord. False where the server cannot type.
bool typeAgain(xcb_connection_t* connection, const QKeyEvent& key)
{
    const auto code = xcb_keycode_t(key.nativeScanCode());
    const auto fake = [&](uint8_t type, xcb_keycode_t keycode) {
        return fakeKey(connection, type, keycode);
    };
    if (code == 0)
        return false;
    // The keys of the modifiers the chord needs and the keyboard no longer holds. No other
    // program's typing comes between the look and the keys typed.
    xcb_grab_server(connection);
    std::vector<xcb_keycode_t> modifiers;
    const uint16_t down = modifiersDown(connection);
    const std::unique_ptr<xcb_get_modifier_mapping_reply_t, decltype(&std::free)> mapping(
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr),
        &std::free);
    if (mapping) {
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mapping.get());
        const int per = mapping->keycodes_per_modifier;
        const std::pair<Qt::KeyboardModifier, int> wanted[] = {
            {Qt::ShiftModifier, 0}, {Qt::ControlModifier, 2}, {Qt::AltModifier, 3},
            {Qt::MetaModifier, 6}};
        for (const auto& [modifier, index] : wanted)
            if ((key.modifiers() & modifier) && !(down & (1u << index)))
                for (int k = 0; k < per; ++k)
                    if (const xcb_keycode_t c = codes[index * per + k]) {
                        modifiers.push_back(c);
                        break;
                    }
    }
    for (const xcb_keycode_t c : modifiers)
        fake(XCB_KEY_PRESS, c);
    const bool typed = fake(XCB_KEY_PRESS, code);
    for (auto c = modifiers.rbegin(); c != modifiers.rend(); ++c)
        fake(XCB_KEY_RELEASE, *c);
    fake(XCB_KEY_RELEASE, code);
    xcb_ungrab_server(connection);
    xcb_flush(connection);
    return typed;
}
#endif

// While a box goes, the window manager moves the keyboard on its own time: it may give it
// to the box once more, and when the box goes with it, the keyboard falls to no window of the
// program (the root, the manager's frame) until the manager's fallback hands it on. The keys
// typed meanwhile would be lost, so the program holds the keyboard from the moment the box
// goes until the manager has taken in the box's going and the keyboard is with one of the
// program's windows again. The box's window stays (hidden) until then.
struct KeyboardHold {
    bool held = false;
    QPointer<QWidget> box;
    quint32 boxId = 0;
    bool boxManaged = false; // a window manager had the box in its care
    QPointer<QWidget> to;
    int checks = 0;
    int settled = 0; // checks in a row that found the keyboard with the program again
    bool startup = false; // held for the window that takes the start-up's keys (the splash)
    bool chordWaits = false; // a chord went to the window manager: no hold while it is held
    int replayed = 0;        // chords sent on to the window manager that may come back
    QPointer<QWidget> startupWindow; // the window the start-up's hold was last taken for
};

KeyboardHold& keyboardHold()
{
    static KeyboardHold hold;
    return hold;
}

// Whether the program still starts, for the start-up's hold.
std::function<bool()>& startupRuns()
{
    static std::function<bool()> starting;
    return starting;
}

void releaseKeyboard();
#if defined(ZV_WITH_XCB)
bool withAnotherProgram(xcb_connection_t* connection, xcb_window_t focus);
#endif

bool holdsBox(const QWidget* box)
{
    const KeyboardHold& hold = keyboardHold();
    return hold.held && box && hold.box == box;
}

void checkKeyboardHold()
{
#if defined(ZV_WITH_XCB)
    // The keyboard must stay with the program's window for a while: a busy manager moves it
    // again after the box's going in its own time.
    constexpr int kCheckMs = 10, kSettledChecks = 25, kMostChecks = 1000;
    KeyboardHold& hold = keyboardHold();
    xcb_connection_t* connection = x11Connection();
    if (!hold.held || hold.startup || !connection)
        return;
    const bool boxGone = !hold.box || !hold.box->isVisible();
    bool done = !hold.to || !hold.to->isVisible() || ++hold.checks > kMostChecks;
    if (!done)
        grabKeyboard(connection, hold.to); // again, should the server have ended it
    if (!done && boxGone) {
        xcb_flush(connection);
        // The manager has taken in the box's going (or there is none, or the box went whole).
        // A manager that died takes in nothing more.
        const bool withdrawn = !hold.boxManaged || !hold.box || !managed(connection, hold.boxId)
                               || !windowManagerRuns(connection);
        const xcb_window_t focus = keyboardFocus(connection);
        bool ours = false;
        for (const QWindow* window : QGuiApplication::allWindows())
            if (window->handle() && window->isVisible() && xcb_window_t(window->winId()) == focus)
                ours = true;
        if (withdrawn && !ours && !withAnotherProgram(connection, focus))
            takeKeyboard(hold.to); // the manager gave it to no window of the program
        hold.settled = withdrawn && ours ? hold.settled + 1 : 0;
        done = hold.settled >= kSettledChecks || (withdrawn && withAnotherProgram(connection, focus));
    }
    if (done) {
        qCDebug(keyTraceLog) << "keyboard hold ends after" << hold.checks << "checks";
        releaseKeyboard();
        return;
    }
    QTimer::singleShot(kCheckMs, QCoreApplication::instance(), [] { checkKeyboardHold(); });
#endif
}

std::function<void(QWidget*)>& endHandler()
{
    static std::function<void(QWidget*)> handler;
    return handler;
}

void releaseKeyboard()
{
    KeyboardHold& hold = keyboardHold();
    if (!hold.held)
        return;
    hold.held = false;
    hold.startup = false;
#if defined(ZV_WITH_XCB)
    // A pop-up opened meanwhile holds the keyboard for itself; it lets go when it closes.
    if (xcb_connection_t* connection = x11Connection();
        connection && !QApplication::activePopupWidget()) {
        xcb_ungrab_keyboard(connection, XCB_CURRENT_TIME);
        xcb_flush(connection);
    }
#endif
    QWidget* box = hold.box;
    hold.box = nullptr;
    hold.to = nullptr;
    if (box && endHandler())
        endHandler()(box);
}

// Holds the keyboard for to's window while box goes (see KeyboardHold).
void holdKeyboardWhileGoing(QWidget* box, QWidget* to)
{
#if defined(ZV_WITH_XCB)
    KeyboardHold& hold = keyboardHold();
    xcb_connection_t* connection = x11Connection();
    if (!connection || !box || !to || !box->windowHandle() || !box->windowHandle()->isExposed())
        return;
    QWidget* window = to->window();
    if (!window->isVisible() || !window->windowHandle() || !window->windowHandle()->handle())
        return;
    if (hold.held && !hold.startup && hold.box != box)
        releaseKeyboard();
    if (hold.held && !hold.startup)
        return;
    // Held for the start-up already: the grab moves to the new window without a gap.
    if (!grabKeyboard(connection, window))
        return; // another program holds it
    hold.held = true;
    hold.startup = false;
    hold.box = box;
    hold.boxId = quint32(box->winId());
    hold.boxManaged = managed(connection, hold.boxId);
    hold.to = window;
    hold.checks = hold.settled = 0;
    qCDebug(keyTraceLog) << "keyboard held while the box goes, managed" << hold.boxManaged;
    QTimer::singleShot(10, QCoreApplication::instance(), [] { checkKeyboardHold(); });
#else
    Q_UNUSED(box);
    Q_UNUSED(to);
#endif
}

#if defined(ZV_WITH_XCB)
// Whether the keyboard is with a window of another program: one that a window manager has in
// its care, or, while none runs, any top-level window not the program's own. The user turned to
// it, or the program asked for the keyboard. (The root, no window, or a window manager's own
// frame or helper window is no program's choice.)
bool withAnotherProgram(xcb_connection_t* connection, xcb_window_t focus)
{
    const xcb_window_t root = rootWindow(connection);
    const bool noManager = !windowManagerRuns(connection);
    for (int depth = 0; focus > 1 && focus != root && depth < 32; ++depth) {
        for (const QWindow* window : QGuiApplication::allWindows())
            if (window->handle() && xcb_window_t(window->winId()) == focus)
                return false;
        if (managed(connection, focus))
            return true;
        const std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, focus), nullptr),
            &std::free);
        if (!tree)
            return false;
        if (tree->parent == root)
            return noManager;
        focus = tree->parent;
    }
    return false;
}
#endif

// A window manager's chord typed while the program holds the keyboard (the window manager's own
// hold of the chord gets nothing then): the hold lets go, the start-up's not to come back while
// the chord's modifier is held, and the chord is typed again for the window manager to take.
void leaveChordToWindowManager(const QKeyEvent& key)
{
#if defined(ZV_WITH_XCB)
    KeyboardHold& hold = keyboardHold();
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return;
    if (hold.replayed > 0) {
        --hold.replayed; // one typed again came back: no window manager takes it
        return;
    }
    if (!hold.held)
        return;
    qCDebug(keyTraceLog) << "a window manager's chord: the keyboard hold lets go";
    const bool startup = hold.startup;
    releaseKeyboard();
    hold.chordWaits = startup;
    if (typeAgain(connection, key))
        ++hold.replayed;
#else
    Q_UNUSED(key);
#endif
}

// While the program starts, the window that has the keyboard (the splash) holds it: a busy
// window manager that takes the splash into its care late, or maps the main window late, moves
// the keyboard to no window meanwhile. Once the user turns to another program, or another
// program's window asks for the keyboard, the hold ends (and comes again when the keyboard is
// back); it stays off while the modifier of a chord sent on to the window manager is held.
void holdKeyboardForStartup()
{
#if defined(ZV_WITH_XCB)
    constexpr int kCheckMs = 10;
    KeyboardHold& hold = keyboardHold();
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return;
    if (!startupRuns() || !startupRuns()()) {
        if (hold.held && hold.startup)
            releaseKeyboard();
        return;
    }
    const xcb_window_t focus = keyboardFocus(connection);
    if (hold.chordWaits && (modifiersDown(connection) & kChordModifiers) == 0)
        hold.chordWaits = false;
    if (withAnotherProgram(connection, focus))
        hold.replayed = 0; // the window manager took the chords sent on
    if (hold.held && hold.startup && withAnotherProgram(connection, focus)) {
        qCDebug(keyTraceLog) << "the user turned to another program: the start-up hold ends";
        releaseKeyboard();
    } else if (hold.held && hold.startup) {
        grabKeyboard(connection, hold.to); // again, should the server have ended it
    } else if (!hold.held && !hold.chordWaits) {
        // A window manager that took a chord may leave the keyboard with no program's window
        // (none of its own to turn to): it goes back to the start-up's window.
        if (withNoWindow(connection, focus) && hold.startupWindow
            && hold.startupWindow->isVisible()) {
            qCDebug(keyTraceLog) << "the keyboard is with no program: back to the start-up's window";
            takeKeyboard(hold.startupWindow);
        }
        QWindow* window = QGuiApplication::focusWindow();
        QWidget* widget = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (window && top->windowHandle() == window)
                widget = top;
        if (widget && widget->isVisible() && window->isExposed()
            && focus == xcb_window_t(window->winId())) {
            if (grabKeyboard(connection, widget)) {
                hold.held = true;
                hold.startup = true;
                hold.box = nullptr;
                hold.to = widget;
                hold.startupWindow = widget;
                qCDebug(keyTraceLog) << "keyboard held for the start-up";
            }
        }
    }
    QTimer::singleShot(kCheckMs, QCoreApplication::instance(), [] { holdKeyboardForStartup(); });
#endif
}

#if defined(ZV_WITH_XCB)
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
            if (reinterpret_cast<const xcb_focus_out_event_t*>(event)->mode
                == XCB_NOTIFY_MODE_NORMAL)
                takeBack();
            break;
        case XCB_MAP_NOTIFY:
            if (reinterpret_cast<const xcb_map_notify_event_t*>(event)->window == last_)
                takeBack();
            break;
        default: break;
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
            || !withNoWindow(connection, keyboardFocus(connection))
            || windowManagerRuns(connection))
            return;
        // Refused (BadMatch) while the window is off the screen: its mapping comes next.
        std::free(xcb_request_check(
            connection, xcb_set_input_focus_checked(connection, XCB_INPUT_FOCUS_PARENT, last_,
                                                    XCB_CURRENT_TIME)));
        qCDebug(keyTraceLog) << "no window manager and the keyboard with no window: taken back";
    }

    xcb_window_t last_ = XCB_NONE;
};

void watchForLostKeyboard()
{
    static LostKeyboardWatch watch;
    static bool installed = false;
    if (!installed && x11Connection()) {
        installed = true;
        QCoreApplication::instance()->installNativeEventFilter(&watch);
    }
}
#endif

} // namespace

namespace keyboardhold {

void takeKeyboard(QWidget* target)
{
    ::takeKeyboard(target);
}

void holdWhileGoing(QWidget* box, QWidget* to)
{
    holdKeyboardWhileGoing(box, to);
}

void holdForStartup(std::function<bool()> starting)
{
#if defined(ZV_WITH_XCB)
    watchForLostKeyboard();
#endif
    startupRuns() = std::move(starting);
    holdKeyboardForStartup();
}

bool held()
{
    return keyboardHold().held;
}

bool holdsFor(const QWidget* box)
{
    return holdsBox(box);
}

void leaveChord(const QKeyEvent& key)
{
    leaveChordToWindowManager(key);
}

void onEnd(std::function<void(QWidget* box)> handler)
{
    endHandler() = std::move(handler);
}

} // namespace keyboardhold
