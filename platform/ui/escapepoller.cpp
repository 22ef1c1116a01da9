#include "platform/ui/escapepoller.h"

#include "platform/ui/blockedkeys.h"
#include "platform/ui/keptkeys.h"
#include "platform/ui/keyboardfocus.h"
#include "platform/ui/keytrace.h"
#include "platform/ui/termsignal.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <utility>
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

void settle();

bool isTyping(QEvent::Type type)
{
    return type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::InputMethod;
}

// Typed by the user: a key from the window system, or the text its input method composed (which
// Qt sends, not the window system).
bool fromUser(const QEvent& event)
{
    return event.spontaneous() || event.type() == QEvent::InputMethod;
}

// Alt or the logo key alone: the first key of a window manager's chord, or of a menu's.
bool isChordModifierAlone(const QEvent& event)
{
    if (event.type() != QEvent::KeyPress && event.type() != QEvent::KeyRelease)
        return false;
    switch (static_cast<const QKeyEvent&>(event).key()) {
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return true;
    default:
        return false;
    }
}

// While an evaluation runs: keeps typed keys for its end, drops the other user input, and
// records Escape and close requests. While kept keys wait to be handed on, keys typed after
// the evaluation queue behind them.
class InputFilter : public QObject {
public:
    bool escapeDown = false;
    bool escapePressed = false;
    std::vector<QPointer<QWindow>> deferredCloses;
    bool pumping = false; // inside a poll's event processing
    QPointer<QWidget> modalAtStart;

    void start()
    {
        escapeDown = escapePressed = false;
        deferredCloses.clear();
        modalAtStart = QApplication::activeModalWidget();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The box that the running evaluation shows.
struct OpenBox {
    QPointer<QWidget> window;
    EvaluationGuard::BoxKeys keys = EvaluationGuard::BoxKeys::All;
    bool turnedTo = false; // the user clicked into it: typing on no longer counts for it
    bool closing = false;  // a message that typing on closes
};

struct EvaluationState {
    int depth = 0;
    qint64 lastPumpMs = 0;
    std::unique_ptr<InputFilter> filter; // installed while an evaluation runs or kept keys wait
    KeptKeys typedAhead;
    const QEvent* handingOn = nullptr; // the kept key being delivered now
    quint64 handOnTicket = 0;          // the posted hand-on that counts; 0 when none waits
    quint64 lastTicket = 0;
    bool stopping = false;              // stop(): every poll answers true
    std::function<void()> afterStop;    // runs once the stopped evaluation has unwound
    QPointer<QWidget> closeWindow;      // whose close request calls closeHandler
    std::function<void()> closeHandler;
    QPointer<QObject> typingTarget;     // where the keys a box holds back go
    std::vector<int> keptDown;          // keys whose press was kept and whose release was not
    bool typedOn = false;               // a key that writes was kept (since Escape)
    bool startupHold = false;           // the program starts: keys wait for the worksheet
    QPointer<QWidget> startupSheet;     // the worksheet they wait for, once it is known
    bool startupSheetWaits = false;     // it is not on the screen yet
    bool messageOnly = false;           // the guards that run are a message's: no evaluation
    OpenBox box;
    QPointer<const QWidget> typedClosed; // the last message that typing on closed
    // Windows that have gone while keys may still be on their way to them: those keys go to
    // retiredTarget, until a key arrives at another window.
    std::vector<QPointer<QWidget>> retired;
    QPointer<QObject> retiredTarget;
    std::vector<QPointer<QWidget>> disposing; // boxes deleted when the retirement ends
    const QEvent* keptEscape = nullptr; // a kept Escape's press on its way again
    quint64 retireTicket = 0;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> whenIdle;
};

EvaluationState& state()
{
    static EvaluationState s;
    return s;
}

void closeTypedOnMessage();

// Whether the keys typed now are kept rather than handed to their widget.
bool keepsNow()
{
    const EvaluationState& s = state();
    return s.depth > 0 || s.startupHold || !s.typedAhead.empty() || s.handOnTicket != 0
           || !s.retired.empty();
}

// Whether the open box keeps what is typed over it for the worksheet.
bool boxKeepsTyping()
{
    const EvaluationState& s = state();
    return s.box.window && !s.box.turnedTo
           && (s.box.keys != EvaluationGuard::BoxKeys::All || s.typedOn);
}

// The widget the keys go to: the focus widget, or, while the window system hands the keyboard
// from one window to another (no window is active for a moment), that of the window that has
// the keyboard, or, where none has it yet, the widget they went to last while it is shown.
QWidget* typingWidget()
{
    static QPointer<QWidget> last;
    if (QWidget* focus = QApplication::focusWidget())
        return last = focus;
    const QWindow* window = QGuiApplication::focusWindow();
    for (QWidget* top : QApplication::topLevelWidgets())
        if (window && top->windowHandle() == window)
            return last = top->focusWidget() ? top->focusWidget() : top;
    return last && last->isVisible() ? last.data() : nullptr;
}

// A widget of a window that has gone, or that window's own QWindow.
bool ofRetiredWindow(const QObject* watched)
{
    const EvaluationState& s = state();
    for (const QPointer<QWidget>& window : s.retired) {
        if (!window)
            continue;
        if (watched->isWindowType() ? static_cast<const QObject*>(window->windowHandle()) == watched
                                    : watched->isWidgetType()
                                          && static_cast<const QWidget*>(watched)->window()
                                                 == window)
            return true;
    }
    return false;
}

// True when window is on the screen, or can never be: hidden, minimized or gone.
bool onScreen(const QWidget* window)
{
    return !window || !window->isVisible() || window->isMinimized()
           || (window->windowHandle() && window->windowHandle()->isExposed());
}

// Waits until window is on the screen, however long its manager takes. The window system gives
// the keyboard only to a window that is, and a busy (or stopped) window manager maps a new
// window late: a window that went before would leave the keys typed meanwhile to no window of
// the program.
void waitUntilOnScreen(QWidget* window)
{
    const QPointer<QWidget> w(window);
    if (onScreen(w))
        return;
    QEventLoop loop;
    QTimer check;
    check.setInterval(10);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (onScreen(w))
            loop.quit();
    });
    check.start();
    loop.exec();
}

