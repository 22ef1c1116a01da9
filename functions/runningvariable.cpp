#include "functions/runningterm.h"

namespace modMathNumerical {

using namespace running;

namespace {

constexpr int kSumText = 3310, kProductText = 3311; // "Evaluate sum", "Evaluate product"
constexpr int kDirectionText = 3337;

LoopResult sumOrProduct(FunctionCall& call, Term& term, const QString& variable, double a,
                        double b, double step, bool product)
{
    BusyLoop busy(call,
                  ComBas::resText(product ? kProductText : kSumText));
    double re = product ? 1.0 : 0.0;
    double im = 0.0;
    try {
        runValues(variable, a, b, step, [&](double v) {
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

// animate: every running value clears the current diagram and lets the plot term draw its
// curve; a frame lasts at least the waiting time, while events are processed and Escape is
// polled. Restart 1 runs the values again, 2 back and forth, until Escape; a closed diagram
// ends the animation quietly.
void animateVariable(FunctionCall& call, Term& term, const QString& variable, double a, double b,
                     double step, double wait, int restart)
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
            runValues(variable, a, b, step, [&](double v) {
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

} // namespace

LoopResult runVariableLoop(FunctionCall& call, const QString& term, const QString& variable,
                           double a, double b, double c, LoopKind kind, double d, double e)
{
    EvalState& state = call.state();
    const QString name = runningName(variable);
    Term t(call, term, name);
    if (!t.compiled()) {
        requireRunningName(call.name(), variable); // a term read for the wrong name fails
        return {};
    }
    const std::optional<QString> matrix = t.probe(true);
    if (matrix && (kind == SumLoop || kind == ProdLoop)) {
        // Bounds make it a loop; without them the variable is the direction word.
        if (t.readsVariable() || a != 0 || b != 0 || c != 1)
            refuseMatrixTerm(variable.trimmed().isEmpty() ? name : variable);
        const QString direction = variable.trimmed();
        if (!direction.isEmpty() && !isDirectionWord(direction)) {
            // The word as typed, without the defaults of the bounds in a picture of the call.
            state.evalErrorText = ComBas::resText(
                kDirectionText, QStringList{ComBas::rtfEscape(direction),
                                            kind == SumLoop ? QStringLiteral("SUM")
                                                            : QStringLiteral("PROD")});
            return {};
        }
        if (matrix->isEmpty()) return {};
        QVariant reply;
        LoopResult r =
            matrixWord(state, kind == SumLoop ? QStringLiteral("SUM") : QStringLiteral("PROD"),
                       *matrix, direction, reply);
        r.isMatrix = reply.toBool();
        state.resultType = r.isMatrix ? ResultType::MatrixStored : ResultType::Decimal;
        return r;
    }
    requireRunningName(call.name(), variable);
    state.evalErrorText.clear();
    keystate::escapePoller().escapePressed(); // an earlier press does not stop the loop
    LoopResult r;
    if (kind == FixedPoint)
        r.re = fixedPoint(call, t, term, name, a, rt::clng(b), c, d != 0);
    else if (kind == Animation)
        animateVariable(call, t, name, a, b, c, d, rt::clng(e));
    else
        r = sumOrProduct(call, t, name, a, b, c, kind == ProdLoop);
    if (!state.evalErrorText.isEmpty()) return {};
    return r;
}

LoopResult numIntegrate(FunctionCall& call, const QString& term, const QString& variable,
                        double start, double end, int digits, const IntegralPlot& plot)
{
    EvalState& state = call.state();
    Term t(call, term, runningName(variable));
    if (!t.compiled()) {
        requireRunningName(call.name(), variable); // a term read for the wrong name fails
        return {};
    }
    if (const std::optional<QString> matrix = t.probe(false)) {
        if (!variable.trimmed().isEmpty()) refuseMatrixTerm(variable);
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
    requireRunningName(call.name(), variable);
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
    // The real part first; a term with imaginary values gets a second integration of those.
    Integration info;
    Integration imaginary;
    try {
        bool complex = false;
        info = adaptiveSimpson(
            [&t, &complex](double x) {
                double im = 0.0;
                const double re = t.at(x, im);
                complex = complex || im != 0.0;
                return re;
            },
            start, end, digits, hooks);
        if (complex) {
            IntegrationHooks escapeOnly;
            escapeOnly.escapePressed = hooks.escapePressed;
            imaginary = adaptiveSimpson(
                [&t](double x) {
                    double im = 0.0;
                    t.at(x, im);
                    return im;
                },
                start, end, digits, escapeOnly);
            info.iterations += imaginary.iterations;
        }
    } catch (const TermFailed&) {
        return {};
    }
    if (xs.size() > 2) {
        const int last = int(xs.size()) - 1;
        modPlot::mergeSortXY(xs, ys, 0, last);
        DiagramHost& host = state.diagramHost();
        const QString drawer = QStringLiteral("int");
        host.keepOthersCurves(state, drawer);
        host.ensureDiagram(state);
        CurveRequest curve;
        curve.drawnBy = drawer;
        curve.x = xs;
        curve.y = ys;
        curve.lastIndex = last;
        curve.lineColor = plot.lineColor;
        curve.plotType = 10;
        curve.title = modParser::typedTerm(term);
        curve.fillColor = plot.fillColor;
        curve.fillOpacity = plot.fillOpacity;
        host.addNewPlot(state, curve);
        state.holdFlags[1] = false;
    }
    display.showRemark(info);
    return LoopResult{info.value, imaginary.value, false};
}

} // namespace modMathNumerical
