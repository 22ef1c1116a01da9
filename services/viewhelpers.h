#pragma once

#include <QString>

#include <functional>
#include <optional>

// Small layout rules of lists and menus, kept apart from the widgets that apply them.
namespace ComBas {

// The text shortened to maxWidth: when wider, the longest head that stays below maxWidth less
// the width of "...", followed by "...". width measures a text in the caller's font.
QString fitText(const QString& text, double maxWidth,
                const std::function<double(const QString&)>& width);

// What keepGridRowVisible reads of a grid (heights in any one unit).
struct GridView {
    int rows = 0;
    int fixedRows = 0;
    double height = 0.0;         // of the whole grid
    double firstRowHeight = 0.0; // row 0
    double rowHeight = 0.0;      // the current row
    int row = 0;                 // the current row
    int topRow = 0;              // the first scrollable row shown
    bool lastRowVisible = false;
};

// The top row that keeps the current row in view: one further down when the current row is
// near the bottom and the last row shows, else topRow when it lies strictly between the fixed
// rows and the last row; nothing when the grid stays as it is.
std::optional<int> keepGridRowVisible(const GridView& grid, int topRow);

} // namespace ComBas
