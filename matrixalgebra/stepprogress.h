#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

struct EvalState;

// The progress of a long matrix operation in the status panel. After a step that ends more
// than half a second after the start or the last report, Escape is polled and the title is
// shown with its "%" replaced by the percentage of steps done. The title is asked for at the
// first report only.
class StepProgress {
public:
    enum class Escape { AtReports, EveryStep };
    using Title = std::function<QString()>;

    StepProgress(EvalState& state, Title title, double steps, Escape escape = Escape::AtReports);

    // After step (counted from 0); false when Escape was pressed.
    bool afterStep(double step);

private:
    EvalState& state_;
    Title title_;
    double steps_;
    Escape escape_;
    qint64 reference_;
    bool started_ = false;
};
