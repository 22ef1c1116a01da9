/*
 * Gives long loops their Escape key and clock through replaceable pointers with built-in
 * fallbacks, and lets a hook answer modal questions. While an evaluation scope lives, polls go
 * through a wrapper that latches the first press in a shared flag; outside one they reach the
 * installed poller directly. Once the program is ending, every question is answered as closed,
 * before the hook is asked.
 */
#include "platform/core/keystate.h"

#include "platform/core/stopped.h"

#include <atomic>
#include <vector>

#include <time.h>

namespace keystate {

namespace {

class NeverPressed : public EscapePoller {
public:
    bool escapePressed() override { return false; }
};

// The coarse monotonic clock: the long loops read it once per step, so it must cost next to
// nothing, and its few milliseconds of resolution are all that their intervals need.
class CoarseClock : public Clock {
public:
    qint64 nowMs() const override
    {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
        return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
    }
};

EscapePoller*& installedPoller()
{
    static EscapePoller* poller = nullptr;
    return poller;
}

EscapePoller& installed()
{
    static NeverPressed fallback;
    EscapePoller* poller = installedPoller();
    return poller ? *poller : fallback;
}

// Number of living EvaluationScopes. stopSeen is set only while this is above zero and is cleared
// as the outermost scope begins and ends.
std::atomic<int> evaluationDepth{0};
std::atomic<bool> stopSeen{false};

// A press seen once stays seen until the evaluation ends.
class LatchedPoller : public EscapePoller {
public:
    bool escapePressed() override
    {
        // A latched stop answers without asking the installed poller, which may have consumed the
        // press already.
        if (stopSeen.load(std::memory_order_relaxed))
            return true;
        if (!installed().escapePressed())
            return false;
        if (evaluationDepth.load(std::memory_order_relaxed) > 0)
            stopSeen.store(true, std::memory_order_relaxed);
        return true;
    }
};

Clock*& installedClock()
{
    static Clock* clock = nullptr;
    return clock;
}

} // namespace

EscapePoller::~EscapePoller() = default;
Clock::~Clock() = default;

EscapePoller& escapePoller()
{
    static LatchedPoller latched;
    return evaluationDepth.load(std::memory_order_relaxed) > 0 ? latched : installed();
}

EvaluationScope::EvaluationScope()
{
    if (evaluationDepth.fetch_add(1) == 0) {
        stopSeen = false;
        // The answer is dropped on purpose: the query consumes an old press. It goes to the
        // installed poller directly, because the depth is already 1 and the latching one would
        // record that press as a stop.
        installed().escapePressed();
    }
}

EvaluationScope::~EvaluationScope()
{
    if (evaluationDepth.fetch_sub(1) == 1)
        stopSeen = false;
}

bool evaluationStopped()
{
    return stopSeen.load(std::memory_order_relaxed);
}

void pollTextPassAt(qsizetype)
{
    // pollTextPass() comes here at positions 65535, 131071 and so on. Polling through
    // escapePoller() latches the press, so evaluationStopped() stays true while the exception
    // unwinds to the outermost scope.
    if (evaluationDepth.load(std::memory_order_relaxed) > 0 && escapePoller().escapePressed())
        throw stoppable::Stopped();
}

void setEscapePoller(EscapePoller* poller)
{
    installedPoller() = poller;
}

void ScriptedEscapePoller::pressAt(int n)
{
    // Counted from the polls made so far: after 3 polls, pressAt(2) stores 5 and the second poll
    // from now answers true. A later call replaces the earlier one.
    pressAtPoll_ = polls_ + n;
}

bool ScriptedEscapePoller::escapePressed()
{
    ++polls_;
    bool answer = polls_ == pressAtPoll_;
    if (!answers_.empty()) {
        // The chosen poll answers true even over a queued false, and still uses up that queued
        // answer.
        answer = answers_.front() || answer;
        answers_.pop_front();
    }
    return answer;
}

Clock& clock()
{
    static CoarseClock fallback;
    Clock* c = installedClock();
    return c ? *c : fallback;
}

void setClock(Clock* clock)
{
    installedClock() = clock;
}

} // namespace keystate

namespace modal {

namespace {

Hook& installedHook()
{
    static Hook hook;
    return hook;
}

bool& ending()
{
    static bool flag = false;
    return flag;
}

std::vector<std::function<void()>>& endingListeners()
{
    static std::vector<std::function<void()>> listeners;
    return listeners;
}

} // namespace

void setHook(Hook hook)
{
    installedHook() = std::move(hook);
}

void setProgramEnding(bool value)
{
    const bool begins = value && !ending();
    // Set before the listeners run, so a question asked from inside one is already answered with
    // -1. A repeated true runs no listener again.
    ending() = value;
    if (!begins)
        return;
    // A copy: a listener may add another.
    const std::vector<std::function<void()>> listeners = endingListeners();
    for (const std::function<void()>& listener : listeners)
        listener();
}

void atProgramEnding(std::function<void()> listener)
{
    endingListeners().push_back(std::move(listener));
}

bool programEnding()
{
    return ending();
}

std::optional<int> answer(const Question& question)
{
    if (ending())
        return -1;
    // A copy, so that a hook may replace itself while it answers.
    const Hook hook = installedHook();
    if (!hook)
        return std::nullopt;
    return hook(question);
}

ScopedHook::ScopedHook(Hook hook) : previous_(std::move(installedHook()))
{
    installedHook() = std::move(hook);
}

ScopedHook::~ScopedHook()
{
    // Scopes have to end in reverse order of their creation; otherwise the hook of a scope already
    // gone is put back. A hook set by setHook() meanwhile is replaced here too.
    installedHook() = std::move(previous_);
}

} // namespace modal
