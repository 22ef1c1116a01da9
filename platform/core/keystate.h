#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <deque>
#include <functional>
#include <optional>

// Key state and time as the program's long loops see them; both are injectable for tests.
namespace keystate {

// The Escape key: true when it is down now or was pressed since the last query. A query
// consumes the press.
class EscapePoller {
public:
    virtual ~EscapePoller();
    virtual bool escapePressed() = 0;
};

// The poller the long loops ask: the installed one (a default that always answers false when
// none is installed). While an evaluation runs, a press that any poll has seen holds for the
// rest of it: every later poll answers true, so that each enclosing loop and caller ends too.
EscapePoller& escapePoller();
// Installs a poller the caller keeps alive; nullptr restores the default.
void setEscapePoller(EscapePoller* poller);

// An evaluation runs while one lives. The outermost one drops a press made before it (a press
// after the last evaluation does not stop this one) and, when it ends, forgets the stop it saw.
// Scopes nest; only the outermost counts.
class EvaluationScope {
public:
    EvaluationScope();
    ~EvaluationScope();
    EvaluationScope(const EvaluationScope&) = delete;
    EvaluationScope& operator=(const EvaluationScope&) = delete;
};

// Whether a poll of the running evaluation has seen Escape.
bool evaluationStopped();

// A pass over the text of a line (reading it, holding its text arguments, tidying it) at
// position: while an evaluation runs, every 65536 characters a poll, and Escape seen leaves by
// stoppable::Stopped. Outside an evaluation (typing, highlighting) it never polls.
void pollTextPassAt(qsizetype position);
inline void pollTextPass(qsizetype position)
{
    if ((position & 0xFFFF) == 0xFFFF) [[unlikely]]
        pollTextPassAt(position);
}

// Answers from a script: the queued answers in turn, true at a chosen poll, else false.
class ScriptedEscapePoller : public EscapePoller {
public:
    ScriptedEscapePoller() = default;
    explicit ScriptedEscapePoller(std::deque<bool> answers) : answers_(std::move(answers)) {}

    // The n-th poll from now (1 = the next one) answers true.
    void pressAt(int n);
    bool escapePressed() override;
    int polls() const { return polls_; }

private:
    std::deque<bool> answers_;
    int pressAtPoll_ = -1;
    int polls_ = 0;
};

// Monotonic milliseconds.
class Clock {
public:
    virtual ~Clock();
    virtual qint64 nowMs() const = 0;
};

// The installed clock (the coarse monotonic clock when none is installed).
Clock& clock();
// Installs a clock the caller keeps alive; nullptr restores the default.
void setClock(Clock* clock);

class ManualClock : public Clock {
public:
    explicit ManualClock(qint64 startMs = 0) : now_(startMs) {}
    qint64 nowMs() const override { return now_; }
    void advance(qint64 ms) { now_ += ms; }
    void set(qint64 ms) { now_ = ms; }

private:
    qint64 now_;
};

} // namespace keystate

// Every modal question of the program (message dialog, error box, file dialogs) asks answer()
// first and shows the real dialog only when it returns nothing. Tests install a hook.
namespace modal {

struct Question {
    QString kind; // "message", "error", "openFile", ... as the asking code names it
    QString title;
    QString text;
    QStringList buttons;
    int defaultButton = 0;
};

using Hook = std::function<std::optional<int>(const Question&)>;

void setHook(Hook hook);
// The hook's answer; -1 (closed) for every question once the program is ending.
std::optional<int> answer(const Question& question);

// The desktop asked the program to end: no question waits for the user any more, and network
// waits give up. Tests set it back with false.
void setProgramEnding(bool ending);
bool programEnding();
// Runs whenever the program begins to end (setProgramEnding(true) after false), for the life of
// the program: what waits for an answer is ended at once, not on a later pass of the loop.
void atProgramEnding(std::function<void()> ending);

// Installs a hook for the life of the object and restores the previous one afterwards.
class ScopedHook {
public:
    explicit ScopedHook(Hook hook);
    ~ScopedHook();
    ScopedHook(const ScopedHook&) = delete;
    ScopedHook& operator=(const ScopedHook&) = delete;

private:
    Hook previous_;
};

} // namespace modal
