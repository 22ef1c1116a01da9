#pragma once

#include "platform/core/keystate.h"

// How the Escape key reaches a running evaluation: Qt sees keys only by processing events, so
// while an EvaluationGuard lives, a poll lets pending events through (at most every 50 ms)
// behind an application event filter that drops all user input but records Escape, and holds
// back the close requests that arrive meanwhile until the evaluation ends. A modal dialog
// opened during the evaluation keeps its input, since the evaluation waits for it.

// Marks an evaluation as running for its lifetime. Guards nest; the outermost one installs
// the filter and, when it ends, re-sends the close requests that came meanwhile.
class EvaluationGuard {
public:
    EvaluationGuard();
    ~EvaluationGuard();
    EvaluationGuard(const EvaluationGuard&) = delete;
    EvaluationGuard& operator=(const EvaluationGuard&) = delete;

    // True while an evaluation runs; a second top-level evaluation is refused then.
    static bool busy();
};

// The program's Escape poller (install it with keystate::setEscapePoller at start-up).
class EventEscapePoller : public keystate::EscapePoller {
public:
    // Least time between two rounds of event processing.
    static constexpr qint64 kPumpIntervalMs = 50;

    bool escapePressed() override;
};
