#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

struct EvalState;

// The progress of a long matrix operation in the status panel. After a step that ends more
// than half a second after the start or the last report, the title is shown with its "%"
// replaced by the percentage of steps done; the title is asked for at the first report only.
class StepProgress {
public:
    enum class Kind {
        Columns, // Escape is polled at the reports; the panel keeps the last one
        Loop,    // Escape is polled after every step; as the loops do, the operation counts as
                 // busy while its progress shows, and the last busy one to end empties the panel
    };
    using Title = std::function<QString()>;

    StepProgress(EvalState& state, Title title, double steps, Kind kind = Kind::Columns);
    ~StepProgress();
    StepProgress(const StepProgress&) = delete;
    StepProgress& operator=(const StepProgress&) = delete;

    // After step (counted from 0); false when Escape was pressed.
    bool afterStep(double step);

private:
    EvalState& state_;
    Title title_;
    double steps_;
    Kind kind_;
    qint64 reference_;
    bool started_ = false;
};
