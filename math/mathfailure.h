#pragma once

#include "platform/core/stopped.h"

#include <QStringList>

#include <exception>

// A failure of a math routine that has its own text in the numbered text table (a domain the
// routine refuses, a series that loses its digits, a cap reached). The function library shows
// the text, filled with the values, followed by the call.
class MathFailure : public std::exception {
public:
    explicit MathFailure(int textId, QStringList values = {})
        : textId_(textId), values_(std::move(values))
    {
    }
    int textId() const { return textId_; }
    const QStringList& values() const { return values_; }
    const char* what() const noexcept override { return "math failure"; }

private:
    int textId_;
    QStringList values_;
};

// Text numbers of the math failures.
namespace MathText {
inline constexpr int NodeLimit = 3485;
inline constexpr int NegativeDegree = 3486;
inline constexpr int NoRealValue = 3487;
inline constexpr int InfiniteValue = 3488;
inline constexpr int SeriesDiverges = 3489;
inline constexpr int AiryPhaseLost = 3312;
} // namespace MathText

// The Escape key ended a long math loop; the function library reports it as a canceled
// evaluation.
class CalculationCanceled : public stoppable::Stopped {};

// Throws CalculationCanceled when the Escape key was pressed since the last poll.
void throwIfEscapePressed();
