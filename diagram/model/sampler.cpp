#include "diagram/model/sampler.h"

#include "diagram/model/modplot.h"
#include "diagram/model/plotdata.h"

#include "engine/enginetext.h"
#include "engine/evalstate.h"
#include "engine/modparser.h"
#include "engine/namebinding.h"
#include "engine/parser.h"
#include "engine/variables.h"
#include "matrixstore/singlevalue.h"
#include "platform/core/checked.h"
#include "platform/core/keystate.h"
#include "platform/core/runtime.h"
#include "services/numberformat.h"
#include "services/rtfescape.h"
#include "services/texts.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <optional>
#include <vector>

namespace modPlot {

namespace {

constexpr int kCanceledText = 3956;
constexpr int kDrawingText = 3371; // "DrawPraph %"
constexpr int kEmptyRangeText = 3493; // a plot command whose range has no width
constexpr int kReversedRangeText = 3354; // a y range whose start lies above its end
constexpr int kNegativeStepText = 3602;  // a y range whose step is negative
constexpr int kTooWideRangeText = 3471;  // a range wider than the number range
constexpr qint64 kEscapeIntervalMs = 1000;

bool isCurveType(int type)
{
    return (type >= CurveType::Curve && type <= CurveType::Parametric) ||
           type == CurveType::Filled;
}

} // namespace

BusyScope::BusyScope(EvalState& state) : state_(state)
{
    ++state_.busyLevel;
}

BusyScope::~BusyScope()
{
    if (!handedOver_)
        state_.lowerBusyLevel();
}

void VariableWriter::set(double v)
{
    if (vars_.revision() != revision_ || slot_ < 0) {
        slot_ = vars_.slotOf(name_);
        revision_ = vars_.revision();
    }
    if (slot_ >= 0)
        vars_.setValueAt(slot_, v);
    else
        vars_.setValue(name_, v);
}

bool compileTerm(EvalState& state, CParser& parser, CVariables& vars, const QString& term,
                 const QString& variables)
{
    parser.setVariables(vars);
    state.evalErrorText.clear();
    const QStringList names = variables.split(QLatin1Char(';'));
    for (const QString& name : names)
        vars.Add(name, 0);
    parser.ParseInfix(term, variables, -10, 0, QString(), true);
    if (!state.evalErrorText.isEmpty())
        return false;
    for (const QString& name : names)
        vars.setValue(name, 0);
    state.resultType = 10;
    state.resultCaption.clear();
    double im = 0.0;
    const double value = parser.Execute(im);
    // A data set is a matrix larger than 1 x 1; a type that a call inside left says nothing.
    const bool dataSet = state.evalErrorText.isEmpty() && parser.ResultIsMatrix() &&
                         !matrixvalue::numberOf(state.matrices, value, true, im);
    if (!dataSet && state.resultType == 12)
        state.resultType = 10;
    return true;
}

namespace {

// Calls within calls are followed no deeper.
constexpr int kDeepestInner = 4;

// Marks the names of names that a compiled program reads: its own names, and those that the
// term of a call within it reads (a call whose first two arguments are a term and its
// variable, as sum, prod, int, diff and fixP have), unless that call binds the name itself.
// A program it cannot follow reads them all.
void markNamesRead(EvalState& state, CVariables& vars, const std::vector<CFormItem>& items,
                   const QStringList& names, std::vector<bool>& read, int depth)
{
    const auto markAll = [&read] { std::fill(read.begin(), read.end(), true); };
    // For each value on the stack: its item's index when it is one item alone, else -1.
    std::vector<qsizetype> values;
    for (size_t k = 0; k < items.size(); ++k) {
        const CFormItem& item = items[k];
        const std::optional<size_t> taken = valuesTaken(item);
        if (!taken || values.size() < *taken)
            return markAll();
        const size_t count = *taken;
        if (item.ItemType == ItemKind::Name)
            for (qsizetype n = 0; n < names.size(); ++n)
                if (item.Op.trimmed().compare(names[n], Qt::CaseInsensitive) == 0)
                    read[size_t(n)] = true;
        if (item.ItemType == ItemKind::Function && count >= 2) {
            const auto textOf = [&](qsizetype at) -> std::optional<QString> {
                if (at < 0 || items[size_t(at)].ItemType != ItemKind::Number)
                    return std::nullopt;
                const double index = items[size_t(at)].RealValue;
                if (!(index >= 0) || index >= double(state.textArgs.size()) ||
                    index != std::floor(index))
                    return std::nullopt;
                return state.textArgs[qsizetype(index)];
            };
            const std::optional<QString> term = textOf(values[values.size() - count]);
            const std::optional<QString> variable = textOf(values[values.size() - count + 1]);
            if (term && variable) {
                if (depth >= kDeepestInner)
                    return markAll();
                QString own = variable->trimmed();
                if (own.isEmpty())
                    own = QStringLiteral("x");
                // The inner call's own variable hides a running name of its name.
                QStringList outer = names;
                for (QString& name : outer)
                    if (name.compare(own, Qt::CaseInsensitive) == 0)
                        name.clear();
                const QString error = state.evalErrorText;
                {
                    const NameBinding binding(state, vars, {own});
                    CParser inner(state);
                    inner.setVariables(vars);
                    inner.ParseInfix(*term, own, -10, 0, QString(), true);
                    if (state.evalErrorText.isEmpty())
                        markNamesRead(state, vars, inner.postfix(), outer, read, depth + 1);
                }
                state.evalErrorText = error;
            }
        }
        values.resize(values.size() - count);
        values.push_back(count == 0 ? qsizetype(k) : -1);
    }
}

} // namespace

// A curve of a family (a plot in the term of a sum or another loop) carries the values of the
// enclosing running variables, each with whether its terms read it.
static std::vector<RunningValue> runningValues(EvalState& state, CVariables& vars,
                                               const QString& ownVariable,
                                               std::initializer_list<const CParser*> terms)
{
    const QString own =
        ownVariable.trimmed().isEmpty() ? QStringLiteral("x") : ownVariable.trimmed();
    QStringList names;
    for (const QString& name : state.scopedNames)
        if (!name.isEmpty() && name.compare(own, Qt::CaseInsensitive) != 0 &&
            !names.contains(name, Qt::CaseInsensitive) && vars.slotOf(name) >= 0)
            names.append(name);
    std::vector<RunningValue> running;
    if (names.isEmpty())
        return running;
    std::vector<bool> read(size_t(names.size()), false);
    for (const CParser* term : terms)
        markNamesRead(state, vars, term->postfix(), names, read, 0);
    for (qsizetype n = 0; n < names.size(); ++n)
        running.push_back({names[n], vars.valueAt(vars.slotOf(names[n])), read[size_t(n)]});
    return running;
}

double termValue(EvalState& state, CParser& parser, const QString& term, double& im)
{
    const int mark = state.matrices.tempFieldCounter();
    double value = parser.Execute(im);
    if (state.evalErrorText.isEmpty() && parser.ResultIsMatrix()) {
        if (const auto n = matrixvalue::numberOf(state.matrices, value, true, im)) {
            value = n->re;
            im = n->im;
            if (im != 0.0) state.complexResultFlag = true;
        } else {
            state.evalErrorText = matrixvalue::notANumberText(
                state.matrices, value, shownFormulaText(modParser::typedTerm(term)));
        }
        state.matrices.releaseTemporariesAfter(mark);
    }
    return value;
}

double pointValue(EvalState& state, CParser& parser, const QString& term, double& im)
{
    state.zeroByZero = false;
    state.overflowReached = false;
    const double value = termValue(state, parser, term, im);
    if (state.zeroByZero || state.overflowReached || !std::isfinite(value))
        return std::numeric_limits<double>::quiet_NaN();
    return value;
}

PointNotesScope::PointNotesScope(EvalState& state)
    : state_(state), zeroByZero_(state.zeroByZero), overflowReached_(state.overflowReached)
{
}

PointNotesScope::~PointNotesScope()
{
    state_.zeroByZero = zeroByZero_;
    state_.overflowReached = overflowReached_;
}

QString complexPartsWarning()
{
    return QStringLiteral(
        "' Warning: Complex numbers came up during computations, complex parts were neglected!");
}

std::optional<double> plotFunction(EvalState& state, CVariables& vars, const PlotRequest& plot)
{
    if (state.plotSuppressed)
        return 0.0;
    const int count = plot.pointCount <= 1 ? 100 : plot.pointCount;
    if (count > maxPlotPoints)
        throw std::bad_alloc();
    if (!std::isfinite(plot.start) || !std::isfinite(plot.end))
        throw checked::ArithmeticError(checked::ArithmeticError::Kind::InvalidArgument);
    // A typed range runs upwards: backwards it would give only its two ends, a straight line
    // under the term's name.
    if (plot.rangeGiven && plot.start > plot.end) {
        state.evalErrorText =
            ComBas::resText(kReversedRangeText, QStringList{ComBas::messageNumber(plot.start),
                                                            ComBas::messageNumber(plot.end)});
        return 0.0;
    }
    // A range whose width lies beyond the number range has no step to sample with.
    if (!std::isfinite(plot.end - plot.start)) {
        state.evalErrorText =
            ComBas::resText(kTooWideRangeText, QStringList{ComBas::messageNumber(plot.start),
                                                           ComBas::messageNumber(plot.end)});
        return 0.0;
    }
    std::vector<double> x(size_t(count) + 3), y(size_t(count) + 3);
    const double step = std::abs(plot.start - plot.end) / count;

    BusyScope busy(state);
    const PointNotesScope notes(state); // the terms' trial runs at 0 say nothing either
    const bool twoTerms = !plot.secondTerm.trimmed().isEmpty();
    // The plot's variable, in every term the plot's terms reach.
    const NameBinding binding(state, vars, {plot.variable});
    CParser termA(state), termB(state);
    DiagramHost& host = state.diagramHost();
    auto dataSetPlot = [&](const QString& rowText, const QString& columnPattern) {
        DataSetPlot d;
        d.dataSet = state.resultCaption;
        d.rowText = rowText;
        d.firstRow = plot.start;
        d.lastRow = plot.end;
        d.pointCount = count;
        d.lineColor = plot.lineColor;
        d.lineWidth = plot.lineWidth;
        d.plotType = plot.plotType;
        d.columnPattern = columnPattern;
        d.yRange = plot.yRange;
        d.lineStyle = plot.lineStyle;
        return d;
    };
    // A term that names a data set hands the plot over to the data-set plotter.
    auto handOver = [&](const QString& term, const QString& rowText,
                        const QString& columnPattern) -> std::optional<double> {
        if (state.resultCaption.isEmpty())
            return 0.0;
        const DataSetPlot d = dataSetPlot(rowText, columnPattern);
        state.resultCaption = term;
        busy.handOver(); // the data-set plotter lowers busyLevel on every way out
        const std::optional<double> r = host.plotDataSet(state, vars, d);
        if (!r) // no plotter
            state.lowerBusyLevel();
        return r;
    };
    if (twoTerms) {
        if (!compileTerm(state, termA, vars, plot.secondTerm, plot.variable))
            return 0.0;
        if (state.resultType == 12)
            return handOver(plot.secondTerm, plot.term, plot.variable);
    }
    if (!compileTerm(state, termB, vars, plot.term, plot.variable))
        return 0.0;
    if (state.resultType == 12)
        return handOver(plot.term, plot.variable, plot.secondTerm);

    // Sampling: one run of each compiled term per point.
    ProgressDisplay& progress = state.progressDisplay();
    progress.showProgress(ComBas::resText(kDrawingText), 1, false);
    keystate::EscapePoller& escape = keystate::escapePoller();
    const keystate::Clock& clock = keystate::clock();
    escape.escapePressed();
    qint64 t0 = clock.nowMs();
    VariableWriter variable(vars, plot.variable);
    const double angle = state.angleFactor;
    const int lastIndex = int(x.size()) - 1;
    // Point i lies at start + i*step, the last at the end itself; a range that runs backwards
    // (not a typed one, which is refused) gives its two ends. On a logarithmic x axis the steps are even in log x:
    // start * (end/start)^(i/count), so every decade gets its share of the points.
    const bool forwards = plot.end >= plot.start;
    const bool logSteps = (plot.plotType == CurveType::LogX || plot.plotType == CurveType::LogXY) &&
                          plot.start > 0 && plot.end > 0;
    const double ratio = logSteps ? plot.end / plot.start : 1;
    // A ratio beyond the number range (1e-300 to 1e300) is stepped through its logarithm.
    const double logRatio = logSteps ? std::log(plot.end) - std::log(plot.start) : 0;
    const auto logStep = [&](int k) {
        const double t = double(k) / count;
        return std::isfinite(ratio) ? plot.start * std::pow(ratio, t)
                                    : std::exp(std::log(plot.start) + logRatio * t);
    };
    double v = plot.start;
    int i = -1;
    // A point whose value is 0/0 or overflowed has none: it becomes a gap in the curve.
    const auto valueOf = [&state](CParser& parser, const QString& term, double& im) {
        return pointValue(state, parser, term, im);
    };
    for (;;) {
        if (++i > lastIndex) {
            --i;
            break;
        }
        v = i == 0                  ? plot.start
            : !forwards || i >= count ? plot.end
            : logSteps                ? std::min(logStep(i), plot.end)
                                      : std::min(plot.start + i * step, plot.end);
        variable.set(v);
        double im = 0.0;
        const double yv = valueOf(termB, plot.term, im);
        if (!state.evalErrorText.isEmpty()) {
            --i;
            break;
        }
        y[size_t(i)] = yv;
        if (twoTerms) {
            const double xv = valueOf(termA, plot.secondTerm, im);
            if (!state.evalErrorText.isEmpty()) {
                --i;
                break;
            }
            x[size_t(i)] = xv;
        } else {
            x[size_t(i)] = v;
        }
        if (plot.plotType == CurveType::Polar) {
            const double r = x[size_t(i)], phi = y[size_t(i)];
            x[size_t(i)] = r * std::cos(angle * phi);
            y[size_t(i)] = r * std::sin(angle * phi);
        }
        const qint64 now = clock.nowMs();
        if (now - t0 > kEscapeIntervalMs) {
            if (escape.escapePressed()) {
                state.evalErrorText = ComBas::resText(kCanceledText);
                return 0.0;
            }
            t0 = now;
            progress.showProgress(QString::number(std::nearbyint(double(i) / count * 100)), 1,
                                  false);
        }
        if (v == plot.end)
            break;
    }

    // Escape in the term (an inner sum stops with the cancel text): the part sampled so far
    // is no curve, and nothing is drawn.
    if (state.evalErrorText == ComBas::resText(kCanceledText))
        return 0.0;
    if (i <= 0 && plot.rangeGiven && plot.start == plot.end && state.evalErrorText.isEmpty())
        state.evalErrorText = ComBas::resText(kEmptyRangeText, ComBas::messageNumber(plot.start));
    if (i > 0) {
        const QString yRange = plot.yRange.trimmed();
        double from = 0, to = 0, yStep = 0;
        // An explicit y range is checked here once; drawing reads it silently.
        const bool explicitRange = !yRange.isEmpty() && !yRange.contains(QLatin1Char('~'));
        // A text without ":" reads as automatic; only a failing part is an error.
        const QString sampleError = state.evalErrorText;
        state.evalErrorText.clear();
        bool read = false;
        if (explicitRange) {
            read = parseRange(state, yRange, from, to, yStep, RangeErrors::ErrorText);
            if (!read && !state.evalErrorText.isEmpty())
                return 0.0;
        }
        // An axis runs upwards: a y range given from top to bottom is refused.
        if (read && from > to) {
            state.evalErrorText =
                ComBas::resText(kReversedRangeText, QStringList{ComBas::messageNumber(from),
                                                                ComBas::messageNumber(to)});
            return 0.0;
        }
        if (read && yStep < 0) {
            state.evalErrorText = ComBas::resText(kNegativeStepText, ComBas::rtfEscape(yRange));
            return 0.0;
        }
        state.evalErrorText = sampleError;
        const bool clearsDiagram = !state.holdFlags[0] && state.holdFlags[1];
        host.ensureDiagram(state);
        state.resultCaption = twoTerms ? QLatin1Char('(') + plot.secondTerm +
                                             QStringLiteral("; ") + plot.term + QLatin1Char(')')
                                       : plot.term;
        state.holdFlags[1] = false;
        if (isCurveType(plot.plotType)) {
            CurveRequest curve;
            curve.x = x;
            curve.y = y;
            curve.lastIndex = i;
            curve.lineColor = plot.lineColor;
            curve.nextColour = plot.colourLeftOut;
            curve.lineWidth = plot.lineWidth;
            curve.yRange = yRange;
            curve.plotType = plot.plotType;
            curve.title = modParser::typedTerm(state.resultCaption);
            curve.running = twoTerms ? runningValues(state, vars, plot.variable, {&termA, &termB})
                                     : runningValues(state, vars, plot.variable, {&termB});
            curve.drawnWith = {plot.start, plot.end, double(count)};
            curve.lineStyle = plot.lineStyle;
            curve.drawnBy = plot.drawnBy;
            curve.ownXRange = plot.rangeGiven && clearsDiagram;
            host.addNewPlot(state, curve);
        }
    }
    if (state.complexResultFlag)
        state.resultComment = complexPartsWarning();
    return 0.0;
}

} // namespace modPlot
