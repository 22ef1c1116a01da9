#include "functions/runningvariable.h"

#include "functions/functioncall.h"
#include "functions/integrationdisplay.h"

#include "diagram/model/modplot.h"
#include "diagram/model/sampler.h"

#include "engine/evalstate.h"
#include "engine/modparser.h"
#include "engine/parser.h"
#include "engine/variables.h"
#include "math/adaptiveintegration.h"
#include "math/arrayhelpers.h"
#include "math/seriesfunctions.h"
#include "platform/core/checked.h"
#include "platform/core/keystate.h"
#include "platform/core/runtime.h"
#include "services/numberformat.h"
#include "services/rtfescape.h"
#include "services/texts.h"

#include <QCoreApplication>
#include <QVariant>

#include <algorithm>

#include <cmath>
#include <optional>
#include <vector>

namespace modMathNumerical {

namespace {

constexpr int kNotFoundText = 3751;
constexpr int kFixedPointText = 3752;
constexpr int kIterationFailedText = 3753;
constexpr int kCobwebTitleText = 3750;
constexpr int kOverflowReachedText = 3423;
constexpr int kMatrixTermText = 3424;
constexpr int kDiffOrderText = 3426;
constexpr int kMatrixTermFailure = 4046;
constexpr int kDiffOrderFailure = 4047;
// What an overflowing operator or exp leaves: an iterate there has not converged.
constexpr double kOverflowValue = 1e250;
// The highest order whose divided differences (step 1e12 machEps) keep digits in double
// precision: the rounding noise grows as machEps (2/h)^n, about 1e-4 at order 3 and beyond the
// value itself at order 4.
constexpr int kMaxDiffOrder = 3;
const QString kComplexWarning = QStringLiteral(
    "' Warning: Complex numbers came up during calculations, complex parts were neglected!");

// An evaluation of the term failed; its text is in evalErrorText.
struct TermFailed {};

// The term compiled once for the running variable, which lives in the caller's table so that
// nested loops see the variables of the enclosing ones.
class Term {
public:
    Term(FunctionCall& call, const QString& text, const QString& variable)
        : state_(call.state()), vars_(call.variables()), parser_(state_), name_(variable)
    {
        parser_.setVariables(vars_);
        state_.evalErrorText.clear();
        vars_.Add(name_, 0.0);
        parser_.ParseInfix(text, name_, -10, 0, QString(), true);
        compiled_ = state_.evalErrorText.isEmpty();
    }

    bool compiled() const { return compiled_; }

    // Whether the compiled term reads its running variable.
    bool readsVariable() const
    {
        const std::vector<CFormItem>& items = parser_.postfix();
        return std::any_of(items.begin(), items.end(), [this](const CFormItem& item) {
            return item.ItemType == ItemKind::Name &&
                   item.Op.compare(name_, Qt::CaseInsensitive) == 0;
        });
    }

    void set(double x)
    {
        if (slotRevision_ != vars_.revision() || slot_ < 0) {
            slot_ = vars_.slotOf(name_);
            slotRevision_ = vars_.revision();
        }
        if (slot_ < 0) {
            vars_.Add(name_, x);
            return;
        }
        vars_.setValueAt(slot_, x);
    }

    // The value at x; a failing evaluation throws TermFailed with its text kept.
    double at(double x, double& im)
    {
        set(x);
        im = 0.0;
        const double re = parser_.Execute(im);
        if (!state_.evalErrorText.isEmpty()) throw TermFailed{};
        return re;
    }
    double at(double x)
    {
        double im = 0.0;
        return at(x, im);
    }

