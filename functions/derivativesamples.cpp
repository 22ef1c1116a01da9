#include "functions/derivativeparts.h"

namespace modMathNumerical::derivative {

using namespace running;

namespace {

// A sample of a difference that lies beyond the term's range: the step is too large there.
struct SampleOutOfRange {};

// The central difference of the order (1 to 4) with step h around x, whose error is a series in
// even powers of h, and the size of its rounding noise, both times h^(order - power) (power =
// order: the difference quotient itself). The samples x +- k h are exact where the doubles
// allow (h is a power of two). The noise of a sample is the larger of its last digit and the
// share of it measured next to x (termNoise: relative to the value there), and the steps of
// parts rounded to their digits (rounding: absolute, in the term's values).
struct Difference {
    std::complex<double> value;
    double noise = 0.0;
    bool alike = true; // every sample had the value at x
};

Difference centralDifference(EvalState& state, Term& term, double x, double h, int order,
                             std::complex<double> atX, int power, double termNoise,
                             double rounding = 0.0) {
    double largest = order % 2 == 0 ? std::abs(atX) : 0.0; // the odd stencils skip x itself
    // Real and complex samples together: the step reaches past a branch point of a real term
    // (ln or sqr of a negative number), where its complex values do not belong. A 0 is both.
    const bool centre = order % 2 == 0 && atX != 0.0;
    bool realSample = centre && atX.imag() == 0.0;
    bool complexSample = centre && atX.imag() != 0.0;
    bool alike = true; // (x itself too: the samples of cos at 0 cancel, they are not alike)
    const auto f = [&](double v) {
        // A sample computed from the overflow value is none of the term's values, even where
        // a function after it brought it back into the range (ln of a saturated exp).
        const bool overflowed = state.overflowReached;
        state.overflowReached = false;
        const std::complex<double> y = term.complexAt(v);
        if (state.overflowReached) throw SampleOutOfRange{};
        state.overflowReached = overflowed;
        alike = alike && y == atX;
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
    // Below the normal range the rounding is a unit of the subnormals, whatever the value.
    constexpr double kFloor = 4.0 * std::numeric_limits<double>::denorm_min();
    d.noise = weights * (std::max(eps, termNoise) * largest + kFloor + rounding) / hn;
    d.alike = alike;
    return d;
}

// The term's values next to x, seven samples a unit in the last place of x apart and again
// at spacings 4, 16, ... times wider: how far they scatter by rounding (the sixth difference
// holds nothing of a smooth term, and sixth differences of independent noise have sqrt(924)
// times its spread), and whether they jump: one step between the closest neighbours far above
// the rounding and above all the others together (a staircase whose step is at x). The rounding
// of a term can look smooth over many units of x (1 - x^2 next to 1 keeps one rounding of x^2
// over millions of them), so the widest spread is taken over the spacings, up to where the
// sixth differences grow with the spacing as those of a smooth term do or samples fail.
struct NearSamples {
    double noise = 0.0;
    bool jump = false; // or values that scatter by more than a thousandth (a pole at x)
    // The samples failed or turned complex at the widest spacings: the domain ends near x,
    // on the side of x that side tells (1 above, -1 below), about three spacings away.
    bool edge = false;
    bool steep = false; // or they steepened there beyond a thousandth of their size
    int side = 0;
    double spacing = 0.0;
    double slope = 0.0; // the largest first difference of the samples, in magnitude
    // How far from x the samples stay clear of a jump or a pole seen farther out: steps whose
    // samples reach beyond it cross it.
    double clear = HUGE_VAL;
    // The spread leapt from the rounding to a level that then stays (the steps of a fine
    // staircase beside a steep smooth part, or a coarse rounding): the spread before the
    // first such leap, and how far from x the samples stayed below it.
    bool leap = false;
    double noiseBefore = 0.0;
    double beforeLeap = HUGE_VAL;
};

NearSamples nearSamples(const FunctionCall& call, Term& term, double x, std::complex<double> atX,
                        double reach, bool mayStep = true) {
    const double unit = std::nextafter(std::fabs(x), HUGE_VAL) - std::fabs(x);
    constexpr std::array<double, 7> kWeights{1, -6, 15, -20, 15, -6, 1};
    // Seven samples at one spacing: the spread of their sixth difference, their size, and
    // whether they hold a jump (one step far above the others) or two neighbours alike.
    struct Samples {
        double spread = 0.0, largest = 0.0, steps = 0.0, widest = 0.0;
        bool level = false;
        bool standsOut = false; // one step far off the others, which agree (a jump on a slope)
        bool clear() const {
            return widest > 64.0 * std::numeric_limits<double>::epsilon() * largest;
        }
        bool jump() const {
            return (clear() && (widest > 16.0 * (steps - widest) || standsOut) &&
                    (canStep || widest > 1e-3 * largest)) ||
                   spread > 1e-3 * largest;
        }
        // (A term that cannot step jumps only by more than a thousandth of its values: a step
        // of a few units is a coarse rounding.)
        bool canStep = true;
    };
    const auto samplesOf = [&kWeights, mayStep](const std::array<std::complex<double>, 7>& y) {
        Samples s;
        s.canStep = mayStep;
        std::complex<double> sixth = 0.0;
        for (size_t i = 0; i < y.size(); ++i) {
            sixth += kWeights[i] * y[i];
            s.largest = std::max(s.largest, std::abs(y[i]));
            if (i > 0) {
                const double step = std::abs(y[i] - y[i - 1]);
                s.steps += step;
                s.widest = std::max(s.widest, step);
                s.level = s.level || step == 0.0;
            }
        }
        s.spread = std::abs(sixth) / std::sqrt(924.0);
        // A jump beside a steep smooth part: the other steps agree with their mean far closer
        // than the one step does, and it lies several times beyond that mean.
        for (size_t i = 1; i < y.size(); ++i) {
            std::complex<double> mean = 0.0;
            for (size_t j = 1; j < y.size(); ++j)
                if (j != i) mean += (y[j] - y[j - 1]) / 5.0;
            double rest = 0.0;
            for (size_t j = 1; j < y.size(); ++j)
                if (j != i) rest += std::abs(y[j] - y[j - 1] - mean);
            const double off = std::abs(y[i] - y[i - 1] - mean);
            s.standsOut =
                s.standsOut || (off > 16.0 * rest && off > 4.0 * std::abs(mean) &&
                                off > 64.0 * std::numeric_limits<double>::epsilon() * s.largest);
        }
        return s;
    };
    // The spacings that measure the rounding; wider ones, up to the reach of the widest step,
    // only look for a jump or a pole.
    constexpr int kSpacings = 20;
    NearSamples near;
    const double closest = std::max(unit, std::numeric_limits<double>::min());
    double delta = closest;
    std::vector<double> spreads;
    std::vector<double> levels; // the largest value at each spacing
    std::vector<double> wider;  // two spacings more, where a leap at the last one may show
    std::vector<double> widerLevels;
    for (int k = 0; k < kSpacings || 3.0 * delta / 4.0 < reach; ++k, delta *= 4.0) {
        call.pollEscape();
        if (k >= kSpacings) {
            std::array<std::complex<double>, 7> y;
            bool failed = false;
            try {
                for (int j = -3; j <= 3 && !failed; ++j) {
                    y[size_t(j + 3)] = j == 0 ? atX : term.complexAt(x + j * delta);
                    failed = !std::isfinite(y[size_t(j + 3)].real()) ||
                             !std::isfinite(y[size_t(j + 3)].imag());
                }
            } catch (const TermFailed&) {
                failed = true;
            }
            if (failed) break; // the edge of the domain: the samples fail there themselves
            const Samples s = samplesOf(y);
            if (s.jump()) {
                if (s.largest >= std::numeric_limits<double>::min()) near.clear = 3.0 * delta / 4.0;
                break;
            }
            if (k < kSpacings + 2) {
                wider.push_back(s.spread);
                widerLevels.push_back(s.largest);
            }
            continue;
        }
        std::array<std::complex<double>, 7> y;
        try {
            for (int j = -3; j <= 3 && !near.edge; ++j) {
                near.side = j < 0 ? -1 : 1;
                y[size_t(j + 3)] = j == 0 ? atX : term.complexAt(x + j * delta);
                near.edge = !std::isfinite(y[size_t(j + 3)].real()) ||
                            !std::isfinite(y[size_t(j + 3)].imag()) ||
                            (y[size_t(j + 3)].imag() != 0.0) != (atX.imag() != 0.0);
            }
        } catch (const TermFailed&) {
            near.edge = true;
        }
        near.spacing = delta;
        if (near.edge) break;
        const Samples s = samplesOf(y);
        const bool clear = s.clear(), level = s.level, jump = s.jump();
        // Neighbouring doubles whose values are alike beside steps far above the rounding of
        // the values, with no jump among them: the term rounds an inner part more coarsely than
        // x (3*x + 2 next to its root keeps the rounding of 3*x), and its values step by that
        // rounding, which is their noise.
        const bool coarse = k == 0 && clear && level && !jump;
        const double spread = coarse ? std::max(s.spread, s.widest) : s.spread;
        const double largest = s.largest;
        if (k == 0) near.jump = jump;
        // Far from x the term may jump or have other values: the spread counts up to there.
        // Steps of a staircase are such a jump too: values alike beside steps far above the
        // rounding (a smooth term's neighbours differ wherever its steps are that large).
        // (A term that cannot step has no staircase: its level values are a coarse rounding.)
        if (jump || (mayStep && clear && level && !coarse)) {
            // (Values in the subnormal range step by their spacing: no jump.)
            if (k > 0 && largest >= std::numeric_limits<double>::min())
                near.clear = 3.0 * delta / 4.0;
            // Values that scatter by more than a thousandth with no single step among them: an
            // edge or a pole about three spacings away, on the side where they steepen (the
            // samples of sqr(1 - x^2) steepen so before they fail beyond 1).
            const bool oneStep = clear && s.widest > 16.0 * (s.steps - s.widest);
            if (k > 0 && !oneStep && spread > 1e-3 * largest) {
                near.steep = true;
                near.side = std::abs(y[6] - y[5]) > std::abs(y[1] - y[0]) ? 1 : -1;
            }
            break;
        }
        spreads.push_back(spread);
        levels.push_back(largest);
        near.slope = std::max(near.slope, std::abs(y[4] - y[2]) / (2.0 * delta));
    }
    // A smooth term's sixth differences grow 4^6 times from one spacing to the next; a spread
    // that the next one exceeds by less than a quarter of that is rounding. The closest spacing
    // counts in any case, the widest only through the one before.
    const size_t measured = spreads.size();
    if (measured == size_t(kSpacings)) {
        spreads.insert(spreads.end(), wider.begin(), wider.end());
        levels.insert(levels.end(), widerLevels.begin(), widerLevels.end());
    }
    for (size_t k = 0; k + 1 < spreads.size(); ++k) {
        if (k + 1 < measured && (k == 0 || spreads[k + 1] < 1024.0 * spreads[k]))
            near.noise = std::max(near.noise, spreads[k]);
        // The first leap from the rounding to far above it that the next spacing does not grow
        // on as a smooth term's curve would (the steps of a staircase; the patterns of the
        // rounding stay below). Steps only a little above the rounding of large values leap
        // less: from a spread of a few units they count where the next spacing stays near
        // them (a rounding that drifts with the spacing, as next to the edge of a root, grows
        // on by hundreds).
        const auto rounding = [&](size_t j, double units) {
            return units * std::numeric_limits<double>::epsilon() * levels[j];
        };
        const auto leap = [&](double from, double factor, double units, double growth) {
            return spreads[k] <= rounding(k, from) && spreads[k + 1] >= factor * spreads[k] &&
                   spreads[k + 1] > rounding(k + 1, units) &&
                   spreads[k + 2] < growth * spreads[k + 1];
        };
        // Steps of a staircase beside a steep part of large values may lie only a few units of
        // the rounding above it: they count where they stand far above the spread of every
        // spacing before the last (whose samples may reach a step already) and the next spacing
        // stays near them. (Next to the end of the domain the rounding drifts so.)
        const auto above = [&] {
            return k > 0 && !near.edge &&
                   spreads[k + 1] >=
                       16.0 * *std::max_element(spreads.begin(), spreads.begin() + long(k)) &&
                   spreads[k + 1] > rounding(k + 1, 4.0) && spreads[k + 2] < 64.0 * spreads[k + 1];
        };
        if (!near.leap && k + 2 < spreads.size()) {
            const bool leapt = leap(1e3, 1024.0, 64.0, 1024.0) || leap(4.0, 16.0, 16.0, 64.0);
            if (leapt || above()) {
                near.leap = true;
                near.noiseBefore =
                    leapt ? near.noise
                          : *std::max_element(spreads.begin(), spreads.begin() + long(k));
                near.beforeLeap = 3.0 * closest * std::pow(4.0, double(leapt ? k : k - 1));
            }
        }
    }
    if (measured == 1) near.noise = spreads[0];
    return near;
}

} // namespace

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
static std::optional<Derivative> searchedDerivative(FunctionCall& call, Term& term, double x,
                                                    int order, double stepsClear, bool mayStep,
                                                    double rounding, double stepScale,
                                                    bool preferDigits) {
    using cplx = std::complex<double>;
    EvalState& state = call.state();
    // Samples of a discarded level may have overflowed; the result never uses them.
    const bool overflowBefore = state.overflowReached;
    const cplx atX = term.complexAt(x); // the term's own failure at x ends it here
    if (!std::isfinite(atX.real()) || !std::isfinite(atX.imag())) return std::nullopt;
    // The search starts at this step; a jump that far shows in the samples next to x.
    const double firstStep = std::ldexp(1.0, std::ilogb(std::max(std::fabs(x), 1.0)) - 3);
    const double reach = order == 1 ? 1.0 : 2.0; // the reach of the stencils, in steps
    NearSamples near = nearSamples(call, term, x, atX, 2.0 * reach * firstStep, mayStep);
    // The steps of rounded parts are their rounding: no staircase and no jump to stay clear of.
    if (rounding > 0.0) {
        near.leap = false;
        near.clear = HUGE_VAL;
    }
    constexpr double eps = std::numeric_limits<double>::epsilon();
    // Next to the end of its domain the rounding inside a term may act as a shift of x by a
    // unit in its last place (1 - x^2 next to 1 keeps the rounding of x^2, x - 1 is exact),
    // which looks smooth over all the samples there. Farther inside, ten times as far from the
    // end or more, the same rounding scatters the values: where it does by more than a
    // thousandth of such a shift (the spread measured there falls short of the rounding's
    // reach), the shift counts next to the end too.
    double shifted = 0.0;
    // (Steepening values count where that rounding, at their distance from the end, reaches
    // beyond a tenth of the share of the value that first derivatives keep.)
    const bool steepShift = near.steep && eps * std::fabs(x) > 1e-11 * 3.0 * near.spacing;
    if ((near.edge || steepShift) && !near.jump) {
        shifted = eps * std::fabs(x) * near.slope;
        // (The rounding of x^2 next to 1 drifts through a unit over 1/d units of x at a distance
        // d from the end: it scatters only where d is well above the root of such a unit.)
        const double unit = std::nextafter(std::fabs(x), HUGE_VAL) - std::fabs(x);
        // (One probe may meet the rounding where it happens to stand still over all of its
        // spacings: the shift is dropped only where two probes at other distances agree.)
        const double away = std::max(32.0 * near.spacing, 64.0 * std::sqrt(unit * std::fabs(x)));
        bool scatters = false;
        for (const double distance : {away, 2.0 * away}) {
            const double inside = x - near.side * distance;
            try {
                const cplx atInside = term.complexAt(inside);
                if (!std::isfinite(atInside.real()) || !std::isfinite(atInside.imag())) {
                    scatters = true;
                    break;
                }
                const NearSamples there = nearSamples(call, term, inside, atInside, 0.0);
                scatters = there.noise >= 1e-3 * eps * std::fabs(inside) * there.slope;
            } catch (const TermFailed&) {
                scatters = true;
            }
            if (scatters) break;
        }
        if (!scatters) shifted = 0.0;
    }
    state.evalErrorText.clear();
    state.overflowReached = overflowBefore;
    if (near.jump) return std::nullopt;
    // As a share of the value: a step far from x meets values of another size.
    // (The spacing of the subnormals is no share of the value: the differences count it apart.)
    const double shared =
        std::max(0.0, near.noise - 4.0 * std::numeric_limits<double>::denorm_min());
    // The size of a derivative of this order on the scale of the first step: the term's largest
    // value there over the step's power.
    double scale = std::abs(atX);
    for (const double at : {x - firstStep, x + firstStep}) {
        try {
            const cplx y = term.complexAt(at);
            if (std::isfinite(std::abs(y))) scale = std::max(scale, std::abs(y));
        } catch (const TermFailed&) {
        }
    }
    state.evalErrorText.clear();
    state.overflowReached = overflowBefore;
    scale /= std::pow(firstStep, order);
    const auto share = [&](double noise) {
        return std::abs(atX) > 0.0 ? noise / std::abs(atX) : 0.0;
    };
    double termNoise = share(std::max(shared, shifted));
    const auto attempt = [&](double h, int n, int power) -> std::optional<Difference> {
        try {
            const Difference d =
                centralDifference(state, term, x, h, n, atX, power, termNoise, rounding);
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
    constexpr double kNoDigit = 1e3; // ranks an entry that keeps no digit after every other
    const double unitOfX = std::max(std::nextafter(std::fabs(x), HUGE_VAL) - std::fabs(x),
                                    std::numeric_limits<double>::denorm_min());
    // Steps below a few units in the last place of x leave the samples x +- h unchanged.
    const double smallest =
        std::max(std::ldexp(std::nextafter(std::fabs(x), HUGE_VAL) - std::fabs(x), 3),
                 std::numeric_limits<double>::denorm_min());
    struct Search {
        cplx best;
        double error = HUGE_VAL, noise = 0.0, step = 0.0;
        double rawError = 0.0; // how far the plain difference at that step lies off
        bool alike = false;    // the samples at that step had one value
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
                // An entry that keeps a digit of its own beats every one whose error exceeds
                // its value (a small slope whose fine steps are all noise: a saturated tanh's).
                const bool digit = error < std::abs(row[j]) || error == 0.0;
                const double relative =
                    (error == 0.0
                         ? 0.0
                         : error / std::max(std::abs(row[j]), kNoiseAllowance * d->noise)) +
                    (digit || !preferDigits ? 0.0 : kNoDigit);
                if (relative < bestRelative) {
                    bestRelative = relative;
                    s.error = error;
                    s.best = row[j];
                    s.noise = d->noise;
                    s.step = h;
                    s.rawError = std::abs(row[0] - row[j]);
                    s.alike = d->alike;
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
    // A jump between the samples moves the differences at every step below it alike, or by
    // 16 times as much at a 16 times finer step while the samples straddle it; a rounding that
    // the samples next to x did not show (one that drifts along x, as that of x/1000 inside exp
    // does, looks smooth over many units of x) moves them otherwise. That rounding bounds the
    // winning entry by its share at the winning step, and there is no jump.
    const auto disagreement = [&](Search& s) -> std::optional<double> {
        const auto off = [&](double h) -> std::optional<std::complex<double>> {
            const std::optional<Difference> d = attempt(h, order, order);
            if (!d) return std::nullopt;
            return d->value - s.best;
        };
        for (double h = s.step / 16; h >= smallest; h /= 16) {
            call.pollEscape();
            const std::optional<Difference> d = attempt(h, order, order);
            if (!d) return std::nullopt;
            // Below the noise of a thousandth of the value the differences tell nothing.
            if (d->noise > 1e-3 * std::abs(s.best)) return std::nullopt;
            const double ratio = h / s.step;
            // A jump between the samples moves the slope far beyond their rounding (which
            // counts the tilts of a rounded term, see above).
            const double allowed =
                std::max(4.0 * s.rawError * ratio * ratio + 2.0 * s.error, 8.0 * d->noise);
            const std::complex<double> apart = d->value - s.best;
            if (std::abs(apart) <= allowed) continue;
            const auto rounding = [&] {
                s.error = std::max(s.error, 2.0 * std::abs(apart) * std::pow(ratio, order));
                return std::nullopt;
            };
            // A term that holds nothing that steps has no jump between the samples: a
            // rounding that grows as the steps shrink (that of 0.1*x in 0.1*x + 1.5 next to
            // its root) moves the finer differences by about 16 times per 16 times finer step
            // as a straddled jump does.
            if (!mayStep) return rounding();
            if (h / 16 >= smallest) {
                if (const auto finer = off(h / 16)) {
                    const std::complex<double> q = *finer / apart;
                    const bool alike = std::abs(q.imag()) < 0.1 * std::abs(q.real()) &&
                                       ((q.real() >= 0.5 && q.real() <= 2.0) ||
                                        (q.real() >= 12.0 && q.real() <= 20.0));
                    if (!alike) return rounding();
                }
            }
            return h;
        }
        return std::nullopt;
    };
    // The derivative with the term's rounding at that share of its value, from steps whose
    // samples stay closer to x than widest.
    const auto derive = [&](double noiseShare, double widest) -> std::optional<Derivative> {
        termNoise = noiseShare;
        std::optional<Search> found;
        double h = firstStep * stepScale;
        while (reach * h >= widest && h >= smallest)
            h /= 2;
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
        for (const auto& [earlier, estimate] : snapshots) {
            const double off = std::abs(found->best - earlier);
            // Only estimates that claimed a good share of the digits bind the finer ones, and only
            // where they agree with them in the leading digits: a coarse step that aliased a fast
            // oscillation gave another number altogether, not a tilt.
            if (estimate <= 1e-6 * std::abs(earlier) && off > 3.0 * estimate &&
                off <= 1e-3 * std::abs(found->best) && off > error) {
                error = off;
            }
        }
        // h D_(n+1)(h) tends to 0 with h where the derivative of order n exists; at a kink or jump
        // of this order it stays or grows.
        const std::optional<Difference> wide = attempt(found->step, order + 1, order);
        const std::optional<Difference> narrow = attempt(found->step / 4, order + 1, order);
        if (!wide || !narrow) return std::nullopt;
        if (std::abs(narrow->value) > 0.6 * std::abs(wide->value) + 8.0 * narrow->noise)
            return std::nullopt;
        // Beside a turning point the rounding of an inner term (that of b*x + c) acts as a
        // shift of x that no sample next to x shows: it moves the slope by the curvature times
        // that shift. Measured a step away, where the term is steep: its rounding there over
        // its slope.
        const double curvature = std::abs(wide->value) / found->step;
        if (std::isfinite(curvature) && curvature * found->step > std::abs(found->best) &&
            curvature * 8.0 * unitOfX > 0.01 * error) {
            double shift = 0.0;
            for (const double side : {-1.0, 1.0}) {
                const double beside = x + side * found->step;
                try {
                    const cplx there = term.complexAt(beside);
                    if (!std::isfinite(there.real()) || !std::isfinite(there.imag())) continue;
                    const NearSamples near = nearSamples(call, term, beside, there, 0.0);
                    if (near.slope > 0.0 && !near.jump && !near.edge)
                        shift = std::max(shift, 4.0 * near.noise / near.slope);
                } catch (const TermFailed&) {
                }
            }
            state.evalErrorText.clear();
            state.overflowReached = overflowBefore;
            if (std::isfinite(curvature * shift)) error = std::max(error, curvature * shift);
        }
        return Derivative{found->best, error, scale, found->alike};
    };
    const std::optional<Derivative> wide = derive(termNoise, std::min(near.clear, stepsClear));
    if (!near.leap) return wide;
    // The spread leapt at some spacing: a fine staircase (its steps are no rounding and its
    // slope is none of the term's) or a coarse rounding. The steps below the leap, with the
    // rounding measured there, decide where they bound the derivative closer or the two
    // disagree beyond their errors.
    const std::optional<Derivative> close =
        derive(share(std::max(near.noiseBefore, shifted)),
               std::min({near.clear, near.beforeLeap, stepsClear}));
    // A term that cannot step has no staircase to leap to: its leap is a rounding pattern, and
    // close steps that keep not even two digits leave the wide ones as they are.
    if (!mayStep && (!close || !(close->error < 1e-2 * std::abs(close->value)))) return wide;
    // Close steps that settle on nothing leave the wide ones unchecked: nothing is sure.
    if (!close) return std::nullopt;
    if (!wide || close->error < wide->error) return close;
    // A leap within a rounding pattern a few units wide may be none of a staircase's steps:
    // close steps there that keep not even two digits tell nothing.
    const bool pattern = near.beforeLeap < 1024.0 * smallest;
    if (pattern && close->error > 1e-2 * std::abs(close->value)) return wide;
    // Disagreeing beyond their errors, the close steps win: their samples stay clear of the
    // staircase's steps, and the wide ones hold its slope; beside a rounding pattern the wide
    // ones stand.
    const double apart = std::abs(wide->value - close->value);
    // Without a step part that moves near x the leap may as well be a rounding that the close
    // steps take for a slope (that of x^2 inside sqr(1 - x^2) next to 1): only the digits the
    // two share are sure then, as where they agree.
    if (apart > wide->error + close->error && (pattern || stepsClear < HUGE_VAL))
        return pattern ? wide : close;
    // Agreeing, only the digits the two share are sure (the wide ones alone may hold the
    // staircase's slope where x lies just beside one of its steps).
    Derivative kept = *wide;
    kept.error = std::max(wide->error, apart + close->error);
    return kept;
}

std::optional<Derivative> extrapolatedDerivative(FunctionCall& call, Term& term, double x,
                                                 int order, double stepsClear, bool mayStep,
                                                 double rounding, double stepScale) {
    std::optional<Derivative> d =
        searchedDerivative(call, term, x, order, stepsClear, mayStep, rounding, stepScale, false);
    if (mayStep || (d && d->error < std::abs(d->value))) return d;
    // Where the entry of least error keeps no digit, one that keeps a digit of its own may
    // stand among those its samples' noise outranked (a small slope whose fine steps are all
    // noise: a saturated tanh's). (A staircase's wide steps keep digits of its slope: between
    // its steps the term is frozen instead.)
    std::optional<Derivative> digit =
        searchedDerivative(call, term, x, order, stepsClear, mayStep, rounding, stepScale, true);
    if (digit && digit->error < std::abs(digit->value)) return digit;
    return d;
}

} // namespace modMathNumerical::derivative
