#include "functions/runningvariable.h"

#include "functions/functioncall.h"
#include "functions/integrationdisplay.h"

#include "diagram/model/modplot.h"
#include "diagram/model/sampler.h"

#include "engine/evalstate.h"
#include "engine/enginetext.h"
#include "engine/modparser.h"
#include "engine/nesting.h"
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
#include <array>

#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace modMathNumerical {

namespace {

constexpr int kNotFoundText = 3751;
constexpr int kSumText = 3310, kProductText = 3311; // "Evaluate sum", "Evaluate product"
constexpr int kFixPointText = 3314;                  // "Search fix point"
constexpr int kNestedTooDeep = 3941; // "Formeleingabe zu umfangreich!"
// Terms within terms (a loop in a loop's term) nest no deeper: every level evaluates the one
// below many times over.
constexpr int kMaxTermNesting = 8;
constexpr int kFixedPointText = 3752;
constexpr int kIterationFailedText = 3753;
constexpr int kCobwebTitleText = 3750;
constexpr int kOverflowReachedText = 3423;
constexpr int kMatrixTermText = 3424;
constexpr int kDiffOrderText = 3426;
constexpr int kStepVanishesText = 3336;
constexpr int kDirectionText = 3337;
constexpr int kMatrixTermFailure = 4046;
constexpr int kDiffOrderFailure = 4047;
constexpr int kStepVanishesFailure = 4048;
constexpr int kNoDerivativeText = 3427;
constexpr int kNoDerivativeFailure = 4050;
constexpr int kRightDigitsText = 3601; // diff: comment on the digits that are right
// What an overflowing operator or exp leaves: an iterate there has not converged.
constexpr double kOverflowValue = 1e250;
// The highest order whose differences keep digits in double precision: the rounding noise of
// the order-n difference grows as machEps / h^n, about 1e-8 relative at order 3 and beyond
// the value itself at order 4.
constexpr int kMaxDiffOrder = 3;
// The variable of a call that leaves it out.
const QString kDefaultVariable = QStringLiteral("x");
const QString kComplexWarning = QStringLiteral(
    "' Warning: Complex numbers came up during calculations, complex parts were neglected!");

// An evaluation of the term failed; its text is in evalErrorText.
struct TermFailed {};

// The running variable is the loop's own inside its term only: what its name held in the
// caller's table before the loop (a local, an enclosing loop's value, or nothing) is put back
// when the loop ends, whichever way it ends.
class NameRestore {
public:
    NameRestore(CVariables& vars, const QString& name) : vars_(vars), name_(name)
    {
        if (const int slot = vars.slotOf(name); slot >= 0)
            before_ = vars.valueAt(slot);
    }
    ~NameRestore()
    {
        if (before_)
            vars_.Add(name_, *before_);
        else
            vars_.Remove(name_);
    }
    NameRestore(const NameRestore&) = delete;
    NameRestore& operator=(const NameRestore&) = delete;

private:
    CVariables& vars_;
    QString name_;
    std::optional<double> before_;
};

// The term compiled once for the running variable, which lives in the caller's table so that
// nested loops see the variables of the enclosing ones.
class Term {
public:
    Term(FunctionCall& call, const QString& text, const QString& variable)
        : state_(call.state()), vars_(call.variables()), restore_(vars_, variable),
          parser_(state_), name_(variable), scope_(state_, {variable})
    {
        parser_.setVariables(vars_);
        state_.evalErrorText.clear();
        vars_.Add(name_, 0.0);
        // A term that holds its own loop again and again ends in an error.
        if (state_.nestingDepth >= kMaxTermNesting || NestingGuard::full(state_)) {
            state_.evalErrorText = engineText(kNestedTooDeep);
            return;
        }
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

    // The value at x; a failing evaluation throws TermFailed with its text kept. The loops
    // run over terms of numbers (the probe sends a matrix term elsewhere), so the matrices a
    // pass makes are dropped when it ends: memory stays flat however many passes run.
    double at(double x, double& im)
    {
        set(x);
        im = 0.0;
        MatrixStore& store = state_.matrices;
        const int mark = store.tempFieldCounter();
        double re = 0.0;
        {
            const NestingGuard nested(state_);
            re = parser_.Execute(im);
        }
        store.releaseTemporariesAfter(mark);
        if (!state_.evalErrorText.isEmpty()) throw TermFailed{};
        return re;
    }
    std::complex<double> complexAt(double x)
    {
        double im = 0.0;
        const double re = at(x, im);
        return {re, im};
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
        // A number the probe gives at 0 is none of the term's values: what overflowed or
        // divided 0 by 0 on its way says nothing about the result.
        const bool overflowed = state_.overflowReached, zeroByZero = state_.zeroByZero;
        state_.plotSuppressed = true;
        state_.resultCaption.clear();
        if (resetType) state_.resultType = ResultType::Command;
        set(0.0);
        double im = 0.0;
        const int mark = state_.matrices.tempFieldCounter();
        {
            const NestingGuard nested(state_);
            parser_.Execute(im);
        }
        std::optional<QString> matrix;
        if (state_.resultType == ResultType::MatrixStored)
            matrix = state_.resultCaption;
        else if (state_.resultType == ResultType::Command)
            state_.resultType = type;
        state_.resultCaption = caption;
        state_.plotSuppressed = suppressed;
        if (!matrix) {
            state_.overflowReached = overflowed;
            state_.zeroByZero = zeroByZero;
            state_.evalErrorText.clear();
            state_.matrices.releaseTemporariesAfter(mark);
        }
        return matrix;
    }

private:
    EvalState& state_;
    CVariables& vars_;
    NameRestore restore_;
    CParser parser_;
    QString name_;
    NameScope scope_; // inside the term the variable hides a matrix or constant of its name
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

// The running values from a to b: a step of 0 counts as 1. The passes are counted, the value of
// pass i is a + i*step, so rounding does not pile up: (b - a)/step within a relative 1e-9 of a
// whole number n gives n + 1 passes, the last at b itself. A step too small to tell the values
// apart is refused.
template <class Pass>
void runValues(const QString& variable, double a, double b, double step, Pass pass)
{
    if (step == 0) step = 1;
    double q = (b - a) / step;
    if (std::isinf(q)) q = b / step - a / step; // b - a beyond the double range
    if (std::isnan(q)) return;
    const double whole = std::nearbyint(q);
    const bool reachesEnd = std::fabs(q - whole) <= 1e-9 * std::max(1.0, std::fabs(q));
    const double last = reachesEnd ? whole : std::floor(q);
    if (last < 0) return;
    const double largest = std::max(std::fabs(a), std::fabs(a + last * step));
    const double spacing = std::nextafter(largest, HUGE_VAL) - largest;
    if (last >= 1 && (std::fabs(step) < spacing || last > 0x1p53))
        FunctionCall::raise(
            kStepVanishesFailure,
            ComBas::resText(kStepVanishesText,
                            QStringList{ComBas::messageNumber(step),
                                        ComBas::rtfEscape(variable.trimmed()),
                                        ComBas::messageNumber(a), ComBas::messageNumber(b)}));
    const auto n = std::int64_t(last);
    for (std::int64_t i = 0; i <= n; ++i)
        pass(i == n && reachesEnd ? b : a + double(i) * step);
}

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

// The cobweb of a fixed-point iteration: the term and the line y = x over the range of the
// iterates, then the polygon of the iterates.
void cobweb(FunctionCall& call, const QString& termText, const QString& variable,
            std::vector<double>& xs, std::vector<double>& ys)
{
    EvalState& state = call.state();
    int last = int(xs.size()) - 1;
    const double hi = modMathGeneral::arrayMax(xs, last);
    const double lo = modMathGeneral::arrayMin(xs, last);
    const QString drawer = QStringLiteral("fixP");
    state.diagramHost().keepOthersCurves(state, drawer);
    modPlot::PlotRequest plot;
    plot.drawnBy = drawer;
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
    curve.title = ComBas::resText(kCobwebTitleText) + modParser::typedTerm(termText);
    curve.drawnBy = drawer;
    state.diagramHost().addNewPlot(state, curve);
    state.holdFlags[0] = hold;
}

// The contraction rate of an iteration, taken over many steps: the step now against the step
// at a checkpoint a quarter to a half of the iterations back is q^k. Single pairs of steps
// scatter with the rounding of the iterates when q is near 1.
class ContractionRate {
public:
    // The rate at iteration i with this step and the one before it.
    double update(double i, double step, double lastStep)
    {
        double q = lastStep > 0.0 ? step / lastStep : HUGE_VAL;
        if (olderIndex_ > 0 && olderStep_ > 0.0 && i - olderIndex_ >= 2)
            q = std::max(q < 1.0 ? q : 0.0, std::pow(step / olderStep_, 1.0 / (i - olderIndex_)));
        if (i >= nextCheckpoint_) {
            olderIndex_ = newerIndex_;
            olderStep_ = newerStep_;
            newerIndex_ = i;
            newerStep_ = step;
            nextCheckpoint_ = 2 * i;
        }
        return q;
    }

private:
    double olderIndex_ = 0, olderStep_ = 0, newerIndex_ = 0, newerStep_ = 0;
    double nextCheckpoint_ = 1;
};

// What the steps still to come sum to when every step is q times the one before.
double remainingError(double step, double q)
{
    if (step == 0.0) return 0.0;
    return q < 1.0 ? step * q / (1.0 - q) : HUGE_VAL;
}

// A unit of the last of the significant digits of c.
double unitOfDigit(double c, int digits)
{
    return std::pow(10.0, std::floor(std::log10(std::fabs(c))) + 1.0 - digits);
}

// The fixed point in the display format with the digits asked for and no more: rounded to them,
// and the pattern's fixed places after the point made optional, so that no zero stands for a
// digit that was not computed.
QString fixedPointText(double c, int digits)
{
    const double shown = QString::number(c, 'e', digits - 1).toDouble();
    QString pattern = ComBas::numberDisplay().numberFormat;
    const qsizetype point = pattern.indexOf(u'.');
    if (point >= 0) {
        for (qsizetype k = point + 1; k < pattern.size(); ++k) {
            if (pattern[k] == u'E' || pattern[k] == u'e') break;
            if (pattern[k] == u'0') pattern[k] = u'#';
        }
    }
    return ComBas::formatNumber(shown, pattern);
}

double fixedPoint(FunctionCall& call, Term& term, const QString& termText, const QString& variable,
                  double x0, int digits, double maxIterations, bool graphics)
{
    EvalState& state = call.state();
    if (state.plotSuppressed) return 0.0;
    if (digits < 1 || digits > 14) digits = 4;
    BusyLoop busy(call, ComBas::resText(kFixPointText));
    const QString start = ComBas::formatNumber(x0, ComBas::numberDisplay().numberFormat);
    std::vector<double> xs, ys; // corners of the cobweb
    double result = std::numeric_limits<double>::quiet_NaN(); // no fixed point
    QString pending;
    try {
        double y = term.at(x0);
        xs = {x0, x0};
        ys = {0.0, y};
        double c = y;
        double lastStep = std::fabs(y - x0);
        // The error is estimated from the contraction: the steps still to come sum to
        // step q / (1 - q), which must lie well below a unit of the last digit asked for.
        constexpr double kNoiseSteps = 4.0 * std::numeric_limits<double>::epsilon();
        constexpr double kShareOfUnit = 0.05;
        ContractionRate rate;
        double clearRate = 0.0;
        // The corners are kept for the picture only: a long iteration without one keeps none.
        const auto corner = [&](double cx, double cy) {
            if (!graphics) return;
            xs.push_back(cx);
            ys.push_back(cy);
        };
        for (double i = 1;; ++i) {
            corner(y, y);
            double next = 0.0;
            try {
                next = term.at(y);
            } catch (const TermFailed&) {
                corner(y, y);
                state.resultComment.clear();
                pending = ComBas::resText(kIterationFailedText, rt::cstr(i)) + state.evalErrorText;
                break;
            }
            corner(y, next);
            // previous is the x that next = f(x) came from, so the test below is |f(x) - x|;
            // the count of iterations starts with one step that is not tested.
            const double previous = c;
            c = y = next;
            if (std::fabs(c) == kOverflowValue) {
                state.resultComment =
                    QLatin1Char('\'') +
                    ComBas::resText(kOverflowReachedText, QStringList{rt::cstr(i), variable, start});
                break;
            }
            const double o = modMathSpecialFuncs::ord(c);
            const double step = std::fabs(c - previous);
            const double q = rate.update(i, step, lastStep);
            // Steps at the rounding of c: the iteration gets no closer. The error left is what
            // the rounding of one step leaves over all those to come, at the rate measured
            // while the steps were clear of it; only the digits that bound keeps are shown.
            const bool atRounding = step <= kNoiseSteps * std::fabs(c);
            if (step > 64.0 * kNoiseSteps * std::fabs(c)) clearRate = q;
            const double error =
                atRounding ? (step == 0.0 ? 0.0
                                          : remainingError(kNoiseSteps * std::fabs(c),
                                                           std::max(clearRate, 0.5)) +
                                                kNoiseSteps * std::fabs(c))
                           : remainingError(step, q);
            int shown = digits;
            if (atRounding)
                while (shown > 0 && error > 0.5 * unitOfDigit(c, shown)) --shown;
            const bool found = i > 1 && std::fabs(o) + digits + 2 <= 308 && shown > 0 &&
                               (atRounding || error <= kShareOfUnit * unitOfDigit(c, digits));
            lastStep = step;
            if (found) {
                result = c;
                state.resultComment =
                    QLatin1Char('\'') +
                    ComBas::resText(kFixedPointText,
                                    QStringList{variable, fixedPointText(c, shown), rt::cstr(i)});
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

// A loop over a term whose value is a matrix: the loops run over numbers only, and the matrix
// form (a matrix and a direction word or a blank variable) has no running variable.
[[noreturn]] void refuseMatrixTerm(const QString& variable)
{
    FunctionCall::raise(kMatrixTermFailure,
                        ComBas::resText(kMatrixTermText, ComBas::rtfEscape(variable.trimmed())));
}

// The words of the matrix form of SUM and PROD; a blank variable takes the default direction.
bool isDirectionWord(const QString& word)
{
    for (const QLatin1String known : {QLatin1String("all"), QLatin1String("row"),
                                      QLatin1String("col"), QLatin1String("column")})
        if (word.compare(known, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// The running variable of a term of numbers: the one typed, else "x".
QString runningName(const QString& variable)
{
    return variable.trimmed().isEmpty() ? kDefaultVariable : variable;
}

// A sample of a difference that lies beyond the term's range: the step is too large there.
struct SampleOutOfRange {};

// The central difference of the order (1 to 4) with step h around x, whose error is a series in
// even powers of h, and the size of its rounding noise, both times h^(order - power) (power =
// order: the difference quotient itself). The samples x +- k h are exact where the doubles
// allow (h is a power of two). The noise of a sample is the larger of its last digit and the
// share of it measured next to x (termNoise: relative to the value there).
struct Difference {
    std::complex<double> value;
    double noise = 0.0;
};

Difference centralDifference(Term& term, double x, double h, int order,
                             std::complex<double> atX, int power, double termNoise)
{
    double largest = order % 2 == 0 ? std::abs(atX) : 0.0; // the odd stencils skip x itself
    // Real and complex samples together: the step reaches past a branch point of a real term
    // (ln or sqr of a negative number), where its complex values do not belong. A 0 is both.
    const bool centre = order % 2 == 0 && atX != 0.0;
    bool realSample = centre && atX.imag() == 0.0;
    bool complexSample = centre && atX.imag() != 0.0;
    const auto f = [&](double v) {
        const std::complex<double> y = term.complexAt(v);
        if (!std::isfinite(y.real()) || !std::isfinite(y.imag()) ||
            std::fabs(y.real()) == kOverflowValue || std::fabs(y.imag()) == kOverflowValue)
            throw SampleOutOfRange{};
        if (y != 0.0) (y.imag() == 0.0 ? realSample : complexSample) = true;
        if (realSample && complexSample) throw SampleOutOfRange{};
        largest = std::max(largest, std::abs(y));
        return y;
    };
    constexpr double eps = std::numeric_limits<double>::epsilon();
    const double hn = std::pow(h, power);
    if (!(hn > std::numeric_limits<double>::min())) throw SampleOutOfRange{};
    Difference d;
    double weights = 0.0; // the sum of the stencil's weights in magnitude
    switch (order) {
    case 1: {
        d.value = (f(x + h) - f(x - h)) / (2.0 * hn);
        weights = 1.0;
        break;
    }
    case 2:
        d.value = (f(x + h) - 2.0 * atX + f(x - h)) / hn;
        weights = 4.0;
        break;
    case 3:
        d.value = (f(x + 2 * h) - 2.0 * f(x + h) + 2.0 * f(x - h) - f(x - 2 * h)) / (2 * hn);
        weights = 3.0;
        break;
    default:
        d.value = (f(x + 2 * h) - 4.0 * f(x + h) + 6.0 * atX - 4.0 * f(x - h) + f(x - 2 * h)) / hn;
        weights = 16.0;
    }
    d.noise = weights * std::max(eps, termNoise) * largest / hn;
    return d;
}

// The term's values next to x, seven samples a few units in the last place of x apart: how far
// they scatter by rounding (the sixth difference holds nothing of a smooth term, and sixth
// differences of independent noise have sqrt(924) times its spread), and whether they jump: one
// step between neighbours far above the rounding and above all the others together (a
// staircase whose step is at x). Samples that fail measure nothing.
struct NearSamples {
    double noise = 0.0;
    bool jump = false; // or values that scatter by more than a thousandth (a pole at x)
};

NearSamples nearSamples(Term& term, double x, std::complex<double> atX)
{
    const double unit = std::nextafter(std::fabs(x), HUGE_VAL) - std::fabs(x);
    const double delta = 16.0 * std::max(unit, std::numeric_limits<double>::min());
    constexpr std::array<double, 7> kWeights{1, -6, 15, -20, 15, -6, 1};
    std::array<std::complex<double>, 7> y;
    try {
        for (int j = -3; j <= 3; ++j) {
            y[size_t(j + 3)] = j == 0 ? atX : term.complexAt(x + j * delta);
            if (!std::isfinite(y[size_t(j + 3)].real()) || !std::isfinite(y[size_t(j + 3)].imag()))
                return {};
        }
    } catch (const TermFailed&) {
        return {};
    }
    NearSamples near;
    std::complex<double> sixth = 0.0;
    double largest = 0.0, steps = 0.0, widest = 0.0;
    for (size_t k = 0; k < y.size(); ++k) {
        sixth += kWeights[k] * y[k];
        largest = std::max(largest, std::abs(y[k]));
        if (k > 0) {
            const double step = std::abs(y[k] - y[k - 1]);
            steps += step;
            widest = std::max(widest, step);
        }
    }
    near.noise = std::abs(sixth) / std::sqrt(924.0);
    near.jump = (widest > 64.0 * std::numeric_limits<double>::epsilon() * largest &&
                 widest > 16.0 * (steps - widest)) ||
                near.noise > 1e-3 * largest;
    return near;
}

// The derivative and the size of its error.
struct Derivative {
    std::complex<double> value;
    double error = 0.0;
    bool tilted = false; // the error is the distance to coarser estimates, not rounding noise
};

// The derivative by Richardson extrapolation of central differences (Ridders' tableau). The
// step starts near max(|x|, 1)/8 and halves on every level down to where the samples stop
// changing, so that the scale where the term is smooth is met whether it is that of x or far
// below it (a pole or a branch point near x). A level whose samples fail, leave the range or
// are no numbers starts the tableau again. The entry with the smallest error estimate relative
// to its value wins; it is the result only when that estimate is small (or at the rounding
// noise of its samples) and the term has no kink or jump at x of this order: the next order's
// differences, times the step, must shrink with the step, and the plain differences at steps
// far below the winning one must agree with it. A staircase (FIX, ROUND, an if) gives the same
// slope at every wide step; at steps below its next jump its differences are 0 and the search
// starts again there. Otherwise nothing is found.
std::optional<Derivative> extrapolatedDerivative(FunctionCall& call, Term& term, double x,
                                                 int order)
{
    using cplx = std::complex<double>;
    EvalState& state = call.state();
    // Samples of a discarded level may have overflowed; the result never uses them.
    const bool overflowBefore = state.overflowReached;
    const cplx atX = term.complexAt(x); // the term's own failure at x ends it here
    if (!std::isfinite(atX.real()) || !std::isfinite(atX.imag())) return std::nullopt;
    const NearSamples near = nearSamples(term, x, atX);
    state.evalErrorText.clear();
    state.overflowReached = overflowBefore;
    if (near.jump) return std::nullopt;
    // As a share of the value: a step far from x meets values of another size.
    const double termNoise = std::abs(atX) > 0.0 ? near.noise / std::abs(atX) : 0.0;
    const auto attempt = [&](double h, int n, int power) -> std::optional<Difference> {
        try {
            const Difference d = centralDifference(term, x, h, n, atX, power, termNoise);
            if (std::isfinite(d.value.real()) && std::isfinite(d.value.imag()) &&
                std::isfinite(d.noise))
                return d;
        } catch (const TermFailed&) {
        } catch (const SampleOutOfRange&) {
        }
        state.evalErrorText.clear();
        state.overflowReached = overflowBefore;
        return std::nullopt;
    };
    // Order 1 wants 1e-10 relative (the estimate within a third of it), the higher orders 1e-7.
    const double tolerance = order == 1 ? 3e-11 : 1e-8;
    constexpr int kColumns = 10;
    constexpr double kNoiseAllowance = 100.0;
    // Steps below a few units in the last place of x leave the samples x +- h unchanged.
    const double smallest =
        std::max(std::ldexp(std::nextafter(std::fabs(x), HUGE_VAL) - std::fabs(x), 3),
                 std::numeric_limits<double>::denorm_min());
    struct Search {
        cplx best;
        double error = HUGE_VAL, noise = 0.0, step = 0.0;
        double rawError = 0.0; // how far the plain difference at that step lies off
    };
    // The best entries as the steps went down, each with its error estimate.
    std::vector<std::pair<cplx, double>> snapshots;
    const auto search = [&](double h) -> std::optional<Search> {
        snapshots.clear();
        std::vector<cplx> above;
        Search s;
        double bestRelative = HUGE_VAL;
        const auto settled = [&] {
            return s.error <= std::max(tolerance * std::abs(s.best), kNoiseAllowance * s.noise);
        };
        for (; h >= smallest; h /= 2) {
            call.pollEscape();
            const std::optional<Difference> d = attempt(h, order, order);
            if (!d) {
                above.clear();
                continue;
            }
            std::vector<cplx> row{d->value};
            double factor = 4.0;
            for (size_t j = 1; j <= std::min(above.size(), size_t(kColumns)); ++j, factor *= 4.0) {
                row.push_back((row[j - 1] * factor - above[j - 1]) / (factor - 1.0));
                const double error = std::max({std::abs(row[j] - row[j - 1]),
                                               std::abs(row[j] - above[j - 1]), 2.0 * d->noise});
                // A derivative of 0 is measured against the noise its samples allow; samples
                // that agree exactly (a constant term, or one that is 0) have no error at all.
                const double relative =
                    error == 0.0 ? 0.0
                                 : error / std::max(std::abs(row[j]), kNoiseAllowance * d->noise);
                if (relative < bestRelative) {
                    bestRelative = relative;
                    s.error = error;
                    s.best = row[j];
                    s.noise = d->noise;
                    s.step = h;
                    s.rawError = std::abs(row[0] - row[j]);
                }
            }
            above = std::move(row);
            if (std::isfinite(s.error)) snapshots.emplace_back(s.best, s.error);
            // Past the best entry the rounding noise only grows.
            if (settled() && d->noise > 1e3 * s.error) break;
        }
        if (!settled()) return std::nullopt;
        return s;
    };
    // The plain differences at steps 16, 256, ... times below the winning one: a smooth term's
    // error shrinks with the square of the step. The first step that disagrees is given back.
    const auto disagreement = [&](const Search& s) -> std::optional<double> {
        for (double h = s.step / 16; h >= smallest; h /= 16) {
            call.pollEscape();
            const std::optional<Difference> d = attempt(h, order, order);
            if (!d) return std::nullopt;
            // Below the noise of a thousandth of the value the differences tell nothing.
            if (d->noise > 1e-3 * std::abs(s.best)) return std::nullopt;
            const double ratio = h / s.step;
            // A jump between the samples moves the slope by a good share; the rounding of the
            // term tilts it by less than a thousandth (see below).
            const double allowed = std::max({4.0 * s.rawError * ratio * ratio + 2.0 * s.error,
                                             8.0 * d->noise, 1e-3 * std::abs(s.best)});
            if (std::abs(d->value - s.best) > allowed) return h;
        }
        return std::nullopt;
    };
    std::optional<Search> found;
    double h = std::ldexp(1.0, std::ilogb(std::max(std::fabs(x), 1.0)) - 3);
    for (int round = 0;; ++round) {
        found = search(h);
        if (!found) return std::nullopt;
        const std::optional<double> below = disagreement(*found);
        if (!below) break;
        // Too many jumps between the samples: nothing to trust.
        if (round == 8) return std::nullopt;
        h = *below;
    }
    // The best entry of finer steps must lie within the error estimates of the coarser ones. A
    // term whose rounding hides a smooth tilt (sqr(1 - x^2) near 1: 1 - x^2 keeps the last
    // digit of x^2, not the square's own curve) is nearly straight at the finest steps and
    // extrapolates there to a slope that is not its own: the coarser estimates tell how far
    // off it may be.
    double error = found->error;
    bool tilted = false;
    for (const auto& [earlier, estimate] : snapshots) {
        const double off = std::abs(found->best - earlier);
        // Only estimates that claimed a good share of the digits bind the finer ones, and only
        // where they agree with them in the leading digits: a coarse step that aliased a fast
        // oscillation gave another number altogether, not a tilt.
        if (estimate <= 1e-6 * std::abs(earlier) && off > 3.0 * estimate &&
            off <= 1e-3 * std::abs(found->best) && off > error) {
            error = off;
            tilted = true;
        }
    }
    // h D_(n+1)(h) tends to 0 with h where the derivative of order n exists; at a kink or jump
    // of this order it stays or grows.
    const std::optional<Difference> wide = attempt(found->step, order + 1, order);
    const std::optional<Difference> narrow = attempt(found->step / 4, order + 1, order);
    if (!wide || !narrow) return std::nullopt;
    if (std::abs(narrow->value) > 0.6 * std::abs(wide->value) + 8.0 * narrow->noise)
        return std::nullopt;
    return Derivative{found->best, error, tilted};
}

// The value rounded at the decimal place of its error, and how many significant digits that
// leaves; a value within its error of 0 is 0.
double keepRightDigits(double v, double error, int& digits)
{
    digits = 0;
    if (!(error > 0.0) || v == 0.0) return v;
    const double place = std::ceil(std::log10(error));
    const double unit = std::pow(10.0, place);
    const double rounded = std::nearbyint(v / unit) * unit;
    if (rounded == 0.0 || !std::isfinite(rounded)) return 0.0;
    digits = int(std::floor(std::log10(std::fabs(rounded))) - place) + 1;
    // The digits come from decimal text, so that no binary tail follows them.
    return QString::number(rounded, 'g', std::clamp(digits, 1, 17)).toDouble();
}

} // namespace

LoopResult runVariableLoop(FunctionCall& call, const QString& term, const QString& variable,
                           double a, double b, double c, LoopKind kind, double d, double e)
{
    EvalState& state = call.state();
    const QString name = runningName(variable);
    Term t(call, term, name);
    if (!t.compiled()) return {};
    const std::optional<QString> matrix = t.probe(true);
    if (matrix && (kind == SumLoop || kind == ProdLoop)) {
        // Bounds make it a loop; without them the variable is the direction word.
        if (t.readsVariable() || a != 0 || b != 0 || c != 1) refuseMatrixTerm(name);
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

LoopResult diff(FunctionCall& call, const QString& term, const QString& variable, double position,
                int order)
{
    EvalState& state = call.state();
    Term t(call, term, runningName(variable));
    if (!t.compiled()) return {};
    if (const std::optional<QString> matrix = t.probe(false)) {
        if (!variable.trimmed().isEmpty()) refuseMatrixTerm(variable);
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
    std::complex<double> v;
    try {
        if (order == 0) {
            v = t.complexAt(position);
        } else {
            const std::optional<Derivative> d = extrapolatedDerivative(call, t, position, order);
            if (!d)
                FunctionCall::raise(
                    kNoDerivativeFailure,
                    ComBas::resText(kNoDerivativeText,
                                    QStringList{rt::cstr(order), ComBas::messageNumber(position)}));
            v = d->value;
            // An error far above what the step search aims at (the rounding of the term hides
            // digits there): only the digits that are right are kept, and their number is said.
            const double wanted = order == 1 ? 1e-8 : 1e-5;
            if (d->tilted && d->error > wanted * std::abs(v)) {
                int re = 0, im = 0;
                const std::complex<double> kept = {keepRightDigits(v.real(), d->error, re),
                                                   keepRightDigits(v.imag(), d->error, im)};
                if (const int digits = std::max(re, im); digits > 0) {
                    v = kept;
                    state.resultComment = ComBas::resText(kRightDigitsText, rt::cstr(digits));
                }
            }
        }
    } catch (const TermFailed&) {
        return {};
    }
    // Real and imaginary parts are both kept: no warning about neglected parts.
    return LoopResult{v.real(), v.imag(), false};
}

LoopResult numIntegrate(FunctionCall& call, const QString& term, const QString& variable,
                        double start, double end, int digits, const IntegralPlot& plot)
{
    EvalState& state = call.state();
    Term t(call, term, runningName(variable));
    if (!t.compiled()) return {};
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
