#pragma once

#include <QtGlobal>

#include <functional>

class QAbstractButton;
class QNetworkReply;

// Waiting for a network reply on the user-interface thread, until the reply finishes, its overall
// deadline passes, nothing arrives over its stall window, the user cancels or the program is
// ending (modal::programEnding()). Time comes from keystate::clock(), looked at on every piece
// that arrives and every 50 ms. A reply that did not finish by itself is aborted.
namespace replywait {

enum class Outcome { Finished, DeadlinePassed, Stalled, Canceled, ProgramEnding };

struct Limits {
    qint64 deadlineMs = 20000; // the whole request, however steadily it arrives
    qint64 stallMs = 30000;    // from the start or the last piece that arrived
};

// Waits in a local event loop with user input held back and the busy pointer shown; only a
// click of cancel (when given) comes through, and ends the wait at once.
Outcome waitFor(QNetworkReply& reply, const Limits& limits, QAbstractButton* cancel = nullptr);

// Waits as waitFor does, with the user's input held back but for cancel, until done() holds
// (looked at every 50 ms), cancel is clicked or the program is ending: Finished, Canceled or
// ProgramEnding. For work that is not a network reply, such as a login by another library.
Outcome waitUntil(const std::function<bool()>& done, QAbstractButton* cancel);

// Returns at once; done runs once on the event loop when the wait is over, while the window
// keeps taking input. Nothing runs when the reply is deleted first; done may delete it later
// (deleteLater), not at once.
void whenDone(QNetworkReply& reply, const Limits& limits, std::function<void(Outcome)> done);

} // namespace replywait
