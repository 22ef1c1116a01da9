/*
 * Keeps one diagram's curves, labels and ranges and tells an attached view when they change. The
 * visible range is held as two texts, "from:to" or "m~" for automatic, and undo and redo are
 * stacks of such pairs. setLimits, standardZoom and zoomAtPoint push the current pair first, then
 * set the new texts, then redraw. A zoom in pixels goes through the last drawing's transform to
 * axis values, then through zoomedRange and viewRanges back to text. For y, the text shown, the
 * default and the range last set are kept apart, so that a passing zoom does not lose the other
 * two.
 */
#include "diagram/model/diagrammodel.h"
#include "diagram/model/modplot.h"

#include "platform/core/checked.h"
#include "platform/core/runtime.h"
#include "services/texts.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int kCurveCaption = 1370; // "Kurve "
// A limit that viewRanges refuses.
constexpr double kNoLimit = std::numeric_limits<double>::quiet_NaN();

void throwSubscript()
{
    throw checked::ArithmeticError(checked::ArithmeticError::Kind::SubscriptOutOfRange);
}

} // namespace

DiagramModel::DiagramModel(int diagIndex) : diagIndex_(diagIndex) {}

// Walks the palette once, starting after the last curve's colour and wrapping at the end. With a
// palette A, B, C and curves in A and C, C being the last, the walk begins at A, finds it taken
// and returns B.
qint32 DiagramModel::nextCurveColour(qint32 wanted, int lastCurve,
                                     std::span<const qint32> palette) const
{
    std::vector<qint32> used;
    int last = -1;
    for (int k = 0; k < plotCount && k < int(plots.size()); ++k) {
        const PlotData& p = plots[size_t(k)];
        if (p.isFree() || p.curveType == CurveType::ColorMap)
            continue;
        used.push_back(p.lineColor);
        last = k;
    }
    if (used.empty() || palette.empty())
        return wanted;
    // A lastCurve that is out of range, deleted or a colour map is passed over, and the last slot
    // found above stands. That slot exists, because used is not empty here.
    if (lastCurve >= 1 && lastCurve <= plotCount && lastCurve <= int(plots.size()) &&
        !plots[size_t(lastCurve - 1)].isFree() &&
        plots[size_t(lastCurve - 1)].curveType != CurveType::ColorMap)
        last = lastCurve - 1;
    const auto at = std::find(palette.begin(), palette.end(), plots[size_t(last)].lineColor);
    // A last colour that is not in the palette starts the walk at the first entry.
    const size_t from = at == palette.end() ? 0 : size_t(at - palette.begin()) + 1;
    for (size_t i = 0; i < palette.size(); ++i) {
        const qint32 colour = palette[(from + i) % palette.size()];
        if (std::find(used.begin(), used.end(), colour) == used.end())
            return colour;
    }
    // All palette colours are taken, so one repeats: simply the next in turn. from can equal the
    // palette's size, hence the remainder.
    return palette[from % palette.size()];
}