void settle();
void postHandOn(int hops);

void endRetirement()
{
    EvaluationState& s = state();
    s.retired.clear();
    s.retireTicket = 0;
    for (const QPointer<QWidget>& box : std::exchange(s.disposing, {}))
        if (box)
            box->deleteLater();
    // Not from inside the filter that may be removed.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] { settle(); }, Qt::QueuedConnection);
}

// Keys still on their way to window go to target, in order. The retirement ends when a key
// arrives at another window; should none come, it ends after a while.
void retire(QWidget* window, QObject* target)
{
    constexpr int kRetireMs = 3000;
    EvaluationState& s = state();
    if (std::find(s.retired.begin(), s.retired.end(), window) == s.retired.end())
        s.retired.emplace_back(window);
    s.retiredTarget = target;
    const quint64 ticket = s.retireTicket = ++s.lastTicket;
    if (QCoreApplication* app = QCoreApplication::instance())
        QTimer::singleShot(kRetireMs, app, [ticket] {
            if (state().retireTicket == ticket)
                endRetirement();
        });
}

// Escape (or a stop) drops the keys typed before it: the keys typed after it are the next ones.
// The keys typed while the program started were meant for the worksheet before anything ran:
// they stay.
void dropTypedBefore()
{
    EvaluationState& s = state();
    const qsizetype dropped = s.typedAhead.dropForEscape();
    if (dropped > 0)
        qCDebug(keyTraceLog) << "escape drops" << dropped << "kept keys";
    s.typedOn = false;
}

// The last Escape among the kept keys comes again as if it was typed now, its release behind it;
// the keys kept before it go, as Escape drops them. An Escape that stands as typed (typed while
// the program started) stopped nothing: it reaches the worksheet in its turn, as one typed in the
// ready window does.
void typeKeptEscapeAgain()
{
    std::vector<KeptKeys::Key> escape = state().typedAhead.takeLastEscape();
    if (escape.empty())
        return;
    state().keptEscape = escape.front().event.get();
    for (KeptKeys::Key& key : escape)
        if (QObject* target = key.target ? key.target.data() : typingWidget())
            QCoreApplication::postEvent(target, key.event.release());
}

