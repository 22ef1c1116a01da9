/*
 * Layout arithmetic without widgets: the caller passes in text widths or grid measures and applies
 * the returned text or row itself.
 */
#include "services/viewhelpers.h"

#include <cmath>

namespace ComBas {

QString fitText(const QString& text, double maxWidth,
                const std::function<double(const QString&)>& width)
{
    const QString dots = QStringLiteral("...");
    if (width(text) <= maxWidth)
        return text;
    const double limit = maxWidth - width(dots);
    for (qsizetype i = 1; i <= text.size(); ++i) {
        // A head exactly at the limit is dropped too; if the first character reaches it, only the
        // dots remain.
        if (width(text.left(i)) >= limit)
            return text.left(i - 1) + dots;
    }
    return text;
}

std::optional<int> keepGridRowVisible(const GridView& grid, int topRow)
{
    if (grid.rows <= grid.fixedRows)
        return std::nullopt;
    if (grid.rowHeight > 0.0) {
        const double quotient = (grid.height - grid.firstRowHeight) / grid.rowHeight;
        const double visible = std::nearbyint(quotient); // halves to the even neighbour
        // With quotient 5 and top row 3, current row 7 passes (7 > 3 + 5 - 2) and gives 4.
        if (grid.rows >= quotient && grid.row > grid.topRow + visible - 2 && grid.lastRowVisible)
            return grid.topRow + 1;
    }
    if (topRow > grid.fixedRows && topRow < grid.rows - 1)
        return topRow;
    return std::nullopt;
}

} // namespace ComBas