int DiagramModel::addNewPlot(const CurveRequest& curve, const QString& solidPattern,
                             bool markPoints)
{
    // A colour map's grid must hold its last indexes.
    if (curve.plotType == CurveType::ColorMap &&
        (curve.lastIndex < 0 || curve.lineColor < 0 ||
         qint64(curve.x.size()) < qint64(curve.lastIndex + 1) * (curve.lineColor + 1)))
        throwSubscript();
    // Must be asked before the slot is filled, or the new curve would count itself.
    const bool alone = !holdsCurves();
    int slot = -1;
    for (int k = 0; k < plotCount; ++k) // the last free slot is taken
        if (plots[size_t(k)].isFree())
            slot = k;
    // After clear, plotCount is 0 while plots still holds one blank record; resizing to 0 + 1 puts
    // that record to use.
    if (slot < 0) {
        plots.resize(size_t(plotCount) + 1);
        slot = plotCount++;
    }
    const int n = slot + 1;
    PlotData& p = plots[size_t(slot)];
    p.curveType = quint8(curve.plotType);
    p.inLegend = true;
    p.visible = true;

    if (curve.plotType == CurveType::ColorMap) {
        // The grid ranges were read and checked by the colour-map sampler.
        p.xValues.assign(curve.x.begin(), curve.x.end());
        p.gridLastX = curve.lastIndex;
        // For a map, lineColor carries the last y index, not a colour. Last indexes 9 and 4 need
        // at least 10 * 5 = 50 values, which was checked before a slot was taken.
        p.gridLastY = curve.lineColor;
        p.xRange[0] = curve.gridX.start;
        p.xRange[1] = curve.gridX.end;
        p.xStep = curve.gridX.step;
        p.yRange[0] = curve.gridY.start;
        p.yRange[1] = curve.gridY.end;
        p.yStep = curve.gridY.step;
        p.title = curve.title;
        // A map in a deleted slot must not count as free, or the next curve overwrites it.
        p.pointUBound = std::max(p.pointUBound, 0);
    } else {
        p.xValues.assign(curve.x.begin(), curve.x.end());
        p.yValues.assign(curve.y.begin(), curve.y.end());
        // Never past the arrays, whatever the caller claims.
        const qsizetype last = std::min<qsizetype>(p.xValues.size(), p.yValues.size()) - 1;
        // -1 when either array is empty.
        p.pointUBound = qint32(std::min<qsizetype>(curve.lastIndex, last));
        p.lineWidth = curve.lineWidth <= 0 ? 1 : curve.lineWidth;
        p.lineColor = curve.lineColor;
        p.dashPattern = curve.lineStyle.contains(QLatin1Char('.')) ? curve.lineStyle
                                                                    : solidPattern;
        p.title = curve.title;
        p.fillOn = false;
        p.markPoints = markPoints;
        // One logarithmic curve switches the axis for the whole diagram. A linear curve added
        // later does not switch it back; clear does.
        if (curve.plotType == CurveType::LogY || curve.plotType == CurveType::LogXY)
            logY = true;
        if (curve.plotType == CurveType::LogX || curve.plotType == CurveType::LogXY)
            logX = true;
        if (curve.plotType == CurveType::Filled) {
            p.fillColor = curve.fillColor;
            p.fillOpacity = float(curve.fillOpacity);
        }
    }
    if (view_)
        view_->curveAdded(n);

    QString range = curve.plotType == CurveType::ColorMap ? curve.gridYRange : curve.yRange;
    if (curve.plotType == CurveType::ColorMap) {
        // A data set's range runs a step past its last row: the y axis ends where the grid does.
        const GridRange& g = curve.gridY;
        // A grid from 0 to 10 in steps of 1 with last index 9 ends at 9, so the range becomes
        // "0:9". An end beyond the grid's own is cut back to it, and the range text then stays as
        // it was given.
        double end = g.start + double(curve.lineColor) * g.step;
        if ((g.step > 0 && end > g.end) || (g.step < 0 && end < g.end))
            end = g.end;
        if (end != g.end && std::isfinite(end))
            range = rt::cstr(g.start, QLatin1Char('.')) + QLatin1Char(':') +
                    rt::cstr(end, QLatin1Char('.'));
    }
    // What an automatic x axis shows of a map alone: its grid, from the first column to the last.
    xRangeOfMap.clear();
    if (curve.plotType == CurveType::ColorMap && alone) {
        const GridRange& g = curve.gridX;
        // A grid of one column would end where it starts, so the grid's stated end is used
        // instead. The text runs from low to high even for a falling grid: start 10, step -2 and
        // last index 5 give "0:10".
        double end = curve.lastIndex > 0 ? g.start + double(curve.lastIndex) * g.step : g.end;
        if ((g.step > 0 && end > g.end) || (g.step < 0 && end < g.end))
            end = g.end;
        if (std::isfinite(g.start) && std::isfinite(end) && g.start != end)
            xRangeOfMap = rt::cstr(std::min(g.start, end), QLatin1Char('.')) + QLatin1Char(':') +
                          rt::cstr(std::max(g.start, end), QLatin1Char('.'));
    }
    // A text with "~" is not explicit: a curve that brings "m~" into a diagram showing "0:5"
    // leaves "0:5" in place.
    const bool explicitRange = !curve.yRange.contains(QLatin1Char('~')) && !curve.yRange.isEmpty();
    const bool map = curve.plotType == CurveType::ColorMap;
    p.ownYRange = explicitRange && !map;
    if (explicitRange || yRangeText.trimmed().isEmpty()) {
        // Without an earlier range there is no view worth going back to, so nothing is pushed.
        if (!yRangeText.trimmed().isEmpty())
            pushViewUndo();
        yRangeText = range;
        yRangeDefault = range;
        // A map's grid is shown, not set: the range set before stays for later curves.
        yRangeOfMap = map;
        if (!map)
            yRangeSet = range;
        else if (yRangeSet.trimmed().isEmpty())
            yRangeSet = QStringLiteral("m~");
    }
    // Last, so that the drawing sees the new curve together with its range.
    redraw();
    return n;
}

