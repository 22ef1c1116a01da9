#include "functions/derivativeparts.h"

namespace modMathNumerical::derivative {

using namespace running;

namespace {

// The notes an evaluation leaves (an overflow, 0/0, a complex value, a comment): the probes
// of the step parts are none of the term's values, and leave them as they were.
class NotesKept {
public:
    explicit NotesKept(EvalState& state)
        : state_(state), overflowed_(state.overflowReached), zeroByZero_(state.zeroByZero),
          complex_(state.complexResultFlag), commentOnly_(state.commentOnly),
          comment_(state.resultComment) {}
    ~NotesKept() {
        state_.evalErrorText.clear();
        state_.overflowReached = overflowed_;
        state_.zeroByZero = zeroByZero_;
        state_.complexResultFlag = complex_;
        state_.commentOnly = commentOnly_;
        state_.resultComment = comment_;
    }
    NotesKept(const NotesKept&) = delete;
    NotesKept& operator=(const NotesKept&) = delete;

private:
    EvalState& state_;
    const bool overflowed_, zeroByZero_, complex_, commentOnly_;
    const QString comment_;
};

// The outermost of the term's own parts (a part inside another goes with it).
std::vector<const StepPart*> outermostParts(const TermParts& parts, bool withRounded) {
    std::vector<const StepPart*> outer;
    for (const StepPart& part : parts.parts) {
        if (part.inner >= 0 || (part.rounded && !withRounded)) continue;
        const bool inside =
            std::any_of(parts.parts.begin(), parts.parts.end(), [&](const StepPart& o) {
                return &o != &part && o.inner < 0 && (o.rounded ? withRounded : true) &&
                       o.span.holds(part.span) &&
                       (o.span.first != part.span.first || o.span.last != part.span.last);
            });
        if (!inside) outer.push_back(&part);
    }
    return outer;
}

} // namespace

// The samples of a difference stay inside, so that they cross no step, seen or hidden by the
// rounding. x on a step (a step part moves within a unit in the last place of x) gives HUGE_VAL
// too: the samples tell whether the term jumps there (x^4*sgn(x) at 0 does not).
double clearOfSteps(FunctionCall& call, const Term& term, const TermParts& parts, double x,
                    double limit) {
    const NotesKept kept(call.state());
    const double unit = std::max(std::nextafter(std::fabs(x), HUGE_VAL) - std::fabs(x),
                                 std::numeric_limits<double>::denorm_min());
    double clear = HUGE_VAL;
    for (const StepPart& part : parts.parts) {
        if (part.rounded || !part.readsVariable) continue; // a rounding, counted as such
        PartValues step(call, term, parts, part);
        if (!step.usable()) continue;
        try {
            // The values on either side of x: a step at x itself (within a unit) leaves the
            // two sides apart, and the samples tell whether the term jumps there; the steps
            // beyond it bound them as any other.
            auto left = step.at(x), right = left;
            const bool onStep = step.at(x - unit) != left || step.at(x + unit) != right;
            if (onStep) {
                left = step.at(x - unit);
                right = step.at(x + unit);
            }
            const auto moved = [&](double d) {
                return step.at(x - d) != left || step.at(x + d) != right;
            };
            double before = onStep ? unit : 0.0;
            for (double d = 2.0 * before + (onStep ? 0.0 : unit); d <= limit && d < clear;
                 before = d, d *= 2.0) {
                call.pollEscape();
                if (moved(d)) {
                    // The step lies between before and d: halve the gap a dozen times.
                    double beyond = d;
                    for (int i = 0; i < 12 && before > 0.0; ++i) {
                        const double mid = (before + beyond) / 2.0;
                        if (moved(mid))
                            beyond = mid;
                        else
                            before = mid;
                    }
                    if (before > 0.0) clear = before;
                    break;
                }
            }
        } catch (const TermFailed&) {
            // (Where a step part fails the term fails too: its differences see to that.)
        }
        call.state().evalErrorText.clear();
    }
    return clear;
}

// The fixed point's own slope is the derivative's: the rounding a difference of the term meets
// where it steps by a unit of its last digit at x (0: the term holds none that reads x).
double roundingOfParts(FunctionCall& call, Term& term, const TermParts& parts, double x) {
    const NotesKept kept(call.state());
    double rounding = 0.0;
    for (const StepPart& part : parts.parts) {
        if (!part.rounded || part.inner >= 0 || !part.readsVariable) continue;
        try {
            Term alone(call, term, part.span.first, part.span.last);
            if (!alone.compiled()) continue;
            int digits = 6; // the default of the digits argument
            if (part.digits) {
                Term given(call, term, part.digits->first, part.digits->last);
                if (given.compiled()) digits = int(std::nearbyint(given.complexAt(x).real()));
            }
            if (digits < 1 || digits > 14) digits = 4;
            const double c = alone.complexAt(x).real();
            if (!std::isfinite(c)) continue;
            const int place =
                (c == 0.0 ? 0 : int(std::floor(std::log10(std::fabs(c))))) + 1 - digits;
            const double unit = std::pow(10.0, place);
            // The term with the fixed point moved by that unit: how its values move.
            Term shifted(call, term, 0, term.program().size() - 1,
                         {FixedPart{part.span.first, part.span.last, c + unit, 0.0}});
            if (!shifted.compiled()) continue;
            const double step = std::abs(shifted.complexAt(x) - term.complexAt(x));
            if (std::isfinite(step)) rounding += std::max(step, unit * 1e-3);
        } catch (const TermFailed&) {
        }
        call.state().evalErrorText.clear();
    }
    return rounding;
}

// Next to x the staircase stands still, so the term and the one with its steps fixed agree
// there and so do their derivatives, which the smooth rest decides. None where the term has no
// step part, x stands on a step (one moves within 64 units of x), or a part lies in the term of
// a sum or an integral (it steps as their terms do).
std::unique_ptr<Term> frozenSteps(FunctionCall& call, const Term& term, const TermParts& parts,
                                  double x) {
    constexpr double kOnStep = 64.0;
    if (!parts.known || parts.parts.empty()) return nullptr;
    if (std::any_of(parts.parts.begin(), parts.parts.end(),
                    [](const StepPart& p) { return p.inner >= 0; }))
        return nullptr;
    const NotesKept kept(call.state());
    const double unit = std::max(std::nextafter(std::fabs(x), HUGE_VAL) - std::fabs(x),
                                 std::numeric_limits<double>::denorm_min());
    std::vector<FixedPart> fixed;
    for (const StepPart* part : outermostParts(parts, false)) {
        try {
            Term step(call, term, part->span.first, part->span.last);
            if (!step.compiled()) return nullptr;
            const std::complex<double> v = step.complexAt(x);
            // (A step a few units away is one that x stands on.)
            if (v.imag() != 0.0 || !std::isfinite(v.real()) ||
                step.complexAt(x - kOnStep * unit) != v || step.complexAt(x + kOnStep * unit) != v)
                return nullptr;
            fixed.push_back({part->span.first, part->span.last, v.real(), 0.0});
        } catch (const TermFailed&) {
            return nullptr;
        }
    }
    if (fixed.empty()) return nullptr;
    auto still = std::make_unique<Term>(call, term, 0, term.program().size() - 1, fixed);
    if (!still->compiled()) return nullptr;
    return still;
}

// (A staircase that cancels the smooth part's values leaves its rounding to that size.)
double sizeBesideSteps(FunctionCall& call, const Term& term, const TermParts& parts, double x,
                       double h) {
    if (!parts.known) return 0.0;
    const NotesKept kept(call.state());
    std::vector<FixedPart> zeros;
    for (const StepPart* part : outermostParts(parts, true))
        zeros.push_back({part->span.first, part->span.last, 0.0, 0.0});
    Term beside(call, term, 0, term.program().size() - 1, zeros);
    double size = 0.0;
    if (beside.compiled()) {
        for (const double at : {x - h, x, x + h}) {
            try {
                const double y = std::abs(beside.complexAt(at));
                if (std::isfinite(y)) size = std::max(size, y);
            } catch (const TermFailed&) {
            }
        }
    }
    return size;
}

} // namespace modMathNumerical::derivative
