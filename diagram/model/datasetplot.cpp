/*
 * Turns the columns of a stored data set into curve requests for the diagram host. plotDataSet
 * settles the column pattern, then walks the columns from left to right, keeping the latest
 * abscissa column for those that follow. For a column to be drawn, rowRange or wholeColumn gathers
 * the wanted rows into Points, and the addCurve lambda wraps them in a CurveRequest. The colour
 * the host gave is read back after the first request, so that the pieces of one column match.
 */
#include "diagram/model/datasetplot.h"

#include "diagram/model/diagramslots.h"
#include "diagram/model/plotdata.h"

#include "engine/evalstate.h"
#include "math/mathfailure.h"
#include "matrixstore/matrixstore.h"
#include "platform/core/runtime.h"
#include "services/paths.h"
#include "services/rtfescape.h"
#include "services/texts.h"

#include <algorithm>
#include <cmath>

namespace modPlot {

namespace {

constexpr int kColumnText = 1371;      // "Spalte "
constexpr int kRowsOutsideText = 3435; // rows %1 outside the data set of %2 rows

// Lowers busyLevel when the plotter ends, whichever way.
class BusyRelease {
public:
    // Raises nothing itself: it only owes the lowering that matches the caller's raise. Copying is
    // deleted because a copy would lower the level a second time.
    explicit BusyRelease(EvalState& state) : state_(state) {}
    ~BusyRelease() { state_.lowerBusyLevel(); }
    BusyRelease(const BusyRelease&) = delete;
    BusyRelease& operator=(const BusyRelease&) = delete;

private:
    EvalState& state_;
};

// Depends on the order of the CurveType values: whatever lies from Curve to Parametric counts, and
// Filled is tested on its own.
bool isCurveType(int type)
{
    return (type >= CurveType::Curve && type <= CurveType::Parametric) ||
           type == CurveType::Filled;
}

// -1 for an empty column, which makes rowRange refuse it.
int lastRow(const FieldColumn& column)
{
    return int(column.values.size()) - 1;
}

[[noreturn]] void rowsOutside(const QString& rows, int rowCount)
{
    throw MathFailure(kRowsOutsideText,
                      {ComBas::rtfEscape(rows), QString::number(std::max(rowCount, 0))});
}

struct Points {
    std::vector<double> x, y;
};

// Rows from..to (0-based, to clipped to the data) of the column against the abscissa column or
// the row index. rows is the range as the user wrote it, for the error text.
Points rowRange(const FieldColumn& column, const FieldColumn* abscissa, double from, double to,
                const QString& rows)
{
    // The shorter column sets the limit, so that each row read has both coordinates.
    int dataLast = lastRow(column);
    if (abscissa)
        dataLast = std::min(dataLast, lastRow(*abscissa));
    // Only the end is clipped: with 10 rows, 2:100 gives last 9, span 7 and 8 points. A NaN limit
    // fails the negated comparisons below.
    const double last = std::min<double>(to, dataLast);
    // A start just past the end can still give a span of zero: 9.5 with last 9 rounds to -0. The
    // third test below catches it, as 9.5 itself rounds to 10.
    const double span = std::nearbyint(last - from);
    // A range below the first row, beyond the last or running backwards reads no row.
    if (!(from >= 0) || !(span >= 0) || std::nearbyint(from) > last)
        rowsOutside(rows, int(column.values.size()));
    const int count = int(span) + 1;
    Points p;
    p.x.resize(size_t(count));
    p.y.resize(size_t(count));
    for (int m = 0; m < count; ++m) {
        // Rounding can run one row too far: 1.5 to 9 gives 9 points, and the last, 8 + 1.5 = 9.5,
        // rounds to 10; min holds it at row 9.
        const int row = std::min(int(std::nearbyint(m + from)), dataLast);
        p.y[size_t(m)] = column.values[size_t(row)];
        p.x[size_t(m)] = abscissa ? abscissa->values[size_t(row)] : m + from;
    }
    return p;
}

// Unlike rowRange, this does not refuse an empty column: it gives no points, and addCurve passes
// over them.
Points wholeColumn(const FieldColumn& column, const FieldColumn* abscissa)
{
    Points p;
    p.y = column.values;
    if (abscissa) {
        const size_t n = std::min(column.values.size(), abscissa->values.size());
        p.y.resize(n);
        p.x.assign(abscissa->values.begin(), abscissa->values.begin() + qsizetype(n));
    } else {
        p.x.resize(p.y.size());
        for (size_t r = 0; r < p.x.size(); ++r)
            p.x[r] = double(r);
    }
    return p;
}

} // namespace

double plotDataSet(DiagramSlots& host, EvalState& state, const DataSetPlot& plot)
{
    // Comes first so that the early return and a MathFailure from rowRange lower the level too.
    BusyRelease busy(state);
    const std::optional<int> id = state.matrices.findMatrix(plot.dataSet);
    if (!id)
        state.evalErrorText = MatrixStore::notFoundText();
    // An error left by an earlier step stops the plot as well, before a diagram is made.
    if (!state.evalErrorText.isEmpty() || state.plotSuppressed)
        return 0.0;
    host.ensureDiagram(state);
    state.holdFlags[1] = false;
    const double rowFrom = plot.firstRow - 1, rowTo = plot.lastRow - 1;

    const MatrixField field = state.matrices.getMatrix(*id);
    QString pattern = field.dataType;
    if (pattern.isEmpty())
        pattern = plot.columnPattern.trimmed();
    if (pattern.isEmpty())
        pattern = plot.plotType == CurveType::Polar || plot.plotType == CurveType::Parametric
                      ? QStringLiteral("xy")
                      : QStringLiteral("yy");
    // The fallbacks above leave at least one letter, so the remainder is defined. "xyy" over six
    // columns reads x y y x y y: the last two are drawn against the fourth.
    const auto letter = [&pattern](int column) {
        return pattern.at(column % pattern.size()).toLower();
    };

    int xCol = -1;
    QString xCaption;
    // Found ahead of the loop so that columns left of the first x have an abscissa too: with "yx"
    // the first column is drawn against the second.
    const int firstX = int(pattern.indexOf(QLatin1Char('x'), 0, Qt::CaseInsensitive));
    if (firstX >= 0 && firstX < field.columnCount()) {
        xCol = firstX;
        xCaption = field.columns[size_t(xCol)].header;
    }

    const std::vector<qint32>& palette = state.plotPalette;
    const bool rangesInText = plot.rowText.contains(QLatin1Char(':'));
    for (int i = 0; i < field.columnCount(); ++i) {
        const FieldColumn& column = field.columns[size_t(i)];
        const QChar kind = letter(i);
        if (kind == QLatin1Char('x')) {
            xCol = i;
            xCaption = column.header;
            continue;
        }
        if (kind == QLatin1Char('n'))
            continue;
        // Each column takes the palette's next colour that no curve of the window has, after
        // that of the last curve, whichever command drew it: the first colour in an empty one.
        // The pieces of one column's rows share it.
        qint32 color = palette.empty() ? plot.lineColor : palette.front();
        bool nextColour = !palette.empty();
        const FieldColumn* abscissa = xCol >= 0 ? &field.columns[size_t(xCol)] : nullptr;
        const QString caption = [&] {
            // A column is headed by the file it came from: the legend names the file, not its
            // folders.
            const QString header = ComBas::getFileName(column.header);
            const QString xName = ComBas::getFileName(xCaption);
            QString c = xName.isEmpty() || xName.compare(header, Qt::CaseInsensitive) == 0
                            ? header
                            : xName + QStringLiteral("; ") + header;
            if (c.trimmed().isEmpty())
                c = state.resultCaption + QStringLiteral(" - ") +
                    ComBas::resText(kColumnText).trimmed() + QLatin1Char(' ') +
                    QString::number(i + 1);
            return c;
        }();
        // The points are built before the call, so a bad row range fails even for a type that
        // draws nothing here.
        const auto addCurve = [&](const Points& p) {
            if (!isCurveType(plot.plotType) || p.y.empty())
                return;
            CurveRequest curve;
            curve.x = p.x;
            curve.y = p.y;
            curve.lastIndex = int(p.y.size()) - 1;
            curve.lineColor = color;
            curve.nextColour = nextColour;
            curve.lineWidth = plot.lineWidth;
            curve.yRange = plot.yRange.trimmed();
            curve.plotType = plot.plotType;
            curve.title = caption;
            curve.lineStyle = plot.lineStyle;
            if (plot.hasFill) {
                curve.fillColor = plot.fillColor;
                curve.fillOpacity = plot.fillOpacity;
            }
            // Measured points are marked; an area (the integral's) and bars are not.
            if (!plot.hasFill && plot.plotType != CurveType::Filled &&
                plot.plotType != CurveType::Histogram)
                host.addMeasuredPlot(state, curve);
            else
                host.addNewPlot(state, curve);
            if (const std::optional<qint32> given = host.lastCurveColour(state);
                given && nextColour) {
                // With "0:4|10:14" the host picks the colour for the first piece; the second
                // request carries that colour with nextColour false.
                color = *given;
                nextColour = false;
            }
        };

        if (rangesInText) {
            for (const QString& piece : plot.rowText.split(QLatin1Char('|'))) {
                const qsizetype colon = piece.indexOf(QLatin1Char(':'));
                // A piece without a colon is left out: "0:9|12" draws rows 0 to 9 only.
                if (colon < 0)
                    continue;
                const double from = rt::val(piece.left(colon));
                const double to = rt::val(piece.mid(colon + 1));
                addCurve(rowRange(column, abscissa, from, to, piece.trimmed()));
            }
        } else if (rowFrom != rowTo) {
            // The message quotes the 1-based rows as given, while rowFrom and rowTo count from 0.
            const QString rows = rt::cstr(plot.firstRow, QLatin1Char('.')) + QLatin1Char(':') +
                                 rt::cstr(plot.lastRow, QLatin1Char('.'));
            addCurve(rowRange(column, abscissa, rowFrom, rowTo, rows));
        } else {
            // Equal first and last rows mean the whole column; a single row is asked for in the
            // row text, as "3:3".
            addCurve(wholeColumn(column, abscissa));
        }
    }
    return 0.0;
}

} // namespace modPlot
