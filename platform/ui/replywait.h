#pragma once

#include <QtGlobal>

class QNetworkReply;

// Waiting for a network reply on the user-interface thread: the event loop runs with user input
// held back and the busy pointer shown, until the reply finishes, its overall deadline passes
// (time from keystate::clock(), looked at on every piece that arrives and every 50 ms) or the
// program is ending (modal::programEnding()). A reply that did not finish by itself is aborted.
namespace replywait {

enum class Outcome { Finished, DeadlinePassed, ProgramEnding };

Outcome waitFor(QNetworkReply& reply, qint64 deadlineMs);

} // namespace replywait
