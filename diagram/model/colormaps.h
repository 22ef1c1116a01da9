#pragma once

#include "diagram/model/colortable.h"

#include <QStringList>

class CVariables;
struct EvalState;

namespace modPlot {

// The largest grid (points in both directions together) a colour map samples; more is
// reported as out of memory.
inline constexpr qint64 maxColorMapPoints = 10'000'000;

// plotPC: term, x name, y name, x range, y range ("start:end" or "start:step:end"; a "#" marks
// a default range). Samples the term over the grid, or takes the grid of the data set that the
// term names, and adds it to the current diagram as a colour map. Failures go to evalErrorText,
// bad ranges are refused there. Returns 0.
double plotColorMap(EvalState& state, CVariables& vars, const QStringList& texts);

} // namespace modPlot