// Whether a key typed now stands as typed, as the keys typed while the program starts do: it is
// typed during the start-up (a restore that runs then is no evaluation the user started), or
// while the start-up's keys are still handed on and it queues behind them.
bool startupKeysTypedNow()
{
    const EvaluationState& s = state();
    return s.startupHold || (s.depth == 0 && s.typedAhead.anyAsTyped());
}

bool ofTheBox(const QObject* watched);

void keepFor(QObject* target, QEvent* event)
{
    EvaluationState& s = state();
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const auto down = std::find(s.keptDown.begin(), s.keptDown.end(), key);
        if (event->type() == QEvent::KeyRelease && down != s.keptDown.end())
            s.keptDown.erase(down);
        else if (event->type() == QEvent::KeyPress && down == s.keptDown.end())
            s.keptDown.push_back(key);
    }
    if (writesText(*event)) {
        // A key that writes, kept from the box the user clicked into (it takes no text): the
        // user types on for the worksheet again, and the box takes no key but Escape, as before
        // the click.
        const bool typesOnAgain = s.box.window && s.box.turnedTo && !(target && ofTheBox(target));
        if (typesOnAgain) {
            s.box.turnedTo = false;
            qCDebug(keyTraceLog) << "typed on after a click into the box";
        }
        if (!std::exchange(s.typedOn, true) || typesOnAgain)
            QGuiApplication::inputMethod()->update(Qt::ImEnabled); // a box keeps dead keys now
    }
    qCDebug(keyTraceLog).noquote() << "kept" << windowsystem::describeKey(*event, target)
                                   << "depth" << s.depth << "startup" << s.startupHold;
    s.typedAhead.keep(target, *event, startupKeysTypedNow(), windowsystem::keyOrder(*event));
    closeTypedOnMessage();
}

void keep(QObject* watched, QEvent* event)
{
    if (ofRetiredWindow(watched)) {
        keepFor(state().retiredTarget, event);
        return;
    }
    // A key from the window system comes to the window first; it belongs to its focus widget.
    QObject* target = watched;
    if (watched->isWindowType())
        if (QObject* focus = static_cast<QWindow*>(watched)->focusObject())
            target = focus;
    keepFor(target, event);
}

bool isKeyEvent(QEvent::Type type)
{
    return isTyping(type) || type == QEvent::ShortcutOverride;
}

// A key that answers a box which asks only for an answer, or moves between its buttons.
bool answersTheBox(const QKeyEvent& key)
{
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    if (mods & Qt::AltModifier)
        return true; // a button's letter
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        return !(mods & Qt::ControlModifier);
    case Qt::Key_Space:
        return mods == Qt::NoModifier;
    default:
        return false;
    }
}

// A modal window that the running evaluation (or the start-up) shows becomes the box.
void noteShown(QWidget* widget, QWidget* modalAtStart,
               EvaluationGuard::BoxKeys keys = EvaluationGuard::BoxKeys::All)
{
    if (!widget->isWindow() || !widget->isModal() || widget == modalAtStart)
        return;
    OpenBox& box = state().box;
    if (box.window != widget)
        box = {widget, keys};
}

bool ofTheBox(const QObject* watched)
{
    const OpenBox& box = state().box;
    if (!box.window)
        return false;
    return watched->isWindowType()
               ? static_cast<const QObject*>(box.window->windowHandle()) == watched
               : watched->isWidgetType()
                     && static_cast<const QWidget*>(watched)->window() == box.window;
}

// A click into the box: the user has turned to it, its keys are its own again.
void noteClick(QObject* watched, QEvent* event)
{
    if ((event->type() == QEvent::MouseButtonPress
         || event->type() == QEvent::NonClientAreaMouseButtonPress)
        && ofTheBox(watched) && !state().box.turnedTo) {
        state().box.turnedTo = true;
        QGuiApplication::inputMethod()->update(Qt::ImEnabled);
    }
}

