#include "diagram/model/colormaps.h"

#include "diagram/model/modplot.h"
#include "diagram/model/plotdata.h"
#include "diagram/model/sampler.h"

#include "engine/evalstate.h"
#include "engine/modparser.h"
#include "engine/namebinding.h"
#include "engine/parser.h"
#include "engine/variables.h"
#include "platform/core/keystate.h"
#include "platform/core/runtime.h"
#include "services/numberformat.h"
#include "services/rtfescape.h"
#include "services/texts.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace modPlot {

namespace {

constexpr int kCanceledText = 3956;
constexpr int kDrawingText = 3371; // "DrawPraph %"
constexpr int kRangeFormText = 3430; // "The range %1 of plotPC must have the form ..."
constexpr int kRangeStepText = 3431; // "The step of the range %1 of plotPC must ..."
constexpr int kReversedRangeText = 3354; // "The range runs backwards: ..."
constexpr int kEmptyRangeText = 3493;    // "The range of the curve has no width: ..."
constexpr qint64 kEscapeIntervalMs = 1000;

// One direction of the grid: its range and the number of points it bounds.
struct Axis {
    QString text; // without "#"
    GridRange range;
    qint64 count = 0; // the grid's last index bound
    qint64 last = 0;  // the index of the end point

    // The coordinate of the point after index into v; false once index is the end. Point i
    // lies at start + i*step, so rounding does not pile up; the last point is the end itself.
    bool step(qint64 index, double& v) const
    {
        if (index >= last)
            return false;
        v = index + 1 >= last ? range.end : range.start + double(index + 1) * range.step;
        return true;
    }
};

// Reads a range text; false with evalErrorText set when it cannot be sampled.
bool readAxis(EvalState& state, const QString& text, Axis& axis)
{
    axis.text = text;
    axis.text.remove(QLatin1Char('#'));
    GridRange& r = axis.range;
    state.evalErrorText.clear();
    if (!parseRange(state, axis.text, r.start, r.end, r.step, RangeErrors::ErrorText)) {
        if (state.evalErrorText.isEmpty())
            state.evalErrorText = ComBas::resText(kRangeFormText, ComBas::rtfEscape(text));
        return false;
    }
    // A range runs upwards with a positive step; one without width covers nothing.
    if (r.start > r.end) {
        state.evalErrorText =
            ComBas::resText(kReversedRangeText, QStringList{ComBas::messageNumber(r.start),
                                                            ComBas::messageNumber(r.end)});
        return false;
    }
    if (r.start == r.end) {
        state.evalErrorText = ComBas::resText(kEmptyRangeText, ComBas::messageNumber(r.start));
        return false;
    }
    if (r.step < 0) {
        state.evalErrorText = ComBas::resText(kRangeStepText, ComBas::rtfEscape(text));
        return false;
    }
    const double n = (r.end - r.start) / r.step + 2;
    if (r.step == 0 || !std::isfinite(r.step) || !std::isfinite(n) || n < 1.5) {
        state.evalErrorText = ComBas::resText(kRangeStepText, ComBas::rtfEscape(text));
        return false;
    }
    if (n > double(maxColorMapPoints))
        throw std::bad_alloc();
    axis.count = qint64(std::nearbyint(n));
    // A range that ends within rounding of a whole number of steps ends there; else a last,
    // shorter step reaches the end.
    const double q = n - 2;
    const double whole = std::nearbyint(q);
    axis.last = std::fabs(q - whole) <= 1e-9 * std::max(1.0, std::fabs(q))
                    ? qint64(whole)
                    : qint64(std::floor(q)) + 1;
    axis.last = std::clamp<qint64>(axis.last, 0, axis.count);
    return true;
}

struct Grid {
    std::vector<double> values; // x index first
    qint64 stride = 0;          // values per x index
    qint32 lastX = -1;
    qint32 lastY = -1;
};

// The grid of the data set that resultCaption names, with its default and two-part ranges
// written out for its shape. False when there is none (evalErrorText may say why).
bool dataSetGrid(EvalState& state, const QString& term, Axis& x, Axis& y, Grid& grid)
{
    if (state.resultCaption.isEmpty())
        return false;
    const std::optional<int> id = state.matrices.findMatrix(state.resultCaption);
    if (!id) {
        state.evalErrorText = MatrixStore::notFoundText();
        return false;
    }
    const MatrixField m = state.matrices.getMatrix(*id);
    state.resultCaption = term;
    const int rows = m.rowCount(), columns = m.columnCount();
    grid.lastX = rows - 1;
    grid.lastY = columns - 1;
    grid.stride = columns;
    grid.values.assign(size_t(rows) * size_t(columns), 0.0);
    for (int c = 0; c < columns; ++c) {
        const std::vector<double>& v = m.columns[size_t(c)].values;
        for (int r = 0; r < rows && r < int(v.size()); ++r)
            grid.values[size_t(r) * size_t(columns) + size_t(c)] = v[size_t(r)];
    }
    const auto shape = [&](Axis& axis, const QString& given, int n) {
        if (given.contains(QLatin1Char('#'))) {
            axis.text = QStringLiteral("1:1:") + rt::cstr(n + 1);
            axis.range = {1, 1, double(n + 1)};
        } else if (given.split(QLatin1Char(':')).size() == 2 && n > 0) {
            GridRange& r = axis.range;
            r.step = (r.end - r.start) / n;
            axis.text = rt::cstr(r.start) + QLatin1Char(':') + rt::cstr(r.step) +
                        QLatin1Char(':') + rt::cstr(r.end);
        }
    };
    shape(x, x.text, rows);
    shape(y, y.text, columns);
    return true;
}

} // namespace

