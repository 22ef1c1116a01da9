#pragma once

#include <QtGlobal>

#include <functional>

class QNetworkReply;

// Waiting for a network reply on the user-interface thread, until the reply finishes, its overall
// deadline passes (time from keystate::clock(), looked at on every piece that arrives and every
// 50 ms) or the program is ending (modal::programEnding()). A reply that did not finish by
// itself is aborted.
namespace replywait {

enum class Outcome { Finished, DeadlinePassed, ProgramEnding };

// Waits in a local event loop with user input held back and the busy pointer shown.
Outcome waitFor(QNetworkReply& reply, qint64 deadlineMs);

// Returns at once; done runs once on the event loop when the wait is over, while the window
// keeps taking input. Nothing runs when the reply is deleted first; done may delete it later
// (deleteLater), not at once.
void whenDone(QNetworkReply& reply, qint64 deadlineMs, std::function<void(Outcome)> done);

} // namespace replywait
