#include "functions/runningterm.h"

namespace modMathNumerical {

using namespace running;

namespace {

constexpr int kSumText = 3310, kProductText = 3311; // "Evaluate sum", "Evaluate product"
constexpr int kDirectionText = 3337;
constexpr int kIntegralDigitsText = 3618; // int: comment on the digits that are reliable
constexpr int kNoIntegralDigitText = 3619; // int: comment, no digit reliable
constexpr qint64 kIntegrationEffortMs = 30000;
// The same effort counted in the evaluations that the samples make inside (a fixP's iterations,
// a sum's passes): a staircase whose every sample iterates ends long before the time is spent.
constexpr quint64 kIntegrationInnerEvaluations = 5'000'000;

// The significant digits the result line shows of v (padding zeros not counted), and the
// power of ten of its last one.
int digitsShown(double v, int& lastPlace)
{
    const QString text = ComBas::formatNumber(v, ComBas::numberDisplay().numberFormat);
    QString digits;
    for (const QChar ch : text) {
        if (ch == u'E' || ch == u'e' || ch == u'\u00B7') break;
        if (ch.isDigit()) digits += ch;
    }
    while (digits.startsWith(u'0')) digits.remove(0, 1);
    while (digits.endsWith(u'0')) digits.chop(1);
    const int n = std::max(int(digits.size()), 1);
    lastPlace = int(std::floor(std::log10(std::fabs(v)))) - n + 1;
    return n;
}

// A part of the integral whose error estimate reaches the last digit shown, or lets it round
// either way: rounded at the place of the estimate (or one place before the last shown);
// digits gives how many significant digits are left (0: none, the value stays as it is).
double keepReliableDigits(double v, double estimate, int& digits)
{
    digits = -1; // all shown digits hold
    if (v == 0.0 || !(estimate > 0.0) || !std::isfinite(v)) return v;
    // Twice the estimate: it measures the error where it is, not the intervals it trusted.
    // Rounded at a place twice the bound, the error and the rounding together stay within a
    // unit of the last digit kept.
    const double bound = 2.0 * estimate;
    int lastPlace = 0;
    digitsShown(v, lastPlace);
    const double last = std::pow(10.0, lastPlace);
    double place = 0.0;
    if (bound > 0.5 * last)
        place = std::ceil(std::log10(2.0 * bound));
    else if (std::nearbyint((v - bound) / last) != std::nearbyint((v + bound) / last))
        place = lastPlace + 1;
    else
        return v;
    const double unit = std::pow(10.0, place);
    const double rounded = std::nearbyint(v / unit) * unit;
    digits = 0;
    if (rounded == 0.0 || !std::isfinite(rounded)) return v;
    digits = std::max(int(std::floor(std::log10(std::fabs(rounded))) - place) + 1, 0);
    if (digits == 0) return v;
    // The digits come from decimal text, so that no binary tail follows them.
    return QString::number(rounded, 'g', std::clamp(digits, 1, 17)).toDouble();
}

LoopResult sumOrProduct(FunctionCall& call, Term& term, const QString& variable, double a,
                        double b, double step, bool product)
{
    BusyLoop busy(call,
                  ComBas::resText(product ? kProductText : kSumText));
    double re = product ? 1.0 : 0.0;
    double im = 0.0;
    // checked::finite, called only to fail.
    const auto finite = [](double x) {
        if (!std::isfinite(x)) [[unlikely]]
            checked::finite(x);
        return x;
    };
    try {
        runValues(variable, a, b, step, [&](double v) {
            double termIm = 0.0;
            const double termRe = term.at(v, termIm);
            if (product) {
                if (im == 0.0 && termIm == 0.0) {
                    re = finite(re * termRe);
                } else {
                    const std::complex<double> p = checked::product({re, im}, {termRe, termIm});
                    re = finite(p.real());
                    im = finite(p.imag());
                }
            } else {
                re = finite(re + termRe);
                im = finite(im + termIm);
            }
            call.pollEscape();
        });
    } catch (const TermFailed&) {
        return {}; // the failing pass's text stays
    }
    return LoopResult{re, im, false};
}

constexpr int kReversedRangeText = 3354; // "The range runs backwards: ..."
constexpr int kStepAwayText = 3347;      // a step that leads away from the end

// The diagram of the animation was closed: the animation ends quietly.
struct DiagramClosed {};

// animate: every running value clears the current diagram and lets the plot term draw its
// curve; a frame lasts at least the waiting time, while events are processed and Escape is
// polled, whether or not the term draws. Restart 1 runs the values again, 2 back and forth,
// until Escape; a closed diagram ends the animation quietly. A range without a frame is refused
// before it starts: with a restart it would loop for ever without a frame to poll in.
void animateVariable(FunctionCall& call, Term& term, const QString& variable, double a, double b,
                     double step, double wait, int restart)
{
    EvalState& state = call.state();
    if (step == 0) step = 1;
    if (step > 0 && a > b) {
        state.evalErrorText = ComBas::resText(
            kReversedRangeText, QStringList{ComBas::messageNumber(a), ComBas::messageNumber(b)});
        return;
    }
    if (step < 0 && a < b) {
        state.evalErrorText = ComBas::resText(
            kStepAwayText,
            QStringList{ComBas::messageNumber(step), ComBas::rtfEscape(variable.trimmed()),
                        ComBas::messageNumber(a), ComBas::messageNumber(b)});
        return;
    }
    DiagramHost& host = state.diagramHost();
    if (!host.currentLoaded()) host.ensureDiagram(state);
    BusyLoop busy(call, QStringLiteral("Animation"));
    // At most a day a frame: Escape is polled all the while.
    const qint64 frameMs = qint64((wait > 0 ? std::min(wait, 86400.0) : 0.0) * 1000.0);
    try {
        bool framed = true;
        do {
            framed = false;
            runValues(variable, a, b, step, [&](double v) {
                const qint64 t0 = keystate::clock().nowMs();
                term.set(v);
                if (!host.clearDiagram(true)) throw DiagramClosed{};
                term.at(v);
                do {
                    QCoreApplication::processEvents();
                    call.pollEscape();
                } while (keystate::clock().nowMs() - t0 < frameMs);
                framed = true;
            });
            if (restart == 2) {
                std::swap(a, b);
                step = -step;
            }
            // A pass without a frame (values beyond the number range) would never end.
        } while (framed && (restart == 1 || restart == 2));
    } catch (const TermFailed&) {
        // the plot term's failure text stays
    } catch (const DiagramClosed&) {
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
    const std::optional<QString> matrix = t.probe();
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
    if (matrix && kind == FixedPoint) refuseMatrixTerm(name);
    state.evalErrorText.clear();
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
    QString matrix;
    const TermForm form = termForm(call, t, variable, matrix);
    if (form == TermForm::Failed) return {};
    if (form == TermForm::Matrix) {
        QVariant reply;
        LoopResult r = matrixWord(state, QStringLiteral("int"), matrix,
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
    IntegrationDisplay display(state);
    IntegrationHooks hooks;
    hooks.escapePressed = [&call] {
        call.pollEscape();
        return false;
    };
    // A term that never gives the digits asked (a staircase of rounded values) ends with those
    // that hold and a comment after this long; Escape ends it before.
    quint64 samples = 0;
    hooks.enoughSpent = [since = keystate::clock().nowMs(), &state, &samples,
                         before = state.termEvaluations] {
        return keystate::clock().nowMs() - since >= kIntegrationEffortMs ||
               state.termEvaluations - before - samples >= kIntegrationInnerEvaluations;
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
            [&t, &complex, &samples](double x) {
                ++samples;
                double im = 0.0;
                const double re = t.at(x, im);
                complex = complex || im != 0.0;
                return re;
            },
            start, end, digits, hooks);
        if (complex) {
            IntegrationHooks escapeOnly;
            escapeOnly.escapePressed = hooks.escapePressed;
            escapeOnly.enoughSpent = hooks.enoughSpent;
            imaginary = adaptiveSimpson(
                [&t, &samples](double x) {
                    ++samples;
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
    // Inside the term of a loop, an integral or a derivative the value is a sample of that
    // term: it keeps all its digits (rounded, it would be a staircase in the running variable).
    if (termEvaluationDepth > 0) return LoopResult{info.value, imaginary.value, false};
    // Only the digits that the error estimate leaves are shown; a comment says so.
    int reDigits = -1, imDigits = -1;
    double re = keepReliableDigits(info.value, info.errorEstimate, reDigits);
    double im = keepReliableDigits(imaginary.value, imaginary.errorEstimate, imDigits);
    // A part that is only noise beside one that holds digits is 0 within its error.
    if (reDigits == 0 && imDigits != 0 && im != 0.0) {
        re = 0.0;
        reDigits = -1;
    } else if (imDigits == 0 && reDigits != 0 && re != 0.0) {
        im = 0.0;
        imDigits = -1;
    }
    if (reDigits >= 0 || imDigits >= 0) {
        const int digits = reDigits < 0 ? imDigits : imDigits < 0 ? reDigits
                                                                  : std::min(reDigits, imDigits);
        const QString bound =
            QString::number(std::max(info.errorEstimate, imaginary.errorEstimate), 'E', 1);
        state.resultComment =
            digits == 0 ? ComBas::resText(kNoIntegralDigitText, bound)
                        : ComBas::resText(kIntegralDigitsText, QStringList{rt::cstr(digits), bound});
    }
    return LoopResult{re, im, false};
}

} // namespace modMathNumerical