double plotColorMap(EvalState& state, CVariables& vars, const QStringList& texts)
{
    if (state.plotSuppressed)
        return 0.0;
    const QString term = texts.value(0), xName = texts.value(1), yName = texts.value(2);
    Axis x, y;
    if (!readAxis(state, texts.value(3), x) || !readAxis(state, texts.value(4), y))
        return 0.0;
    if ((x.count + 1) * (y.count + 1) > maxColorMapPoints)
        throw std::bad_alloc();

    BusyScope busy(state);
    const PointNotesScope notes(state);
    const NameBinding binding(state, vars, {xName, yName});
    CParser parser(state);
    if (!compileTerm(state, parser, vars, term, xName + QLatin1Char(';') + yName))
        return 0.0;

    Grid grid;
    if (state.resultType == ResultType::MatrixStored) {
        // The default ranges hold "#": the data set decides them.
        x.text = texts.value(3).contains(QLatin1Char('#')) ? QStringLiteral("#") : x.text;
        y.text = texts.value(4).contains(QLatin1Char('#')) ? QStringLiteral("#") : y.text;
        if (!dataSetGrid(state, term, x, y, grid))
            grid = {};
    } else {
        ProgressDisplay& progress = state.progressDisplay();
        progress.showProgress(ComBas::resText(kDrawingText), 1, false);
        keystate::EscapePoller& escape = keystate::escapePoller();
        const keystate::Clock& clock = keystate::clock();
        escape.escapePressed();
        qint64 t0 = clock.nowMs();
        VariableWriter xVar(vars, xName), yVar(vars, yName);
        grid.stride = y.count + 1;
        grid.values.assign(size_t(x.count + 1) * size_t(grid.stride), 0.0);
        const double points = double(x.count) * double(y.count);
        qint32 xi = -1, yi = -1;
        bool failed = false;
        double yv = y.range.start;
        do {
            if (++yi > y.count) {
                --yi;
                break;
            }
            yVar.set(yv);
            xi = -1;
            double xv = x.range.start;
            do {
                if (++xi > x.count) {
                    --xi;
                    break;
                }
                xVar.set(xv);
                state.evalErrorText.clear();
                double im = 0.0;
                // A point without a value (0/0, an overflow) is a blank cell.
                const double z = pointValue(state, parser, term, im);
                if (!state.evalErrorText.isEmpty()) {
                    --xi;
                    failed = true;
                    break;
                }
                grid.values[size_t(xi) * size_t(grid.stride) + size_t(yi)] = z;
                const qint64 now = clock.nowMs();
                if (now - t0 > kEscapeIntervalMs) {
                    if (escape.escapePressed()) {
                        state.evalErrorText = ComBas::resText(kCanceledText);
                        return 0.0;
                    }
                    t0 = now;
                    const double done = (double(xi) + double(x.count) * yi) / points * 100;
                    progress.showProgress(QString::number(std::nearbyint(done)), 1, false);
                }
            } while (x.step(xi, xv));
        } while (!failed && y.step(yi, yv));
        grid.lastX = xi;
        grid.lastY = yi;
        // Escape in the term (an inner sum): the part computed so far is no map.
        if (state.evalErrorText == ComBas::resText(kCanceledText))
            return 0.0;
    }

    if (grid.lastX > 0 && grid.lastY > 0) {
        // The curve keeps exactly its points: stride lastY + 1.
        std::vector<double> values(size_t(grid.lastX + 1) * size_t(grid.lastY + 1));
        for (qint32 c = 0; c <= grid.lastX; ++c)
            for (qint32 i = 0; i <= grid.lastY; ++i)
                values[size_t(c) * size_t(grid.lastY + 1) + size_t(i)] =
                    grid.values[size_t(c) * size_t(grid.stride) + size_t(i)];
        DiagramHost& host = state.diagramHost();
        const bool clearsDiagram = !state.holdFlags[0] && state.holdFlags[1];
        host.ensureDiagram(state);
        state.holdFlags[1] = false;
        CurveRequest curve;
        // A map into a diagram it clears shows its own grid, not the range of an earlier zoom.
        curve.ownXRange = clearsDiagram;
        curve.x = values;
        curve.lastIndex = grid.lastX;
        curve.lineColor = grid.lastY;
        curve.lineWidth = 0;
        curve.yRange = x.text;
        curve.plotType = CurveType::ColorMap;
        // The formula is the map's title, in the legend as for any curve.
        state.resultCaption = term;
        curve.title = modParser::typedTerm(term);
        curve.lineStyle.clear();
        curve.gridYRange = y.text;
        curve.gridX = x.range;
        curve.gridY = y.range;
        host.addNewPlot(state, curve);
    }
    if (state.complexResultFlag)
        state.resultComment = complexPartsWarning();
    return 0.0;
}

} // namespace modPlot
