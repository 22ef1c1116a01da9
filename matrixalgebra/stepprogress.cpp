/*
 * Throttles progress reports by the clock: the constructor notes the starting time, and afterStep
 * measures from it, moving it forward once a report is due. The first report also shows the title
 * and, for a loop, raises the busy level.
 */
#include "matrixalgebra/stepprogress.h"

#include "engine/evalstate.h"
#include "platform/core/keystate.h"

#include <cmath>
#include <utility>

namespace {

constexpr qint64 kReportAfterMs = 500;

} // namespace

StepProgress::StepProgress(EvalState& state, Title title, double steps, Kind kind)
    : state_(state), title_(std::move(title)), steps_(steps), kind_(kind),
      reference_(keystate::clock().nowMs())
{
}

StepProgress::~StepProgress()
{
    // A loop that ended before its first report never raised the level, so it must not lower it.
    if (started_ && kind_ == Kind::Loop)
        state_.lowerBusyLevel();
}

bool StepProgress::afterStep(double step)
{
    const bool loop = kind_ == Kind::Loop;
    if (loop && keystate::escapePoller().escapePressed()) return false;
    const qint64 now = keystate::clock().nowMs();
    if (now - reference_ <= kReportAfterMs) return true;
    reference_ = now;
    if (!loop && keystate::escapePoller().escapePressed()) return false;
    ProgressDisplay& display = state_.progressDisplay();
    if (!started_) {
        started_ = true;
        if (loop)
            ++state_.busyLevel;
        display.showProgress(title_(), 1, loop); // a loop's title replaces an earlier one
    }
    // Steps count from 0, so step 4 of 10 shows (4 + 1) / 10 * 100 = 50.
    display.showProgress(QString::number(std::nearbyint((step + 1) / steps_ * 100.0)), 1, false);
    return true;
}
