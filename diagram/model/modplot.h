#pragma once

#include "diagram/model/plotdata.h"

#include <QString>

#include <span>

struct EvalState;

// Services of the plotting module shared by the sampler, the diagrams and the renderer.
namespace modPlot {

// How parseRange reports a part that cannot be evaluated: the engine's error box (the user's
// own range dialog), evalErrorText, or not at all (drawing).
enum class RangeErrors { ErrorBox, ErrorText, Silent };

// Reads "from:to" (step 1) or "from:step:to"; "," is a decimal comma and a part that is not a
// plain number is evaluated as a formula. False for fewer than two parts (an automatic range
// such as "m~"), for a part that fails and for a bound that is not finite; what was written
// before the failing part stays.
bool parseRange(EvalState& state, const QString& text, double& from, double& to, double& step,
                RangeErrors errors);

// World coordinates and surface pixels. On a logarithmic axis the origin and the pixels per
// unit are per decade and a value that is not positive lands where 1 would.
double xToPixel(double x, double pixelsPerUnit, double origin, const PixelRect& area, bool log);
double yToPixel(double y, double pixelsPerUnit, double origin, const PixelRect& area,
                qint32 surfaceHeight, bool log);
double pixelToX(double column, double pixelsPerUnit, double origin, const PixelRect& area,
                bool log);
double pixelToY(double row, double pixelsPerUnit, double origin, const PixelRect& area,
                qint32 surfaceHeight, bool log);

// Sorts x[low..high] ascending and moves each y with its x; equal x keep their order.
void mergeSortXY(std::span<double> x, std::span<double> y, int low, int high);

} // namespace modPlot
