#include "functions/runningterm.h"

namespace modMathNumerical::running {

namespace {

constexpr int kNotFoundText = 3751;
constexpr int kFixPointText = 3314; // "Search fix point"
constexpr int kFixedPointText = 3752;
constexpr int kIterationFailedText = 3753;
constexpr int kCobwebTitleText = 3750;
constexpr int kOverflowReachedText = 3423;
constexpr int kCanceledText = 3956; // "Evaluation canceled"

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
    // Escape while the term is drawn (a costly term takes long at 200 points) stops the whole
    // call, as in the iteration: the line says so and shows no fixed point.
    const auto stopped = [&state] {
        return state.evalErrorText == ComBas::resText(kCanceledText) ||
               keystate::evaluationStopped();
    };
    // The two curves evaluate the term and the line at every point: work an enclosing
    // integration counts as its samples' own.
    state.termEvaluations += 2 * quint64(plot.pointCount + 1);
    modPlot::plotFunction(state, call.variables(), plot);
    if (stopped())
        throw EvaluationCanceled();
    const bool hold = state.holdFlags[0];
    state.holdFlags[0] = true;
    plot.term = variable;
    plot.lineColor = 16711680;
    modPlot::plotFunction(state, call.variables(), plot);
    if (stopped()) {
        state.holdFlags[0] = hold;
        throw EvaluationCanceled();
    }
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

// c rounded to its first digits significant digits, from decimal text so that no binary tail
// follows them.
double roundedToDigits(double c, int digits)
{
    return QString::number(c, 'e', digits - 1).toDouble();
}

// The fixed point in the display format with the digits asked for and no more: rounded to them,
// and the pattern's fixed places after the point made optional, so that no zero stands for a
// digit that was not computed.
QString fixedPointText(double c, int digits)
{
    const double shown = roundedToDigits(c, digits);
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

} // namespace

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
        // Steps of alternating sign, each shorter than the one before: the term falls there, so
        // each iterate lies on the other side of the fixed point than the one before it.
        double lastSignedStep = y - x0;
        int alternations = 0;
        // The error is estimated from the contraction: the steps still to come sum to
        // step q / (1 - q), which must lie well below a unit of the last digit asked for.
        constexpr double kNoiseSteps = 4.0 * std::numeric_limits<double>::epsilon();
        constexpr double kShareOfUnit = 0.05;
        constexpr int kAlternationsToBracket = 4;
        ContractionRate rate;
        double clearRate = 0.0;
        // The iterates before c, the newest first: c equal to one of them closes a cycle.
        constexpr size_t kCycleLength = 8;
        std::array<double, kCycleLength> before{};
        size_t known = 0;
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
            std::copy_backward(before.begin(), before.end() - 1, before.end());
            before[0] = previous;
            known = std::min(known + 1, kCycleLength);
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
            const double signedStep = c - previous;
            // (Steps at the rounding of c may alternate by chance: they count for nothing.)
            const bool clearStep = step > 64.0 * kNoiseSteps * std::fabs(c);
            alternations = clearStep && signedStep * lastSignedStep < 0.0 && step < lastStep
                               ? alternations + 1
                               : 0;
            lastSignedStep = signedStep;
            // Steps at the rounding of c: the iteration gets no closer. The error left is what
            // the rounding of one step leaves over all those to come, at the rate measured
            // while the steps were clear of it; only the digits that bound keeps are shown.
            bool stuck = step <= kNoiseSteps * std::fabs(c);
            if (clearStep) clearRate = q;
            double value = c;
            // (A step of 0 says as little: f(c) = c holds to the rounding of f only.)
            double error = stuck ? remainingError(kNoiseSteps * std::fabs(c),
                                                  std::max(clearRate, 0.5)) +
                                       kNoiseSteps * std::fabs(c)
                                 : remainingError(step, q);
            // The fixed point lies between the last two iterates then, however slowly they
            // close in on it.
            if (!stuck && alternations >= kAlternationsToBracket) error = std::min(error, step);
            // A cycle of rounded iterates many units wide (a rate near -1): f(x) - x changes
            // its sign between the lowest and the highest of them, so a fixed point lies
            // between; their middle is off by half their spread at most.
            if (!stuck && i > 1) {
                for (size_t lag = 1; lag < known; ++lag) {
                    if (before[lag] != c) continue;
                    const auto [lo, hi] =
                        std::minmax_element(before.begin(), before.begin() + long(lag) + 1);
                    value = (*lo + *hi) / 2;
                    error = (*hi - *lo) / 2 + kNoiseSteps * std::fabs(c);
                    stuck = true;
                    break;
                }
            }
            // The digits shown must be those of every value within the error: near the middle
            // between two roundings the iteration goes on, or, stuck, shows a digit less.
            const auto decided = [&](int n) {
                return roundedToDigits(value - error, n) == roundedToDigits(value + error, n);
            };
            int shown = digits;
            if (stuck)
                while (shown > 0 && (error > 0.5 * unitOfDigit(value, shown) || !decided(shown)))
                    --shown;
            bool found = i > 1 && std::fabs(o) + digits + 2 <= 308 && shown > 0 &&
                         (stuck || (error <= kShareOfUnit * unitOfDigit(c, digits) &&
                                    decided(digits)));
            // A display format with fewer places rounds once, at its own last digit, which
            // must be decided too (asked only once the digits are, not at every step).
            int written = shown;
            if (found) {
                const QString& format = ComBas::numberDisplay().numberFormat;
                written = std::min(shown, std::max(1, ComBas::significantPlaces(value, format)));
                if (stuck)
                    while (written > 0 && !decided(written))
                        --written;
                found = written > 0 && (stuck || decided(written));
            }
            lastStep = step;
            if (found) {
                // The value goes on with the digits shown, no more.
                result = roundedToDigits(value, shown);
                state.resultComment =
                    QLatin1Char('\'') +
                    ComBas::resText(kFixedPointText,
                                    QStringList{variable, fixedPointText(value, written), rt::cstr(i)});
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

} // namespace modMathNumerical::running