// Whether the box holds back this key of its own for the worksheet. Decided by what was typed:
// once a key that writes has been typed on, only Escape reaches the box; before, a box that asks
// for an answer takes only the keys that answer it.
bool boxHoldsBack(QObject* watched, QEvent* event)
{
    EvaluationState& s = state();
    const OpenBox& box = s.box;
    if (!isKeyEvent(event->type()) || !ofTheBox(watched))
        return false;
    if (event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        return std::find(s.keptDown.begin(), s.keptDown.end(), key) != s.keptDown.end();
    }
    if (event->type() == QEvent::InputMethod)
        return box.keys != EvaluationGuard::BoxKeys::All || (s.typedOn && !box.turnedTo);
    const auto& key = *static_cast<QKeyEvent*>(event);
    if (s.typedOn && !box.turnedTo)
        return !(key.key() == Qt::Key_Escape && key.modifiers() == Qt::NoModifier);
    return box.keys != EvaluationGuard::BoxKeys::All && !answersTheBox(key);
}

// Closes a message typed over. One that came late to the screen closes only once the window
// manager has put it there and given it the keyboard (or a moment after it is there, for a
// manager that gives new windows no keyboard): a manager that maps it after it has gone would
// give the keyboard to a window that goes at once, and the keys typed then reach no window of the
// program. The keys typed meanwhile wait with the others.
void closeWhenPlaced(const QPointer<QWidget>& window, bool late, int waitedMs)
{
    constexpr int kCheckMs = 10, kKeyboardWaitMs = 250;
    if (!window || !window->isVisible())
        return;
    if (late) {
        const bool there = onScreen(window);
        const bool hasKeyboard = there && window->windowHandle()
                                 && window->windowHandle() == QGuiApplication::focusWindow();
        if (!hasKeyboard && (!there || waitedMs < kKeyboardWaitMs)) {
            const int waited = there ? waitedMs + kCheckMs : 0;
            QTimer::singleShot(kCheckMs, window.data(),
                               [window, waited] { closeWhenPlaced(window, true, waited); });
            return;
        }
    }
    qCDebug(keyTraceLog) << "typing on closes the box";
    state().typedClosed = window.data();
    EvaluationGuard::boxGoes(window);
    if (auto* dialog = qobject_cast<QDialog*>(window.data()))
        dialog->reject();
    else
        window->close();
}

// A message of the evaluation closes once the user types on: the keys go to
// the worksheet, and the message must not wait for an answer that they will never give.
void closeTypedOnMessage()
{
    EvaluationState& s = state();
    OpenBox& box = s.box;
    if (!box.window || box.keys != EvaluationGuard::BoxKeys::Message || !s.typedOn
        || box.turnedTo || box.closing || !box.window->isVisible())
        return; // one not shown yet closes as it appears
    box.closing = true;
    const QPointer<QWidget> window = box.window;
    // One that the window manager has not put on the screen yet closes once it is there.
    const bool late = !onScreen(window);
    QMetaObject::invokeMethod(
        window.data(), [window, late] { closeWhenPlaced(window, late, 0); }, Qt::QueuedConnection);
}

// While the program starts: every key waits for the worksheet unless it answers a box shown
// meanwhile; the rest of the input passes.
bool keepStartupTyping(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Show && watched->isWidgetType())
        noteShown(static_cast<QWidget*>(watched), nullptr, EvaluationGuard::BoxKeys::AnswersOnly);
    if (type == QEvent::Hide && watched == state().box.window)
        EvaluationGuard::boxGoes(state().box.window);
    if (event->spontaneous())
        noteClick(watched, event);
    if (!fromUser(*event) || !isKeyEvent(type))
        return false;
    if (belongsToNewModal(watched, nullptr) && !boxHoldsBack(watched, event))
        return false;
    if (type == QEvent::ShortcutOverride)
        event->accept(); // no shortcut: the key comes as a key press, to be kept
    else
        keepFor(nullptr, event);
    return true;
}