    // One evaluation with the variable at 0 that tells whether the term is a matrix: with
    // plots suppressed, the result type and caption of the caller kept. Its failure is not
    // one of the term's values and is dropped. Gives the caption of the matrix, or nothing.
    std::optional<QString> probe(bool resetType)
    {
        const QString caption = state_.resultCaption;
        const int type = state_.resultType;
        const bool suppressed = state_.plotSuppressed;
        state_.plotSuppressed = true;
        state_.resultCaption.clear();
        if (resetType) state_.resultType = ResultType::Command;
        set(0.0);
        double im = 0.0;
        parser_.Execute(im);
        std::optional<QString> matrix;
        if (state_.resultType == ResultType::MatrixStored)
            matrix = state_.resultCaption;
        else if (state_.resultType == ResultType::Command)
            state_.resultType = type;
        state_.resultCaption = caption;
        state_.plotSuppressed = suppressed;
        if (!matrix) state_.evalErrorText.clear();
        return matrix;
    }

private:
    EvalState& state_;
    CVariables& vars_;
    CParser parser_;
    QString name_;
    bool compiled_ = false;
    int slot_ = -1;
    quint64 slotRevision_ = 0;
};

// A long loop raises the busy level and shows its progress; when the outermost one ends, the
// status panel is cleared.
class BusyLoop {
public:
    BusyLoop(FunctionCall& call, const QString& progress) : call_(call)
    {
        ++call_.state().busyLevel;
        call_.state().progressDisplay().showProgress(progress, 1, false);
    }
    ~BusyLoop()
    {
        if (--call_.state().busyLevel == 0) call_.showHint(QString());
    }
    BusyLoop(const BusyLoop&) = delete;
    BusyLoop& operator=(const BusyLoop&) = delete;

private:
    FunctionCall& call_;
};

// The matrix store's word for a matrix term; the reply tells whether the result is a matrix.
LoopResult matrixWord(EvalState& state, const QString& word, const QString& matrix,
                      const QString& text, QVariant& reply)
{
    MatrixStore::CommandResult r = state.matrices.matrixCommand(word, matrix, text, &reply);
    if (!r.errorText.isEmpty()) state.evalErrorText = r.errorText;
    return LoopResult{r.value.toDouble(), 0.0, false};
}

// The running values from a to b: a step of 0 counts as 1; the step is added each time.
template <class Pass> void runValues(double a, double b, double step, Pass pass)
{
    if (step == 0) step = 1;
    for (double v = a; step > 0 ? v <= b : v >= b; v += step)
        pass(v);
}

LoopResult sumOrProduct(FunctionCall& call, Term& term, double a, double b, double step,
                        bool product)
{
    BusyLoop busy(call,
                  product ? QStringLiteral("Evaluate product") : QStringLiteral("Evaluate sum"));
    double re = product ? 1.0 : 0.0;
    double im = 0.0;
    try {
        runValues(a, b, step, [&](double v) {
            double termIm = 0.0;
            const double termRe = term.at(v, termIm);
            if (product) {
                const double r = checked::finite(termRe * re - im * termIm);
                im = checked::finite(termRe * im + termIm * re);
                re = r;
            } else {
                re = checked::finite(re + termRe);
                im = checked::finite(im + termIm);
            }
            call.pollEscape();
        });
    } catch (const TermFailed&) {
        return {}; // the failing pass's text stays
    }
    return LoopResult{re, im, false};
}

// The cobweb of a fixed-point iteration: the term and the line y = x over the range of the
// iterates, then the polygon of the iterates.
void cobweb(FunctionCall& call, const QString& termText, const QString& variable,
            std::vector<double>& xs, std::vector<double>& ys)
{
    EvalState& state = call.state();
    int last = int(xs.size()) - 1;
    const double hi = modMathGeneral::arrayMax(xs, last);
    const double lo = modMathGeneral::arrayMin(xs, last);
    modPlot::PlotRequest plot;
    plot.term = termText;
    plot.variable = variable;
    plot.start = std::min(1.1 * lo, 0.001);
    plot.end = 1.1 * hi;
    plot.pointCount = 200;
    modPlot::plotFunction(state, call.variables(), plot);
    const bool hold = state.holdFlags[0];
    state.holdFlags[0] = true;
    plot.term = variable;
    plot.lineColor = 16711680;
    modPlot::plotFunction(state, call.variables(), plot);
    CurveRequest curve;
    curve.x = xs;
    curve.y = ys;
    curve.lastIndex = last;
    curve.lineColor = 65280;
    curve.title = ComBas::resText(kCobwebTitleText) + modParser::typedText(termText);
    state.diagramHost().addNewPlot(state, curve);
    state.holdFlags[0] = hold;
}

double fixedPoint(FunctionCall& call, Term& term, const QString& termText, const QString& variable,
                  double x0, int digits, double maxIterations, bool graphics)
{
    EvalState& state = call.state();
    if (state.plotSuppressed) return 0.0;
    if (digits < 1 || digits > 14) digits = 4;
    BusyLoop busy(call, QStringLiteral("Search fix point"));
    const QString start = ComBas::formatNumber(x0, ComBas::numberDisplay().numberFormat);
    std::vector<double> xs, ys; // corners of the cobweb
    double result = 0.0;
    QString pending;
    try {
        double y = term.at(x0);
        xs = {x0, x0};
        ys = {0.0, y};
        double c = 0.0;
        for (double i = 1;; ++i) {
            xs.push_back(y);
            ys.push_back(y);
            xs.push_back(y);
            double next = 0.0;
            try {
                next = term.at(y);
            } catch (const TermFailed&) {
                ys.push_back(y);
                state.resultComment.clear();
                pending = ComBas::resText(kIterationFailedText, rt::cstr(i)) + state.evalErrorText;
                break;
            }
            ys.push_back(next);
            const double previous = c;
            c = y = next;
            if (std::fabs(c) == kOverflowValue) {
                state.resultComment =
                    QLatin1Char('\'') +
                    ComBas::resText(kOverflowReachedText, QStringList{rt::cstr(i), variable, start});
                break;
            }
            const double o = modMathSpecialFuncs::ord(c);
            const bool found = std::fabs(o) + digits + 2 <= 308 &&
                               modMathSpecialFuncs::agreesToDigits(c, previous, digits);
            if (found) {
                result = c;
                state.resultComment =
                    QLatin1Char('\'') +
                    ComBas::resText(
                        kFixedPointText,
                        QStringList{variable,
                                    ComBas::formatNumber(c, ComBas::numberDisplay().numberFormat),
                                    rt::cstr(i)});
                break;
            }
            call.pollEscape();
            if (std::fabs(o) + digits + 2 > 308 || i > maxIterations) {
                state.resultComment =
                    QLatin1Char('\'') +
                    ComBas::resText(kNotFoundText, QStringList{rt::cstr(maxIterations),
                                                               rt::cstr(digits), variable, start});
                break;
            }
        }
    } catch (const TermFailed&) { // the start value itself fails
        state.resultComment.clear();
        pending = ComBas::resText(kIterationFailedText, rt::cstr(1)) + state.evalErrorText;
    }
    if (graphics && xs.size() > 2) {
        const QString comment = state.resultComment;
        cobweb(call, termText, variable, xs, ys);
        state.resultComment = comment;
    }
    state.evalErrorText = pending;
    if (state.complexResultFlag) state.resultComment = kComplexWarning;
    return result;
}

// animate: every running value clears the current diagram and lets the plot term draw its
// curve; a frame lasts at least the waiting time, while events are processed and Escape is
// polled. Restart 1 runs the values again, 2 back and forth, until Escape; a closed diagram
// ends the animation quietly.
void animateVariable(FunctionCall& call, Term& term, double a, double b, double step, double wait,
                     int restart)
{
    EvalState& state = call.state();
    DiagramHost& host = state.diagramHost();
    if (!host.currentLoaded()) host.ensureDiagram(state);
    BusyLoop busy(call, QStringLiteral("Animation"));
    if (step == 0) step = 1;
    const qint64 frameMs = qint64(std::max(0.0, wait) * 1000.0);
    bool closed = false;
    try {
        do {
            runValues(a, b, step, [&](double v) {
                if (closed) return;
                const qint64 t0 = keystate::clock().nowMs();
                term.set(v);
                if (!host.clearDiagram(true)) {
                    closed = true;
                    return;
                }
                term.at(v);
                do {
                    QCoreApplication::processEvents();
                    call.pollEscape();
                } while (keystate::clock().nowMs() - t0 < frameMs);
            });
            if (restart == 2) {
                std::swap(a, b);
                step = -step;
            }
        } while (!closed && (restart == 1 || restart == 2));
    } catch (const TermFailed&) {
        // the plot term's failure text stays
    }
}

// A term whose value is a matrix that changes with the running variable: the loops run over
// numbers only, and the matrix form (a matrix and a direction word) has no variable.
void refuseMatrixTerm(const Term& term, const QString& variable)
{
    if (term.readsVariable())
        FunctionCall::raise(kMatrixTermFailure,
                            ComBas::resText(kMatrixTermText, ComBas::rtfEscape(variable.trimmed())));
}

// The derivative from the divided differences of n + 1 samples h apart around the position.
double finiteDifference(FunctionCall& call, Term& term, double position, int n)
{
    EvalState& state = call.state();
    const double eps = state.tables.machEps;
    const double h = eps * (n == 1 ? 1e9 : n == 2 ? 1e11 : 1e12);
    std::vector<double> x(size_t(n) + 1), y(size_t(n) + 1);
    const double x0 = position - n * h / 2;
    for (int i = 0; i <= n; ++i) {
        x[size_t(i)] = x0 + i * h;
        y[size_t(i)] = term.at(x[size_t(i)]);
        call.pollEscape();
    }
    for (int k = 1; k <= n; ++k) {
        for (int j = 0; j <= n - k; ++j) {
            const size_t u = size_t(j);
            y[u] = checked::divide(y[u + 1] - y[u], x[u + 1] - x[u]);
            x[u] = (x[u + 1] - x[u]) / 2 + x[u];
        }
        call.pollEscape();
    }
    return y[0];
}

} // namespace

LoopResult runVariableLoop(FunctionCall& call, const QString& term, const QString& variable,
                           double a, double b, double c, LoopKind kind, double d, double e)
{
    EvalState& state = call.state();
    Term t(call, term, variable);
    if (!t.compiled()) return {};
    const std::optional<QString> matrix = t.probe(true);
    if (matrix && (kind == SumLoop || kind == ProdLoop)) {
        refuseMatrixTerm(t, variable);
        if (matrix->isEmpty()) return {};
        QVariant reply;
        LoopResult r =
            matrixWord(state, kind == SumLoop ? QStringLiteral("SUM") : QStringLiteral("PROD"),
                       *matrix, variable, reply);
        r.isMatrix = reply.toBool();
        state.resultType = r.isMatrix ? ResultType::MatrixStored : ResultType::Decimal;
        return r;
    }
    state.evalErrorText.clear();
    keystate::escapePoller().escapePressed(); // an earlier press does not stop the loop
    LoopResult r;
    if (kind == FixedPoint)
        r.re = fixedPoint(call, t, term, variable, a, rt::clng(b), c, d != 0);
    else if (kind == Animation)
        animateVariable(call, t, a, b, c, d, rt::clng(e));
    else
        r = sumOrProduct(call, t, a, b, c, kind == ProdLoop);
    if (!state.evalErrorText.isEmpty()) return {};
    return r;
}

LoopResult diff(FunctionCall& call, const QString& term, const QString& variable, double position,
                int order)
{
    EvalState& state = call.state();
    Term t(call, term, variable);
    if (!t.compiled()) return {};
    if (const std::optional<QString> matrix = t.probe(false)) {
        refuseMatrixTerm(t, variable);
        if (matrix->isEmpty()) return {};
        QVariant reply = rt::cstr(position, QLatin1Char('.'));
        LoopResult r =
            matrixWord(state, QStringLiteral("diff"), *matrix, QString::number(order), reply);
        r.isMatrix = true;
        return r;
    }
    if (order < 0) return {};
    if (order > kMaxDiffOrder)
        FunctionCall::raise(kDiffOrderFailure,
                            ComBas::resText(kDiffOrderText, QStringList{rt::cstr(order),
                                                                        rt::cstr(kMaxDiffOrder)}));
    keystate::escapePoller().escapePressed(); // an earlier press does not stop it
    LoopResult r;
    try {
        r.re = order == 0 ? t.at(position) : finiteDifference(call, t, position, order);
    } catch (const TermFailed&) {
        return {};
    }
    if (state.complexResultFlag) state.resultComment = kComplexWarning;
    return r;
}

LoopResult numIntegrate(FunctionCall& call, const QString& term, const QString& variable,
                        double start, double end, int digits, const IntegralPlot& plot)
{
    EvalState& state = call.state();
    Term t(call, term, variable);
    if (!t.compiled()) return {};
    if (const std::optional<QString> matrix = t.probe(false)) {
        refuseMatrixTerm(t, variable);
        if (matrix->isEmpty()) return {};
        QVariant reply;
        LoopResult r = matrixWord(state, QStringLiteral("int"), *matrix,
                                  rt::cstr(start, QLatin1Char('.')), reply);
        const QString flag = reply.toString().section(QStringLiteral("_#§&_"), 1, 1).trimmed();
        r.isMatrix = flag.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
                     (rt::isNumeric(flag) && rt::cdbl(flag) != 0);
        if (!r.isMatrix) state.resultType = ResultType::Decimal;
        if (plot.on && state.evalErrorText.isEmpty()) {
            state.resultCaption =
                QStringLiteral("int(") + modParser::typedText(term) + QLatin1Char(')');
            ++state.busyLevel; // the data-set plotter lowers it when it has drawn
            DataSetPlot data;
            data.dataSet = reply.toString().section(QStringLiteral("_#§&_"), 0, 0);
            data.lineColor = plot.lineColor;
            data.plotType = 10;
            data.lineStyle = QStringLiteral("-");
            data.hasFill = true;
            data.fillColor = plot.fillColor;
            data.fillOpacity = plot.fillOpacity;
            if (!state.diagramHost().plotDataSet(state, call.variables(), data))
                state.lowerBusyLevel(); // no plotter took it
        }
        return r;
    }
    if (state.plotSuppressed) return {};
    keystate::escapePoller().escapePressed(); // an earlier press does not stop it
    IntegrationDisplay display(state);
    IntegrationHooks hooks;
    hooks.escapePressed = [&call] {
        call.pollEscape();
        return false;
    };
    std::vector<double> xs, ys; // the filled area: (start, 0), then every sample
    if (plot.on) {
        xs = {start};
        ys = {0.0};
        hooks.sample = [&xs, &ys](double x, double y) {
            xs.push_back(x);
            ys.push_back(y);
        };
    }
    Integration info;
    try {
        info = adaptiveSimpson([&t](double x) { return t.at(x); }, start, end, digits, hooks);
    } catch (const TermFailed&) {
        return {};
    }
    if (xs.size() > 2) {
        const int last = int(xs.size()) - 1;
        modPlot::mergeSortXY(xs, ys, 0, last);
        DiagramHost& host = state.diagramHost();
        host.ensureDiagram(state);
        CurveRequest curve;
        curve.x = xs;
        curve.y = ys;
        curve.lastIndex = last;
        curve.lineColor = plot.lineColor;
        curve.plotType = 10;
        curve.title = modParser::typedText(term);
        curve.fillColor = plot.fillColor;
        curve.fillOpacity = plot.fillOpacity;
        host.addNewPlot(state, curve);
        state.holdFlags[1] = false;
    }
    display.showRemark(info);
    if (state.complexResultFlag) state.resultComment = kComplexWarning;
    return LoopResult{info.value, 0.0, false};
}

} // namespace modMathNumerical
