#pragma once

#include <functional>

class QPainter;
class QPrinter;

namespace printpreview {

// Prints one page: the printer dialog (its orientation preset upright when settings entry 3 is
// "L"), then draw on the printer in its device pixels, then the page goes out. The status panel
// "hint" says so meanwhile. Cancel in the dialog prints nothing and says nothing; a printer that
// cannot start is reported as "Error while printing diagram: " and the failure number. Without
// an installed dialog (setPrintDialog) modal::answer is asked first (kind "print": 0 prints as
// preset, anything else cancels), then the system's dialog shows. True when a page was printed.
bool printDiagram(QPrinter& printer, const std::function<void(QPainter&)>& draw);

// The printer dialog: gets the printer with its preset orientation, may choose another printer,
// orientation or output; false when cancelled. nullptr restores the system's dialog.
using PrintDialog = std::function<bool(QPrinter&)>;
void setPrintDialog(PrintDialog dialog);

} // namespace printpreview