bool InputFilter::eventFilter(QObject* watched, QEvent* event)
{
    EvaluationState& s = state();
    if (event == s.handingOn)
        return false;
    const QEvent::Type type = event->type();
    // Alt alone types nothing; handed on later, it would open the menu bar.
    if (isChordModifierAlone(*event) && fromUser(*event) && keepsNow())
        return true;
    // A box that keeps what is typed over it for the worksheet takes the input method's text
    // too, so that a dead key composes with the next key as it does in the worksheet.
    if (type == QEvent::InputMethodQuery && ofTheBox(watched) && boxKeepsTyping()) {
        auto& query = static_cast<QInputMethodQueryEvent&>(*event);
        if (query.queries() == Qt::ImEnabled) {
            query.setValue(Qt::ImEnabled, true);
            return true;
        }
    }
    if (fromUser(*event) && watched->isWindowType() && isTyping(type))
        qCDebug(keyTraceLog).noquote()
            << "filter sees" << windowsystem::describeKey(*event, watched) << "depth" << s.depth
            << "startup" << s.startupHold << "kept" << s.typedAhead.size() << "retired"
            << s.retired.size() << "box" << (s.box.window ? "open" : "none");
    if (!s.retired.empty() && fromUser(*event) && isKeyEvent(type) && !s.startupHold) {
        if (!ofRetiredWindow(watched)) {
            // The window system sends the keys elsewhere now; a release may come from a key
            // pressed before.
            if (type != QEvent::KeyRelease)
                endRetirement();
        } else if (s.depth == 0) {
            if (type == QEvent::ShortcutOverride) {
                event->accept(); // the key comes as a key press, to be kept
                return true;
            }
            keepFor(s.retiredTarget, event);
            if (s.handOnTicket == 0)
                postHandOn(1);
            return true;
        }
    }
    if (s.depth == 0 && s.startupHold)
        return keepStartupTyping(watched, event);
    if (s.depth == 0) {
        // Only the user's keys queue behind the kept ones, not those the program posts; keys
        // for a window that a kept key opened (a dialog's own loop) go straight to it.
        if (s.handingOn && type == QEvent::Show && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->isModal() && !s.typedAhead.empty())
            postHandOn(2); // a kept key opened a box: the keys kept after it go there, in order
        if (!fromUser(*event) || !isKeyEvent(type))
            return false;
        if (s.typedAhead.empty() && s.handOnTicket == 0)
            return false; // nothing waits: the key goes its way
        if (type == QEvent::ShortcutOverride) {
            event->accept(); // a shortcut's key comes as a key press, to be kept
            return true;
        }
        keep(watched, event);
        return true;
    }
    if (type == QEvent::Show && watched->isWidgetType()) {
        noteShown(static_cast<QWidget*>(watched), modalAtStart);
        if (watched == s.box.window)
            closeTypedOnMessage(); // typed on before it came
    }
    if (type == QEvent::Hide && watched == s.box.window)
        EvaluationGuard::boxGoes(s.box.window);
    if (isUserInput(type) && belongsToNewModal(watched, modalAtStart)) {
        noteClick(watched, event);
        if (!boxHoldsBack(watched, event))
            return false;
        if (type == QEvent::ShortcutOverride)
            event->accept(); // no shortcut: the key comes as a key press, to be kept
        else
            keepFor(s.typingTarget, event);
        return true;
    }
    // Every key comes as a key press, to be kept or seen as Escape. A shortcut's key runs its
    // shortcut when it is handed on: Qt passes a key press that the program sends through the
    // shortcuts first.
    if (type == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease)
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        if (s.startupHold) {
            keep(watched, event); // stops nothing while the program starts
            return true;
        }
        escapeDown = type == QEvent::KeyPress;
        escapePressed = escapePressed || escapeDown;
        // A kept Escape typed again leaves the keys typed after it.
        if (escapeDown && event != std::exchange(s.keptEscape, nullptr))
            dropTypedBefore();
        return true;
    }
    if (isTyping(type)) {
        keep(watched, event);
        return true;
    }
    // Close requests that arrive while a poll lets events through (the user's, or a
    // timer's) wait; the evaluation's own closes go through.
    if (type == QEvent::Close && pumping && watched->isWindowType()) {
        auto* window = static_cast<QWindow*>(watched);
        if (s.closeWindow && s.closeHandler && s.closeWindow->windowHandle() == window) {
            event->ignore();
            const std::function<void()> handler = s.closeHandler;
            handler();
            return true;
        }
        if (std::find(deferredCloses.begin(), deferredCloses.end(), window)
            == deferredCloses.end())
            deferredCloses.emplace_back(window);
        event->ignore();
        return true;
    }
    return isUserInput(type);
}

