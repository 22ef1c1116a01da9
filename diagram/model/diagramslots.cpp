#include "diagram/model/diagramslots.h"

#include "diagram/model/datasetplot.h"

#include "engine/evalstate.h"
#include "platform/core/checked.h"
#include "services/numberformat.h"
#include "services/texts.h"

#include <QScopedValueRollback>

#include <algorithm>

namespace {

constexpr int kNoDiagramText = 3970;

} // namespace

void DiagramSlots::ensureDiagram(EvalState& state)
{
    if (slotCount() == 0)
        return;
    if (currentSlot() > slotCount() - 1)
        setCurrentSlot(slotCount() - 1);
    DiagramModel* diagram = current();
    if (!diagram) {
        createDiagram(currentSlot());
        return; // a new diagram is empty
    }
    if (!state.holdFlags[0] && state.holdFlags[1])
        diagram->clear(false);
}

void DiagramSlots::addNewPlot(EvalState& state, const CurveRequest& curve)
{
    DiagramModel* diagram = current();
    if (!diagram)
        return;
    CurveRequest request = curve;
    if (curve.nextColour)
        request.lineColor = diagram->nextCurveColour(
            curve.lineColor, state.lastPlotDiag == currentSlot() ? state.lastPlotCurve : 0,
            state.plotPalette);
    // A range or zoom of the earlier plot does not shape this one's x axis, nor does a zoom or
    // pan its y axis: the y range goes back to the one set by ylimit, the range dialog or the
    // earlier plot command (one view undo brings both back).
    // A colour map's grid range is no range the user set: any curve into the cleared window
    // goes back to the one set, or to an automatic range.
    const bool cleared = !diagram->holdsCurves();
    // A map that this curve cleared away showed its grid on an automatic x axis.
    const QString mapX = cleared ? diagram->xRangeOfMap : QString();
    // One undo step brings back the whole view before this curve, however many parts of it
    // the curve changes.
    const size_t undoDepth = diagram->undoViews().size();
    const bool mapRange = cleared && diagram->yRangeOfMap && curve.plotType != CurveType::ColorMap;
    if ((curve.ownXRange && cleared) || mapRange) {
        const bool xKept = curve.ownXRange && diagram->xRangeText.contains(QLatin1Char(':'));
        const bool yZoomed = !diagram->yRangeSet.trimmed().isEmpty() &&
                             diagram->yRangeText != diagram->yRangeSet;
        if (xKept || yZoomed || mapRange) {
            diagram->pushViewUndo();
            if (xKept)
                diagram->xRangeText = QStringLiteral("m~");
            if (mapRange) {
                const QString set = diagram->yRangeSet.trimmed().isEmpty()
                                        ? QStringLiteral("m~")
                                        : diagram->yRangeSet;
                diagram->yRangeText = set;
                diagram->yRangeDefault = set;
                diagram->yRangeOfMap = false;
            } else if (yZoomed) {
                diagram->yRangeText = diagram->yRangeSet;
            }
        }
    }
    // Whose curves the diagram holds: one command's own drawing, or anything else.
    if (!diagram->holdsCurves())
        diagram->drawnBy = curve.drawnBy;
    else if (diagram->drawnBy != curve.drawnBy)
        diagram->drawnBy.clear();
    const int n = diagram->addNewPlot(request, state.tables.lineStylePattern(QString()), measured_);
    nameFamilyCurve(state, *diagram, n, curve);
    diagram->joinViewUndo(undoDepth);
    diagram->fixUndoneX(undoDepth, mapX);
    state.lastPlotDiag = currentSlot();
    state.lastPlotCurve = n;
    showDiagram(currentSlot());
}