bool DiagramModel::anyPlotVisible() const
{
    // Bounded by plotCount as well, because plots keeps a blank record after clear.
    for (int k = 0; k < plotCount && k < int(plots.size()); ++k)
        if (plots[size_t(k)].visible)
            return true;
    return false;
}

// For example "Kurve 2: a·b" for the title "a*b" of the second curve.
QString DiagramModel::curveMenuCaption(int n) const
{
    if (n < 1 || n > maxCurveMenuItems || n > int(plots.size()))
        return {};
    QString title = plots[size_t(n - 1)].title;
    title.replace(QLatin1Char('*'), QChar(0x00B7));
    return ComBas::resText(kCurveCaption) + QString::number(n) + QStringLiteral(": ") + title;
}

bool DiagramModel::holdsCurves() const
{
    const int last = std::min(plotCount, int(plots.size()));
    for (int k = 0; k < last; ++k)
        if (!plots[size_t(k)].isFree())
            return true;
    return false;
}

void DiagramModel::clear(bool noRedraw)
{
    plotCount = 0;
    // One blank record stays in plots; it is plotCount that says no slot is in use.
    plots.assign(1, PlotData{});
    yLabel.clear();
    xLabel.clear();
    diagTitle.clear();
    logY = false;
    logX = false;
    // The view hears of the removal even when noRedraw holds back the drawing.
    if (view_)
        view_->cleared();
    if (!noRedraw)
        redraw();
}

// Equal limits make the axis automatic but leave its default alone, so standardZoom can still
// bring the earlier default back. Different limits become the default as well.
void DiagramModel::setLimits(DiagramAxis axis, double from, double to)
{
    pushViewUndo();
    QString& text = axis == DiagramAxis::X ? xRangeText : yRangeText;
    if (from == to) {
        text = QStringLiteral("m~");
    } else {
        text = rt::cstr(from) + QLatin1Char(':') + rt::cstr(to);
        (axis == DiagramAxis::X ? xRangeDefault : yRangeDefault) = text;
    }
    if (axis == DiagramAxis::Y) {
        yRangeSet = text;
        yRangeOfMap = false;
    }
    redraw();
}

void DiagramModel::setLabel(int which, const QString& text)
{
    switch (which) {
    case int(DiagramLabel::Y): yLabel = text.trimmed(); break;
    case int(DiagramLabel::X): xLabel = text.trimmed(); break;
    case int(DiagramLabel::Title): diagTitle = text.trimmed(); break;
    default: break;
    }
    redraw();
}

// Numbers below -1 address all slots. 0 is refused, and so is -1 when lastPlotCurve is 0. The
// check stands before the loop, so a refused number changes no curve.
void DiagramModel::fillCurve(const FillRequest& request, int lastPlotCurve)
{
    // Curve numbers are the user's, from 1; -1 is the last curve added.
    const double curve = request.curve == -1 ? lastPlotCurve : request.curve;
    int first = 0;
    int last = int(plots.size()) - 1;
    if (curve >= -1) {
        if (!(curve >= 1 && curve <= double(plots.size())))
            throwSubscript();
        first = last = rt::clng(curve) - 1;
    }
    for (int k = first; k <= last; ++k) {
        PlotData& p = plots[size_t(k)];
        p.fillOn = request.fillOn != 0;
        // A negative colour means the curve's own line colour.
        p.fillColor = request.fillColor < 0 ? p.lineColor : rt::clng(request.fillColor);
        const double o = request.opacity;
        // An opacity of 0 does not give a clear fill: 0, -0.5, 40 and NaN all become 1, while 0.4
        // stays.
        p.fillOpacity = std::abs(o) > 1 || o <= 0 || std::isnan(o) ? 1.0f : float(o);
    }
    redraw();
}

