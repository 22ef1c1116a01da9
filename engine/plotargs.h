#pragma once

#include <QtGlobal>

struct CallArgs;

// Argument layouts of the plot commands, fillCurve and the integration, with their drawing
// defaults. The plot commands also write plotFormulaText.

// plot, hist, plotlogy, plotlogx, plotlogxy: term; variable; start; end; y range; points;
// line colour; line width; line style.
void curvePlotLayout(CallArgs& call);
// plotxy, plotpolar: two terms; variable; start; end; points; line colour; line width; style.
void parametricPlotLayout(CallArgs& call);
// int: term; variable; start; end; digits; graphic output; line colour; fill colour; opacity.
void integrationLayout(CallArgs& call);
// plotPC: term; two variables; their two intervals; colour table.
void colorMapLayout(CallArgs& call);
// fillCurve with arguments: curve ("all", "last"); fill on; colour ("curveColor"); opacity.
void fillCurveLayout(CallArgs& call);

// A random RGB colour (red + 256 * green + 65536 * blue), each part the nearest whole number
// to a random number below 1 times limit, drawn red first.
qint32 randomColor(float limit);
