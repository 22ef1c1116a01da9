#include "matrixalgebra/stepprogress.h"

#include "engine/evalstate.h"
#include "platform/core/keystate.h"

#include <cmath>
#include <utility>

namespace {

constexpr qint64 kReportAfterMs = 500;

} // namespace

StepProgress::StepProgress(EvalState& state, Title title, double steps, Escape escape)
    : state_(state), title_(std::move(title)), steps_(steps), escape_(escape),
      reference_(keystate::clock().nowMs())
{
}

bool StepProgress::afterStep(double step)
{
    const bool everyStep = escape_ == Escape::EveryStep;
    if (everyStep && keystate::escapePoller().escapePressed()) return false;
    const qint64 now = keystate::clock().nowMs();
    if (now - reference_ <= kReportAfterMs) return true;
    reference_ = now;
    if (!everyStep && keystate::escapePoller().escapePressed()) return false;
    ProgressDisplay& display = state_.progressDisplay();
    if (!started_) {
        started_ = true;
        display.showProgress(title_(), 1, false);
    }
    display.showProgress(QString::number(std::nearbyint((step + 1) / steps_ * 100.0)), 1, false);
    return true;
}