// Only "hide" as the first field hides the legend; anything else there shows it, an empty text
// included. The whole list is stored, first field and all.
void DiagramModel::setLegendOptions(bool colorLegend, const QString& options)
{
    const QStringList fields = options.split(QLatin1Char('|'));
    const bool shown = fields.value(0).compare(QLatin1String("hide"), Qt::CaseInsensitive) != 0;
    if (colorLegend) {
        colorLegendOpts = fields;
        showColorLegend = shown;
    } else {
        curveLegendOpts = fields;
        showCurveLegend = shown;
    }
    redraw();
}

// Stores the texts as they stand, so it has to run before they are changed. When the stack is full
// the oldest view goes.
void DiagramModel::pushViewUndo()
{
    if (viewUndo.size() >= maxUndoViews)
        viewUndo.pop_front();
    viewUndo.emplace_back(xRangeText, yRangeText);
    viewRedo.clear();
    if (view_)
        view_->viewStacksChanged();
}

// With depth 3 and 6 views on the stack, the first 4 stay: index 3 is the view before the first of
// the joined changes. With one push or none there is nothing to join.
void DiagramModel::joinViewUndo(size_t depth)
{
    if (viewUndo.size() <= depth + 1)
        return;
    viewUndo.erase(viewUndo.begin() + qsizetype(depth) + 1, viewUndo.end());
    if (view_)
        view_->viewStacksChanged();
}

// Index depth is the first view pushed since then. One that already has a "from:to" text keeps it.
void DiagramModel::fixUndoneX(size_t depth, const QString& xRange)
{
    if (viewUndo.size() <= depth || xRange.isEmpty())
        return;
    QString& x = viewUndo[depth].first;
    if (!x.contains(QLatin1Char(':')))
        x = xRange;
}

// Serves both directions: each view left goes onto the other stack, so the ones passed over are
// not lost. pushViewUndo cannot be used here, as it would empty the redo stack. Without limitsOf
// it takes exactly one step; with it, the walk ends at a view that looks different or at the end
// of the stack.
void DiagramModel::stepView(std::deque<View>& from, std::deque<View>& to)
{
    if (from.empty())
        return;
    // A step that shows what is on the screen already is no step: the next one is taken too.
    const std::optional<Limits> shown = limitsOf ? std::optional(limitsOf(*this)) : std::nullopt;
    do {
        to.emplace_back(xRangeText, yRangeText);
        std::tie(xRangeText, yRangeText) = from.back();
        from.pop_back();
    } while (shown && !from.empty() && limitsOf(*this) == *shown);
    redraw();
    if (view_)
        view_->viewStacksChanged();
}

void DiagramModel::undoView()
{
    stepView(viewUndo, viewRedo);
}

void DiagramModel::redoView()
{
    stepView(viewRedo, viewUndo);
}

// With the default "0:5" and another range shown, the first call returns to "0:5". If the x axis
// is at its default too, the next call turns both axes and their defaults to "m~".
void DiagramModel::standardZoom()
{
    pushViewUndo();
    // Pressed where the defaults are shown already, it drops them: automatic ranges again.
    if (xRangeText == xRangeDefault && yRangeText == yRangeDefault)
        xRangeDefault = yRangeDefault = QStringLiteral("m~");
    yRangeText = yRangeDefault;
    xRangeText = xRangeDefault;
    // A colour map's grid, shown again, is still not a range the user set.
    if (!(yRangeOfMap && yRangeText != QLatin1String("m~")))
        yRangeSet = yRangeText;
    yRangeOfMap = yRangeOfMap && yRangeText != QLatin1String("m~");
    redraw();
}