void handOnNextKey();

// Posts the hand-on of the next kept key behind the events pending now, so that the events a
// key's handling posted (the keys an evaluation queued for its caret) come first; each further
// hop goes behind what was posted meanwhile. A hand-on posted earlier no longer counts.
void postHandOn(int hops)
{
    EvaluationState& s = state();
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    const quint64 ticket = s.handOnTicket = ++s.lastTicket;
    QMetaObject::invokeMethod(
        app,
        [ticket, hops] {
            if (state().handOnTicket != ticket)
                return;
            if (hops > 1)
                postHandOn(hops - 1);
            else
                handOnNextKey();
        },
        Qt::QueuedConnection);
}

// Delivers the oldest kept key, as if it was typed now.
void handOnNextKey()
{
    EvaluationState& s = state();
    s.handOnTicket = 0;
    if (s.depth > 0 || s.startupHold)
        return; // the running evaluation (or the start-up) goes on with them when it ends
    while (!s.typedAhead.empty()) {
        KeptKeys::Key key = s.typedAhead.takeFirst();
        // A key whose widget has gone goes where the keyboard is now: it is never dropped.
        if (!key.target)
            key.target = typingWidget();
        // A box that a kept key opened takes the keys kept after it, as it would have taken
        // them typed.
        if (QWidget* modal = QApplication::activeModalWidget();
            modal && key.target && key.target->isWidgetType()
            && static_cast<QWidget*>(key.target.data())->window() != modal)
            key.target = modal->focusWidget() ? modal->focusWidget() : modal;
        if (!key.target) {
            qCDebug(keyTraceLog).noquote()
                << "no window takes" << windowsystem::describeKey(*key.event, nullptr);
            continue;
        }
        qCDebug(keyTraceLog).noquote()
            << "hands on" << windowsystem::describeKey(*key.event, key.target);
        s.handingOn = key.event.get();
        QCoreApplication::sendEvent(key.target, key.event.get());
        s.handingOn = nullptr;
        break;
    }
    // An evaluation that the key started has posted the next hand-on already.
    if (!s.typedAhead.empty() && s.handOnTicket == 0)
        postHandOn(1);
    settle();
}

// Removes the filter when no evaluation runs and no kept key waits.
void settle()
{
    EvaluationState& s = state();
    if (s.depth > 0 || s.startupHold || !s.typedAhead.empty() || !s.retired.empty() || !s.filter)
        return;
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(s.filter.get());
    s.filter.reset();
    windowsystem::redirectBlockedKeys(false);
}

// The filter, and the redirect of keys that the window system still sends to a window that a
// box blocks, while an evaluation runs or kept keys wait.
void installFilter()
{
    EvaluationState& s = state();
    if (s.filter)
        return;
    windowsystem::watchKeyOrder();
    s.filter = std::make_unique<InputFilter>();
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(s.filter.get());
    windowsystem::redirectBlockedKeys(true);
}

// The outermost guard of an evaluation, or of a message shown while none runs, begins.
void beginGuard(bool evaluation)
{
    EvaluationState& s = state();
    s.messageOnly = false;
    if (s.depth++ > 0)
        return;
    installFilter();
    s.filter->start();
    s.lastPumpMs = keystate::clock().nowMs();
    s.typingTarget = typingWidget();
    s.keptDown.clear();
    // The keys still waiting from before were typed after this evaluation's Enter (the window
    // was busy when they came): an Escape among them stops it as one typed during it does.
    if (evaluation)
        typeKeptEscapeAgain();
    s.typedOn = s.typedAhead.anyWrites();
    s.box = {};
}

} // namespace

EvaluationGuard::EvaluationGuard(ForMessage)
{
    beginGuard(false);
    EvaluationState& s = state();
    s.messageOnly = s.depth == 1;
}

EvaluationGuard::EvaluationGuard()
{
    beginGuard(true);
}

