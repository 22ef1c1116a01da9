#pragma once

#include "engine/diagramhost.h"

class DiagramSlots;

namespace modPlot {

// Draws the columns of a data set as curves of the current diagram: the column pattern (the
// data set's data type, else the pattern of the plot, else "xy" for curve types 5 and 6 and "yy"
// otherwise; used cyclically) makes a column the abscissa ("x"), skips it ("n") or makes it a
// curve in the next colour of state.plotPalette. The rows are the ranges "from:to|..." of the row
// text (0-based), else the 1-based first and last row when they differ, else the whole column.
// The caller has raised busyLevel; it is lowered on every way out. A row range outside the data
// fails (MathFailure) after the curves made before it; a missing data set sets evalErrorText.
double plotDataSet(DiagramSlots& host, EvalState& state, const DataSetPlot& plot);

} // namespace modPlot
