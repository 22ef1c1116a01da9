#pragma once

#include "platform/core/keystate.h"

#include <QtGlobal>

#include <functional>

class QObject;
class QWidget;

// How the Escape key reaches a running evaluation: Qt sees keys only by processing events, so
// while an EvaluationGuard lives, a poll lets pending events through (at most every 50 ms)
// behind an application event filter that records Escape, keeps the other keys typed
// meanwhile, drops the rest of the user input, and holds back the close requests that arrive
// meanwhile until the evaluation ends. A modal dialog opened during the evaluation keeps the
// input that comes after it appeared, since the evaluation waits for it.
//
// The kept keys reach the widgets that had the focus after the evaluation, one at a time and
// each behind the events the previous one's handling posted, as if they were typed then (a
// shortcut's key, such as a menu's Alt+letter, runs the shortcut then); keys typed while they
// are handed on queue behind them. Escape drops the keys typed before it (but not those typed
// while the program started, or while those were still handed on); the keys typed after it are
// kept. A key that composes (a dead key) is kept as the text its input method composed; Alt
// alone is not kept. The program never holds the keyboard: a window manager's chord
// (Alt+Tab) goes to the window manager as in any program.

// Marks an evaluation as running for its lifetime. Guards nest; the outermost one installs
// the filter and, when it ends, re-sends the close requests that came meanwhile and hands on
// the kept keys.
class EvaluationGuard {
public:
    // How a box of the evaluation takes keys. Whatever its kind, once a key that writes has been
    // typed on since the evaluation began (or since Escape), the box takes no key but Escape:
    // every other key goes to the worksheet, in order, unless the user clicks into the box.
    enum class BoxKeys {
        All,         // every key: a box the user types into
        AnswersOnly, // only the keys that answer it or move between its buttons
        Message      // as AnswersOnly; it only tells, so typing on closes it (a dialog is rejected)
    };

    EvaluationGuard();
    ~EvaluationGuard();

    // For a message shown while no evaluation runs: it keeps the keys typed on as a box of an
    // evaluation does, but it is no evaluation: busy() and whenIdle() do not wait for it.
    struct ForMessage {};
    explicit EvaluationGuard(ForMessage);
    EvaluationGuard(const EvaluationGuard&) = delete;
    EvaluationGuard& operator=(const EvaluationGuard&) = delete;

    // True while an evaluation runs; a second top-level evaluation is refused then.
    static bool busy();

    // True while the keys typed on are kept from a box: an evaluation or a message's guard
    // runs, or the program starts. A message shown at another time takes a guard of its own.
    static bool keepsTypedKeys();

    // Stops the running evaluation as Escape does: every poll answers true until it has
    // unwound. then runs on the event loop once it has returned there (at once when no
    // evaluation runs); a later request's then takes the place of an earlier one's.
    static void stop(std::function<void()> then);

    // Runs then once no evaluation runs: at once when none runs, otherwise on the event loop
    // after the running one has ended (its polls let timers through, and what they start waits
    // for this). Nothing runs once context is gone.
    static void whenIdle(QObject* context, std::function<void()> then);

    // A close request for window that arrives while an evaluation runs calls handler instead of
    // waiting for the evaluation's end. One window; nullptr forgets it.
    static void onCloseRequest(QWidget* window, std::function<void()> handler);

    // Before the running evaluation shows the modal dialog box: the keys typed so far are kept
    // for the widget that has the focus, and so is every key the box does not take (see
    // BoxKeys). A modal window that appears without this call counts as a box of the kind All.
    static void keepTypedAhead(QWidget* box = nullptr, BoxKeys keys = BoxKeys::All);

    // Before a box of the evaluation (or of the start-up) goes: the keys that the window system
    // still sends to the box's window reach the focus widget of the window whose keys it held
    // back after the kept ones, in order. That window takes the keyboard with hidesNow (the box
    // hides right after, with no events run in between), or as the box hides (a box that hides
    // without this call gets it then); never while events still run with the box shown.
    static void boxGoes(QWidget* box, bool hidesNow = false);

    // Deletes a box that has gone once no key can come for its window any more: at once when
    // none is on its way, else when a key arrives at another window of the program.
    static void disposeBox(QWidget* box);

    // A window of the start-up (the splash) goes: to takes the keyboard where the window had it,
    // and what the window system still sends to the window follows the kept keys there. Waits
    // (events run) until to's window is on the screen, however long the window manager takes, as
    // the keyboard can move only there; either window may be deleted meanwhile. disposeBox() then
    // hides and deletes the window.
    static void windowGoes(QWidget* window, QWidget* to);

    // The program is to end: the keys kept so far (for the widget to, or for none yet) are handed
    // on no more; their text is returned as typed, each Enter as "\r", a Backspace taking the
    // character before it back. Keys that do not write (commands, Escape, moves) are left out.
    static QString takeTypedText(const QObject* to);

    // True when typing on closed the message box (not a button, not its close box).
    static bool closedByTyping(const QWidget* box);

    // From the splash to the end of the start-up the keys typed are kept for the worksheet, and
    // a box shown meanwhile (a greeting, a question) takes them as a box of the kind AnswersOnly
    // does. endStartupTyping hands them on to worksheet (nullptr: the focus widget then); the
    // worksheet takes the keyboard, and keys that still come for another window of the program
    // (the splash) follow them. While the worksheet's window is not on the screen yet (a late
    // window manager) the keys are held on, the later ones with them, until it is; a call with
    // nullptr then changes nothing. Kept keys stand as typed: an Escape among them, or typed
    // while an evaluation of the start-up (the restore of the sheet) runs, stops nothing and
    // drops nothing, and an Escape typed later does not drop them. Keys typed while they are
    // still handed on stand as typed as well. window (the main window, if given) has asked for
    // the keyboard: it asks again should a window manager that starts meanwhile give it
    // elsewhere, until the user turns away.
    static void holdStartupTyping(QWidget* window = nullptr);
    static void endStartupTyping(QWidget* worksheet);
};

// The program's Escape poller (install it with keystate::setEscapePoller at start-up).
class EventEscapePoller : public keystate::EscapePoller {
public:
    // Least time between two rounds of event processing.
    static constexpr qint64 kPumpIntervalMs = 50;

    bool escapePressed() override;
};
