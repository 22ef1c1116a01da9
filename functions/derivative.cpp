#include "functions/derivativeparts.h"

#include <cfenv>

namespace modMathNumerical {

using namespace running;
using namespace derivative;

namespace {

constexpr int kDiffOrderText = 3426;
constexpr int kDiffOrderFailure = 4047;
constexpr int kNoDerivativeText = 3427;
constexpr int kNoDerivativeFailure = 4050;
constexpr int kRightDigitsText = 3601; // diff: comment on the digits that are right
constexpr int kBelowRangeText = 3760;  // diff: a 0 from values below the number range
constexpr int kNearZeroText = 3761;    // diff: a 0 within the error, and the error
constexpr int kDerivativeBelowRangeText = 3170; // diff: a derivative below the number range
// The highest order whose differences keep digits in double precision: the rounding noise of
// the order-n difference grows as machEps / h^n, about 1e-8 relative at order 3 and beyond
// the value itself at order 4.
constexpr int kMaxDiffOrder = 3;

// Whether the term's values next to x, at x's own scale, lie below the number range: they are
// 0 or subnormal, and their computation underflowed.
bool valuesBelowRange(Term& term, double x, EvalState& state) {
    if (x == 0.0) return false;
    std::feclearexcept(FE_UNDERFLOW);
    try {
        for (const double at : {x * 0.75, x * 1.25}) {
            const std::complex<double> y = term.complexAt(at);
            if (!(std::abs(y) < std::numeric_limits<double>::min())) return false;
        }
    } catch (const TermFailed&) {
        state.evalErrorText.clear();
        return false;
    }
    return std::fetestexcept(FE_UNDERFLOW) != 0;
}

// Whether the term keeps its value at x as far as the widest step of the search goes, or half
// way to the nearest step of its step parts.
bool valuesStandStill(Term& term, double x, double clear, EvalState& state) {
    const double h = std::min(std::ldexp(1.0, std::ilogb(std::max(std::fabs(x), 1.0)) - 3), clear);
    if (!(h > 0.0)) return false;
    try {
        const std::complex<double> atX = term.complexAt(x);
        return term.complexAt(x - h) == atX && term.complexAt(x + h) == atX;
    } catch (const TermFailed&) {
        state.evalErrorText.clear();
        return false;
    }
}

} // namespace

LoopResult diff(FunctionCall& call, const QString& term, const QString& variable, double position,
                int order) {
    EvalState& state = call.state();
    Term t(call, term, runningName(variable));
    QString matrix;
    const TermForm form = termForm(call, t, variable, matrix);
    if (form == TermForm::Failed) return {};
    if (form == TermForm::Matrix) {
        QVariant reply = rt::cstr(position, QLatin1Char('.'));
        LoopResult r =
            matrixWord(state, QStringLiteral("diff"), matrix, QString::number(order), reply);
        r.isMatrix = true;
        return r;
    }
    if (order < 0) return {};
    if (order > kMaxDiffOrder)
        FunctionCall::raise(
            kDiffOrderFailure,
            ComBas::resText(kDiffOrderText, QStringList{rt::cstr(order), rt::cstr(kMaxDiffOrder)}));
    std::complex<double> v;
    try {
        if (order == 0) {
            v = t.complexAt(position);
        } else {
            // The samples stay clear of the steps of the term's step parts.
            const TermParts parts = termParts(call, t);
            // The rules of the operations, where every one has one: exact to the rounding of
            // the evaluation, whatever the term cancels.
            if (const std::optional<Derivative> exact =
                    ruleDerivative(call, t, parts, position, order)) {
                v = exact->value;
                // (An error within the double's own rounding leaves every digit: the value
                // stays whole, also as a part of a term around it.)
                if (exact->error > 4.0 * std::numeric_limits<double>::epsilon() * std::abs(v)) {
                    const ShownPart re = shownPart(v.real(), exact->error, false);
                    v = re.value;
                    if (re.digits > 0 && re.said)
                        state.resultComment =
                            ComBas::resText(kRightDigitsText, rt::cstr(re.digits));
                    else if (re.digits == 0)
                        state.resultComment = ComBas::resText(
                            kNearZeroText,
                            ComBas::messageNumber(roundedUp(std::abs(exact->value) + exact->error)));
                }
                if (v == 0.0 && exact->belowRange)
                    state.resultComment = ComBas::resText(kDerivativeBelowRangeText);
                else if (v == 0.0 && state.resultComment.isEmpty() &&
                         valuesBelowRange(t, position, state))
                    state.resultComment = ComBas::resText(kBelowRangeText);
                return LoopResult{v.real(), v.imag(), false};
            }
            const double stepsClear =
                clearOfSteps(call, t, parts, position, 4.0 * std::max(std::fabs(position), 1.0));
            const double rounding = roundingOfParts(call, t, parts, position);
            // Order 1 aims at 1e-10 relative, the higher orders at 1e-7.
            const double wanted = order == 1 ? 1e-10 : 1e-7;
            // A derivative whose rounding hides digits keeps only those that an estimate from
            // steps of another scale shares: one search alone may settle on a rounding pattern
            // (beside a turning point, where the rounding of an inner term shifts x).
            const auto estimate = [&](Term& term, double clear,
                                      bool steps) -> std::optional<Derivative> {
                std::optional<Derivative> first =
                    extrapolatedDerivative(call, term, position, order, clear, steps, rounding);
                if (!first || !(100.0 * first->error > wanted * std::abs(first->value)))
                    return first;
                const std::optional<Derivative> second = extrapolatedDerivative(
                    call, term, position, order, clear, steps, rounding, 0.75);
                if (second)
                    first->error = std::max(
                        {first->error, second->error, std::abs(first->value - second->value)});
                return first;
            };
            std::optional<Derivative> d = estimate(t, stepsClear, parts.mayStep);
            // Differences that keep no digit between the steps: clear of every step the
            // staircase stands still, and the smooth rest decides with steps of its own scale.
            // (So do those whose rounding hides digits: close to a step the samples have
            // little room.)
            const auto keepsNoDigit = [wanted](const std::optional<Derivative>& e) {
                return !e || !(e->error < std::abs(e->value)) ||
                       100.0 * e->error > wanted * std::abs(e->value);
            };
            if (const std::unique_ptr<Term> still =
                    keepsNoDigit(d) ? frozenSteps(call, t, parts, position) : nullptr) {
                try {
                    const std::optional<Derivative> smooth =
                        estimate(*still, HUGE_VAL, termParts(call, *still).mayStep);
                    if (smooth && (!d || smooth->error < d->error)) d = smooth;
                } catch (const TermFailed&) {
                }
                state.evalErrorText.clear();
            }
            if (!d)
                FunctionCall::raise(
                    kNoDerivativeFailure,
                    ComBas::resText(kNoDerivativeText,
                                    QStringList{rt::cstr(order), ComBas::messageNumber(position)}));
            v = d->value;
            // Only the digits that the error leaves right are shown, and fewer than the format
            // writes or an error above what the step search aims at (the rounding of the term
            // hides digits there) are said with their number; an error that leaves no digit of
            // a derivative far from 0 is no derivative.
            if (d->error > 0.0) {
                // An error above the aim of the step search is said in any case.
                const bool said = 100.0 * d->error > wanted * std::abs(v);
                const ShownPart re = shownPart(v.real(), d->error, said);
                const ShownPart im = shownPart(v.imag(), d->error, said);
                const int digits = std::max(re.digits, im.digits);
                v = {re.value, im.value};
                if (digits > 0 && (re.said || im.said)) {
                    state.resultComment = ComBas::resText(kRightDigitsText, rt::cstr(digits));
                } else if (digits == 0 && !valuesBelowRange(t, position, state)) {
                    // (A term of elementary functions alone has no jump the differences did not
                    // see: its 0 within the error is the answer, beside a turning point or
                    // where it saturates.)
                    if (parts.mayStep && d->error > wanted * d->scale && d->scale > 0.0)
                        FunctionCall::raise(
                            kNoDerivativeFailure,
                            ComBas::resText(
                                kNoDerivativeText,
                                QStringList{rt::cstr(order), ComBas::messageNumber(position)}));
                    // The 0 shown stands for the value: the bound covers it and its error.
                    // Differences that cancel exactly between samples that differ (symmetric
                    // values: cos beside 0, sin at the double nearest pi/2) bound it as well:
                    // the term is symmetric about a point within the rounding of x, whose
                    // slope is no 0. Only those of a constant, and those about 0 itself (the
                    // samples there are symmetric to the least subnormal), say nothing.
                    const double bound = roundedUp(std::abs(d->value) + d->error);
                    if (d->value != 0.0 || (!d->alike && position != 0.0))
                        state.resultComment =
                            ComBas::resText(kNearZeroText, ComBas::messageNumber(bound));
                }
            }
            // Values alike at every step or at the winning one (a smooth term far in a tail,
            // where its slope lies below their rounding), or differences that cancel at the close
            // steps that the term's step parts leave (a curvature below the rounding there), bound
            // the derivative only by that rounding; the flat values of a staircase or of a constant
            // are their own.
            const double widestStep =
                4.0 * std::ldexp(1.0, std::ilogb(std::max(std::fabs(position), 1.0)) - 3);
            // (Step parts that cancel the values of a smooth part, sgn(x) + tanh(x) far in its
            // tail, leave the rounding of that part's size.)
            double scale = d->scale;
            if (d->value == 0.0 && scale == 0.0 && state.resultComment.isEmpty())
                scale = sizeBesideSteps(call, t, parts, position, widestStep / 4.0) /
                        std::pow(widestStep / 4.0, order);
            if (d->value == 0.0 && scale > 0.0 && state.resultComment.isEmpty() &&
                (stepsClear < widestStep || d->alike ||
                 valuesStandStill(t, position, stepsClear / 2.0, state)) &&
                parts.movesBesideSteps) {
                const double bound =
                    roundedUp(std::max(d->error, std::numeric_limits<double>::epsilon() * scale));
                state.resultComment = ComBas::resText(kNearZeroText, ComBas::messageNumber(bound));
            }
            // A 0 from values that are 0 only because they lie below the range says so.
            if (v == 0.0 && valuesBelowRange(t, position, state))
                state.resultComment = ComBas::resText(kBelowRangeText);
        }
    } catch (const TermFailed&) {
        return {};
    }
    // Real and imaginary parts are both kept: no warning about neglected parts.
    return LoopResult{v.real(), v.imag(), false};
}

} // namespace modMathNumerical