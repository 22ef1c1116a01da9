#pragma once

#include <QString>

#include <functional>

class DiagramModel;

// The curve data commands of a curve's submenu: its points, or a colour map's grid, as
// tab-separated text on the clipboard or in a file.
namespace curveexport {

// Writes the window's status panel "hint"; the export sets it while it runs and clears it.
using HintPanel = std::function<void(const QString&)>;

// The curve in slot `curve` (0-based): "x", TAB, "y" and one line per point, or for a colour map
// "x\y" with the grid's y coordinates and one line per grid row beginning with its x coordinate.
// Lines end CR LF, the last one without; numbers in the system's locale (15 digits, exponent
// form for very small and large magnitudes). Empty for a slot that holds no curve.
QString plotDataAsText(const DiagramModel& model, int curve);

// Puts the text on the clipboard. A failure is reported; false then.
bool copyToClipboard(const DiagramModel& model, int curve, const HintPanel& hint);

// Asks for a file (proposing settings entry 23) and writes the text and a final CR LF in the
// program's plain-text encoding. Entry 23 becomes the file only when it was written; a failure
// is reported. False when cancelled or failed.
bool saveToFile(const DiagramModel& model, int curve, const HintPanel& hint);

} // namespace curveexport
