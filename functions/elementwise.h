#pragma once

#include <functional>

class FunctionCall;

// How an element-wise loop reports: not at all (it polls the Escape key, the cancel exit, every
// few thousand values), or at every 10th value of a column by polling the Escape key and
// showing "NAME: p%" in the status-bar panel.
enum class LoopProgress { Silent, EscapeAndProgress };

// Applies f to every value of a copy of the matrix and keeps the copy as the store does: a
// temporary in place, a named matrix untouched with the result in a new temporary. Returns the
// id kept. A cancel discards the copy.
int mapMatrixValues(FunctionCall& call, double matrixId, const std::function<double(double)>& f,
                    LoopProgress progress = LoopProgress::Silent);
