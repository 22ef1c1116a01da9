#pragma once

#include "engine/evalstate.h"
#include "math/adaptiveintegration.h"
#include "platform/core/keystate.h"
#include "platform/core/runtime.h"

// An integration (int and the distribution functions that integrate their density) shows its
// progress while it runs and, when no longer computation encloses it, its remark afterwards.
class IntegrationDisplay {
public:
    explicit IntegrationDisplay(EvalState& state) : state_(state)
    {
        ++state_.busyLevel;
        state_.progressDisplay().showProgress(
            QStringLiteral("Evaluate integral (method: adaptive integration)"), 1, false);
    }
    ~IntegrationDisplay() { --state_.busyLevel; }
    IntegrationDisplay(const IntegrationDisplay&) = delete;
    IntegrationDisplay& operator=(const IntegrationDisplay&) = delete;

    void showRemark(const modMathNumerical::Integration& info) const
    {
        if (state_.busyLevel != 1 || info.iterations == 0) return;
        const double seconds = double(keystate::clock().nowMs() - startMs_) / 1000.0;
        state_.progressDisplay().showProgress(
            QStringLiteral("> Adaptive Integration: %1 iterations; rel. accurancy: %2 digits; "
                           "calc. time:   %3 sec")
                .arg(info.iterations)
                .arg(info.digits)
                .arg(rt::format(seconds, u"0.0")),
            0, true);
    }

private:
    EvalState& state_;
    qint64 startMs_ = keystate::clock().nowMs();
};