EvaluationGuard::~EvaluationGuard()
{
    EvaluationState& s = state();
    if (--s.depth > 0)
        return;
    s.messageOnly = false;
    s.keptEscape = nullptr;
    InputFilter& filter = *s.filter;
    // The close requests run once the evaluation has returned to the event loop.
    for (const QPointer<QWindow>& window : filter.deferredCloses)
        if (window)
            QMetaObject::invokeMethod(
                window.data(), [window] { window->close(); }, Qt::QueuedConnection);
    filter.deferredCloses.clear();
    if (s.stopping) {
        s.stopping = false;
        if (std::function<void()> then = std::exchange(s.afterStop, nullptr))
            QTimer::singleShot(0, QCoreApplication::instance(), std::move(then));
    }
    for (auto& [context, then] : std::exchange(s.whenIdle, {}))
        if (context)
            QTimer::singleShot(0, context.data(), std::move(then));
    // The kept keys follow the events that the evaluation's caller posts before it returns
    // to the event loop: the second hop lands behind them.
    if (!s.typedAhead.empty())
        postHandOn(2);
    settle();
}

bool EvaluationGuard::busy()
{
    const EvaluationState& s = state();
    return s.depth > 0 && !s.messageOnly;
}

bool EvaluationGuard::keepsTypedKeys()
{
    const EvaluationState& s = state();
    return s.depth > 0 || s.startupHold;
}

void EvaluationGuard::stop(std::function<void()> then)
{
    EvaluationState& s = state();
    if (s.depth == 0) {
        if (then)
            then();
        return;
    }
    s.stopping = true;
    dropTypedBefore(); // the keys typed so far go, as at Escape
    s.afterStop = std::move(then);
}

void EvaluationGuard::whenIdle(QObject* context, std::function<void()> then)
{
    EvaluationState& s = state();
    if (s.depth == 0 || s.messageOnly)
        then();
    else
        s.whenIdle.emplace_back(context, std::move(then));
}

void EvaluationGuard::onCloseRequest(QWidget* window, std::function<void()> handler)
{
    EvaluationState& s = state();
    s.closeWindow = window;
    s.closeHandler = window ? std::move(handler) : nullptr;
}

void EvaluationGuard::keepTypedAhead(QWidget* box, BoxKeys keys)
{
    EvaluationState& s = state();
    if (s.depth == 0 || s.stopping)
        return;
    s.filter->pumping = true;
    QApplication::processEvents(QEventLoop::AllEvents);
    s.filter->pumping = false;
    // The keys the box holds back go where the keys typed before it went.
    if (QWidget* focus = QApplication::focusWidget();
        focus && !belongsToNewModal(focus, s.filter->modalAtStart))
        s.typingTarget = focus;
    if (box) {
        s.box = {box, keys};
    }
}

void EvaluationGuard::boxGoes(QWidget* box, bool hidesNow)
{
    EvaluationState& s = state();
    if (!box || !box->isWindow() || (s.depth == 0 && !s.startupHold))
        return;
    // The keys typed while the program starts wait for the worksheet, which is not known yet.
    QObject* keysTo = s.startupHold ? nullptr : s.typingTarget.data();
    QWidget* focusTo = s.startupHold ? nullptr : qobject_cast<QWidget*>(s.typingTarget.data());
    if (!focusTo && box->parentWidget())
        focusTo = box->parentWidget()->window();
    // The window that takes the keys gets the keyboard right before the box hides (or as it
    // hides): a box hidden with the keyboard leaves the keys typed meanwhile to no window. Not
    // while events still run with the box shown: Qt hands the keyboard of a window that a modal
    // box blocks back to the box, which then closes with it, leaving the program without a focus
    // window (the input method with no widget: dead keys would type nothing).
    const QWindow* focus = QGuiApplication::focusWindow();
    if (focusTo && (hidesNow || !box->isVisible()) && (!focus || focus == box->windowHandle()))
        keyboardfocus::giveTo(focusTo);
    if (ofRetiredWindow(box))
        return;
    if (!keysTo && focusTo && !s.startupHold)
        keysTo = focusTo->focusWidget() ? focusTo->focusWidget() : focusTo;
    retire(box, keysTo);
}

void EvaluationGuard::disposeBox(QWidget* box)
{
    if (!box)
        return;
    EvaluationState& s = state();
    if (std::find(s.retired.begin(), s.retired.end(), box) == s.retired.end()) {
        delete box;
        return;
    }
    box->hide();
    s.disposing.emplace_back(box);
}