void DiagramSlots::nameFamilyCurve(const EvalState& state, DiagramModel& diagram, int n,
                                   const CurveRequest& curve)
{
    if (curve.running.empty() || n < 1 || n > int(diagram.plots.size()))
        return;
    if (state.evalCount != familyEvaluation_) {
        families_.clear();
        familyEvaluation_ = state.evalCount;
    }
    QStringList names;
    std::vector<double> values;
    for (const RunningValue& r : curve.running) {
        names.append(r.name);
        values.push_back(r.value);
    }
    auto family = std::find_if(families_.begin(), families_.end(), [&](const Family& f) {
        return f.slot == currentSlot() && f.title == curve.title && f.names == names;
    });
    if (family == families_.end()) {
        families_.push_back({.slot = currentSlot(), .title = curve.title, .names = names,
                             .shown = std::vector<bool>(size_t(names.size()), false),
                             .members = {}});
        family = families_.end() - 1;
    }
    bool changed = false;
    const auto show = [&](size_t k) {
        changed = changed || !family->shown[k];
        family->shown[k] = true;
    };
    for (size_t k = 0; k < curve.running.size(); ++k)
        if (curve.running[k].read)
            show(k);
    // A member drawn over another range or with other steps: the values in which the two
    // differ change the curve, unless one of them names it already.
    for (const Family::Member& m : family->members) {
        if (m.drawnWith == curve.drawnWith)
            continue;
        std::vector<size_t> differing;
        for (size_t k = 0; k < values.size(); ++k)
            if (m.values[k] != values[k])
                differing.push_back(k);
        if (std::none_of(differing.begin(), differing.end(),
                         [&](size_t k) { return bool(family->shown[k]); }))
            for (size_t k : differing)
                show(k);
    }
    const auto titled = [&](const std::vector<double>& v) {
        QString title = family->title;
        for (size_t k = 0; k < v.size(); ++k)
            if (family->shown[k])
                title += QStringLiteral(", ") + family->names[qsizetype(k)] + QLatin1Char('=') +
                         ComBas::messageNumber(v[k]);
        return title;
    };
    if (changed) // the earlier members as well, unless they have gone or been renamed
        for (Family::Member& m : family->members) {
            if (m.curve > int(diagram.plots.size()))
                continue;
            QString& title = diagram.plots[size_t(m.curve - 1)].title;
            if (title != m.title)
                continue;
            m.title = title = titled(m.values);
        }
    QString& title = diagram.plots[size_t(n - 1)].title;
    title = titled(values);
    family->members.push_back({n, title, values, curve.drawnWith});
}

void DiagramSlots::addMeasuredPlot(EvalState& state, const CurveRequest& curve)
{
    const QScopedValueRollback<bool> marking(measured_, true);
    addNewPlot(state, curve);
}

std::optional<qint32> DiagramSlots::lastCurveColour(const EvalState& state) const
{
    const DiagramModel* diagram = current();
    const int n = state.lastPlotCurve;
    if (!diagram || state.lastPlotDiag != currentSlot() || n < 1 || n > diagram->plotCount ||
        n > int(diagram->plots.size()))
        return std::nullopt;
    return diagram->plots[size_t(n - 1)].lineColor;
}

void DiagramSlots::keepOthersCurves(EvalState& state, const QString& drawer)
{
    // Hold keeps the curves, and so does a curve drawn earlier in the same evaluation.
    if (state.holdFlags[0] || !state.holdFlags[1])
        return;
    const DiagramModel* diagram = current();
    if (!diagram || !diagram->holdsCurves() || diagram->drawnBy == drawer)
        return;
    newDiagram();
}

bool DiagramSlots::clearDiagram(bool noRedraw)
{
    DiagramModel* diagram = current();
    if (!diagram)
        return false;
    diagram->clear(noRedraw);
    return true;
}

bool DiagramSlots::currentLoaded() const
{
    return current() != nullptr;
}

void DiagramSlots::setAxisLimits(DiagramAxis axis, double from, double to)
{
    if (!current())
        newDiagram();
    if (DiagramModel* diagram = current())
        diagram->setLimits(axis, from, to);
}

void DiagramSlots::setLabel(DiagramLabel which, const QString& text)
{
    if (DiagramModel* diagram = current())
        diagram->setLabel(int(which), text);
}

void DiagramSlots::fillCurve(EvalState& state, bool lastDiagram, const FillRequest& request)
{
    const int slot = lastDiagram ? state.lastPlotDiag : currentSlot();
    if (slot < 0 || slot >= slotCount())
        throw checked::ArithmeticError(checked::ArithmeticError::Kind::SubscriptOutOfRange);
    if (DiagramModel* diagram = diagramAt(slot))
        diagram->fillCurve(request, state.lastPlotCurve);
}

void DiagramSlots::setLegendOptions(bool colorLegend, const QString& options)
{
    if (DiagramModel* diagram = current())
        diagram->setLegendOptions(colorLegend, options);
}

std::optional<double> DiagramSlots::plotDataSet(EvalState& state, CVariables&,
                                                const DataSetPlot& plot)
{
    return modPlot::plotDataSet(*this, state, plot);
}

DiagramStore::DiagramStore()
{
    slots_.resize(1);
}

DiagramModel* DiagramStore::diagramAt(int slot) const
{
    return slot >= 0 && slot < slotCount() ? slots_[size_t(slot)].get() : nullptr;
}

void DiagramStore::createDiagram(int slot)
{
    slots_[size_t(slot)] = std::make_unique<DiagramModel>(slot);
}

void DiagramStore::newDiagram()
{
    int slot = 0;
    while (slot < slotCount() && slots_[size_t(slot)])
        ++slot;
    if (slot == slotCount())
        slots_.emplace_back();
    createDiagram(slot);
    current_ = slot;
}

void DiagramStore::selectDiagram(EvalState& state, int number)
{
    if (!diagramAt(number - 1)) {
        state.evalErrorText = ComBas::resText(kNoDiagramText, QString::number(number));
        return;
    }
    current_ = number - 1;
}

void DiagramStore::closeDiagram(int slot)
{
    if (slot >= 0 && slot < slotCount())
        slots_[size_t(slot)].reset();
}