void DiagramModel::zoomAtPoint(double x, double y, double factor, bool inPixels, QSize surface)
{
    if (factor == 0)
        factor = 0.5;
    const qint32 H = surface.height();
    if (inPixels) {
        x = pixelToX(x);
        y = pixelToY(y, H);
    }
    // plotArea holds margins, so the right edge is the width less its right member. Rows count
    // downwards, which is why the bottom edge gives the low y limit.
    const auto [xFrom, xTo] = zoomedRange(x, pixelToX(plotArea.left),
                                          pixelToX(surface.width() - plotArea.right), factor, logX);
    const auto [yFrom, yTo] = zoomedRange(y, pixelToY(H - plotArea.bottom, H),
                                          pixelToY(plotArea.top, H), factor, logY);
    const std::optional<View> view = viewRanges(xFrom, xTo, yFrom, yTo);
    if (!view)
        return;
    // Pushed only once both ranges are known to be usable, so a refused zoom leaves the view and
    // both stacks as they were.
    pushViewUndo();
    std::tie(xRangeText, yRangeText) = *view;
    redraw();
}

// On a linear axis, 0 to 10 about 3 with factor 0.5 gives a half width of 2.5, so 0.5 to 5.5. On a
// logarithmic one, 1 to 10000 about 100 spans 4 decades, so half is 1 and the result is 10 to
// 1000.
std::pair<double, double> DiagramModel::zoomedRange(double at, double low, double high,
                                                    double factor, bool log)
{
    if (!log) {
        const double half = (high - low) * (factor * 0.5);
        return {at - half, at + half};
    }
    // A logarithmic axis zooms in decades: the point stays the middle of the view, and the
    // limits stay above 0 and in their order.
    const double lowDecade = std::log10(low), highDecade = std::log10(high);
    // A point at or below 0 has no logarithm; the middle of the shown decades takes its place.
    const double centre = at > 0 ? std::log10(at) : (lowDecade + highDecade) / 2;
    const double half = (highDecade - lowDecade) * (factor * 0.5);
    const double from = std::pow(10.0, centre - half), to = std::pow(10.0, centre + half);
    // Negated tests also catch NaN, as from a limit below 0. An upper limit that overflows to
    // infinity passes here and is refused by viewRanges.
    if (!(from > 0) || !(to > from))
        return {kNoLimit, kNoLimit}; // beyond the number range: no view
    return {from, to};
}

// Pushes no undo view and does not redraw; both are left to the caller.
bool DiagramModel::setViewRanges(double xFrom, double xTo, double yFrom, double yTo)
{
    const std::optional<View> view = viewRanges(xFrom, xTo, yFrom, yTo);
    if (!view)
        return false;
    std::tie(xRangeText, yRangeText) = *view;
    return true;
}

std::optional<DiagramModel::View> DiagramModel::viewRanges(double xFrom, double xTo, double yFrom,
                                                           double yTo)
{
    const auto range = [](double from, double to) -> std::optional<QString> {
        // Tested before the texts are made, so NaN, which zoomedRange returns for an impossible
        // view, stops here.
        if (!std::isfinite(from) || !std::isfinite(to))
            return std::nullopt;
        const QString a = rt::cstr(from);
        const QString b = rt::cstr(to);
        // The texts are compared, not the numbers: 1 and 1.0000000000000004 differ, yet both are
        // written "1" at 15 digits.
        if (a == b)
            return std::nullopt;
        return a + QLatin1Char(':') + b;
    };
    const std::optional<QString> x = range(xFrom, xTo);
    const std::optional<QString> y = range(yFrom, yTo);
    // One unusable axis refuses the whole view, so x and y never change apart.
    if (!x || !y)
        return std::nullopt;
    return View(*x, *y);
}

// Meaningful only after a drawing has set the scale and origin, which start at 0.
double DiagramModel::pixelToX(double column) const
{
    return modPlot::pixelToX(column, xPixelsPerUnit, xOrigin, plotArea, logX);
}

double DiagramModel::pixelToY(double row, qint32 surfaceHeight) const
{
    return modPlot::pixelToY(row, yPixelsPerUnit, yOrigin, plotArea, surfaceHeight, logY);
}

// Without a view the model still changes; only the drawing is left out.
void DiagramModel::redraw()
{
    if (view_)
        view_->redraw();
}