void EvaluationGuard::windowGoes(QWidget* window, QWidget* to)
{
    if (!window || !to)
        return;
    installFilter();
    // The keys the window system sends to window until to's window is on the screen follow
    // the kept ones there.
    retire(window, to);
    const QPointer<QWidget> going(window), target(to);
    waitUntilOnScreen(to->window());
    if (!going || !target)
        return;
    if (going->windowHandle() && going->windowHandle() == QGuiApplication::focusWindow())
        keyboardfocus::giveTo(target);
    retire(going, target);
}

QString EvaluationGuard::takeTypedText(const QObject* to)
{
    EvaluationState& s = state();
    const QString text = s.typedAhead.takeText(to);
    s.keptDown.clear();
    s.typedOn = false;
    s.handOnTicket = 0;
    if (!text.isEmpty())
        qCDebug(keyTraceLog).noquote() << "the end takes the kept keys as text" << text;
    return text;
}

bool EvaluationGuard::closedByTyping(const QWidget* box)
{
    return box && state().typedClosed == box;
}

void EvaluationGuard::holdStartupTyping(QWidget* window)
{
    EvaluationState& s = state();
    installFilter();
    s.startupHold = true;
    s.startupSheet = nullptr;
    s.startupSheetWaits = false;
    s.box = {};
    s.keptDown.clear();
    s.typedOn = false;
    s.typedAhead.clear(); // the program starts: nothing typed before belongs to it
    s.retired.clear();
    keyboardfocus::keepWhileStarting(window, [] { return state().startupHold; });
}

namespace {

// Ends the start-up's hold once the worksheet it waits for is on the screen.
void endHoldOnScreen()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QTimer::singleShot(10, app, [] {
        EvaluationState& s = state();
        if (!s.startupHold || !s.startupSheetWaits)
            return;
        if (s.startupSheet && !onScreen(s.startupSheet->window())) {
            endHoldOnScreen();
            return;
        }
        s.startupSheetWaits = false;
        EvaluationGuard::endStartupTyping(s.startupSheet);
    });
}

} // namespace

void EvaluationGuard::endStartupTyping(QWidget* worksheet)
{
    EvaluationState& s = state();
    if (!s.startupHold)
        return;
    if (!worksheet && s.startupSheetWaits && s.startupSheet)
        return; // the worksheet takes them once it is on the screen
    // The keyboard can move only to a window on the screen; until the window manager has put the
    // worksheet's there, the keys stay with the window that has it (the splash) and are kept.
    if (worksheet && !onScreen(worksheet->window())) {
        s.startupSheet = worksheet;
        if (!std::exchange(s.startupSheetWaits, true))
            endHoldOnScreen();
        return;
    }
    s.startupHold = false;
    s.startupSheetWaits = false;
    s.startupSheet = nullptr;
    s.box = {};
    QObject* target = worksheet ? worksheet : QApplication::focusWidget();
    s.typedAhead.retarget(target);
    if (worksheet) {
        // The worksheet takes the keyboard from the splash (or a box of the start-up), and
        // what the window system still sends there follows the kept keys.
        const QWindow* focus = QGuiApplication::focusWindow();
        if (focus && focus != worksheet->window()->windowHandle())
            keyboardfocus::giveTo(worksheet);
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window != worksheet->window() && window->isVisible()
                && (window->windowType() == Qt::SplashScreen
                    || window->windowHandle() == QGuiApplication::focusWindow()))
                retire(window, worksheet);
    }
    if (!s.retired.empty())
        s.retiredTarget = target;
    if (!s.typedAhead.empty() && s.depth == 0)
        postHandOn(2); // behind what the start-up posted before it returns to the event loop
    settle();
}

bool EventEscapePoller::escapePressed()
{
    EvaluationState& s = state();
    if (s.depth == 0)
        return false;
    if (s.stopping)
        return true;
    // An end signal is taken at the next poll, not after the pause between two rounds.
    const qint64 now = keystate::clock().nowMs();
    if (now - s.lastPumpMs >= kPumpIntervalMs || TerminationSignal::pending()) {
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
