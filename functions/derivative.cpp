#include "functions/runningterm.h"

#include <QRegularExpression>

#include <cfenv>

namespace modMathNumerical {

using namespace running;

namespace {

constexpr int kDiffOrderText = 3426;
constexpr int kDiffOrderFailure = 4047;
constexpr int kNoDerivativeText = 3427;
constexpr int kNoDerivativeFailure = 4050;
constexpr int kRightDigitsText = 3601; // diff: comment on the digits that are right
constexpr int kBelowRangeText = 3760;  // diff: a 0 from values below the number range
constexpr int kNearZeroText = 3761;    // diff: a 0 within the error, and the error
// The highest order whose differences keep digits in double precision: the rounding noise of
// the order-n difference grows as machEps / h^n, about 1e-8 relative at order 3 and beyond
// the value itself at order 4.
constexpr int kMaxDiffOrder = 3;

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

Difference centralDifference(Term& term, double x, double h, int order,
                             std::complex<double> atX, int power, double termNoise,
                             double rounding = 0.0)
{
    double largest = order % 2 == 0 ? std::abs(atX) : 0.0; // the odd stencils skip x itself
    // Real and complex samples together: the step reaches past a branch point of a real term
    // (ln or sqr of a negative number), where its complex values do not belong. A 0 is both.
    const bool centre = order % 2 == 0 && atX != 0.0;
    bool realSample = centre && atX.imag() == 0.0;
    bool complexSample = centre && atX.imag() != 0.0;
    bool alike = true; // (x itself too: the samples of cos at 0 cancel, they are not alike)
    const auto f = [&](double v) {
        const std::complex<double> y = term.complexAt(v);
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
                        double reach, bool mayStep = true)
{
    const double unit = std::nextafter(std::fabs(x), HUGE_VAL) - std::fabs(x);
    constexpr std::array<double, 7> kWeights{1, -6, 15, -20, 15, -6, 1};
    // Seven samples at one spacing: the spread of their sixth difference, their size, and
    // whether they hold a jump (one step far above the others) or two neighbours alike.
    struct Samples {
        double spread = 0.0, largest = 0.0, steps = 0.0, widest = 0.0;
        bool level = false;
        bool standsOut = false; // one step far off the others, which agree (a jump on a slope)
        bool clear() const { return widest > 64.0 * std::numeric_limits<double>::epsilon() * largest; }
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
            s.standsOut = s.standsOut ||
                          (off > 16.0 * rest && off > 4.0 * std::abs(mean) &&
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
    std::vector<double> wider; // two spacings more, where a leap at the last one may show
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
                near.noiseBefore = leapt ? near.noise
                                         : *std::max_element(spreads.begin(),
                                                             spreads.begin() + long(k));
                near.beforeLeap = 3.0 * closest * std::pow(4.0, double(leapt ? k : k - 1));
            }
        }
    }
    if (measured == 1) near.noise = spreads[0];
    return near;
}

// A part of a term whose values stand still between steps: where it stands in the term, and
// the text that computes it alone (within the sums and products over it: the running
// variable of a sum feeds its term).
struct StepPart {
    qsizetype start = 0, size = 0;
    QString text;
    bool summed = false; // its variable reaches it through a sum's term, a text of the call
    // A fixed point rounded to its digits (the text of its digits argument, empty for the
    // default): its steps are the rounding of a smooth value, whose slope is the derivative's.
    bool rounded = false;
    QString digits;
};

// The parts of a term whose values stand still between steps: the calls of the step functions,
// every argument or bracket that holds a comparison, and every run of products that holds an
// operator of whole numbers (\, %, &, |, xor). Their steps may lie below the rounding of the
// term's values (a fine staircase beside a large smooth part), where no sample of the term
// shows them, yet wide steps of a difference cross many of them and take on their slope. A part
// in the term of a sum or a product is computed as the sum over the same range of it, which
// steps wherever one of its terms does.
std::vector<StepPart> stepParts(const QString& text)
{
    static const std::array<QString, 7> kStepFunctions{
        QStringLiteral("ROUND"), QStringLiteral("FIX"), QStringLiteral("num2int"),
        QStringLiteral("SGN"), QStringLiteral("NOT"), QStringLiteral("delta"),
        QStringLiteral("fixP")};
    static const std::array<QString, 4> kLoops{QStringLiteral("SUM"), QStringLiteral("PROD"),
                                               QStringLiteral("SUM1"), QStringLiteral("PROD1")};
    const auto isComparison = [](QChar c) {
        return c == u'<' || c == u'>' || c == u'=' || c == QChar(0x00B9) || c == QChar(0x00B8);
    };
    const auto isWholeOperator = [](QChar c) {
        return c == u'\\' || c == u'%' || c == u'&' || c == u'|' || c == QChar(0x00B0);
    };
    const auto isSeparator = [](QChar c) { return c == u';' || c == QChar(0x00AC); };
    const auto isNameChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
    const auto named = [](const QString& name, const auto& names) {
        return std::any_of(names.begin(), names.end(), [&](const QString& f) {
            return name.compare(f, Qt::CaseInsensitive) == 0;
        });
    };
    // One bracket level (the term itself the outermost): where its argument and its current
    // run of products begin, and what they hold.
    struct Level {
        qsizetype nameStart = 0, argStart = 0, runStart = 0;
        bool stepFunction = false, comparison = false, wholeOperator = false;
        bool loop = false, integral = false, derivative = false;
        std::vector<qsizetype> separators;
    };
    // A sum, a product or an integral: its name, its separators and its closing bracket.
    struct Loop {
        qsizetype nameStart;
        std::vector<qsizetype> separators;
        qsizetype close;
        bool integral, derivative;
    };
    std::vector<StepPart> parts;
    std::vector<Loop> loops;
    std::vector<Level> open{Level{}};
    const auto add = [&](qsizetype start, qsizetype end) {
        while (start < end && text[start].isSpace())
            ++start;
        while (end > start && text[end - 1].isSpace())
            --end;
        if (end > start) {
            StepPart part;
            part.start = start;
            part.size = end - start;
            part.text = text.mid(start, end - start);
            parts.push_back(part);
        }
    };
    const auto endRun = [&](qsizetype i) {
        Level& l = open.back();
        if (l.wholeOperator) add(l.runStart, i);
        l.wholeOperator = false;
        l.runStart = i + 1;
    };
    const auto endArgument = [&](qsizetype i) {
        endRun(i);
        Level& l = open.back();
        if (l.comparison) add(l.argStart, i);
        l.comparison = false;
        l.argStart = i + 1;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'(') {
            qsizetype end = i;
            while (end > 0 && text[end - 1].isSpace())
                --end;
            qsizetype start = end;
            while (start > 0 && isNameChar(text[start - 1]))
                --start;
            const QString name = text.mid(start, end - start);
            Level level{start, i + 1, i + 1, named(name, kStepFunctions), false, false};
            level.loop = named(name, kLoops);
            level.integral = name.compare(QLatin1String("int"), Qt::CaseInsensitive) == 0;
            level.derivative = name.compare(QLatin1String("diff"), Qt::CaseInsensitive) == 0;
            open.push_back(level);
        } else if (isComparison(c)) {
            open.back().comparison = true;
            endRun(i);
        } else if (c == u'+' || c == u'-') {
            endRun(i);
        } else if (isWholeOperator(c)) {
            open.back().wholeOperator = true;
        } else if (isSeparator(c) || (c == u')' && open.size() > 1)) {
            endArgument(i);
            if (isSeparator(c)) open.back().separators.push_back(i);
            if (c == u')') {
                const Level l = open.back();
                open.pop_back();
                if (l.stepFunction) {
                    add(l.nameStart, i + 1);
                    const qsizetype bracket = text.indexOf(u'(', l.nameStart);
                    const QString name = text.mid(l.nameStart, bracket - l.nameStart).trimmed();
                    if (name.compare(QLatin1String("fixP"), Qt::CaseInsensitive) == 0) {
                        parts.back().rounded = true;
                        if (l.separators.size() >= 3)
                            parts.back().digits =
                                text.mid(l.separators[2] + 1,
                                         (l.separators.size() >= 4 ? l.separators[3] : i) -
                                             l.separators[2] - 1)
                                    .trimmed();
                    }
                }
                if ((l.loop && !l.separators.empty()) || (l.integral && l.separators.size() >= 3) ||
                    (l.derivative && l.separators.size() >= 2))
                    loops.push_back({l.nameStart, l.separators, i, l.integral, l.derivative});
            }
        }
    }
    endArgument(text.size());
    // Within a sum's term, the part is summed over the sum's range (innermost sum first: the
    // loops close from the inside out). Within an integrand, the integral of a part bends where
    // one of its steps crosses an end of the range: the part there, at the lower and at the
    // upper end, steps at those places; within a derivative's term, the part at its position.
    std::vector<StepPart> wrapped;
    for (const StepPart& part : parts) {
        std::vector<StepPart> forms{part};
        for (const Loop& loop : loops) {
            const qsizetype termEnd = loop.separators.front();
            if (!(loop.nameStart < part.start && part.start + part.size <= termEnd)) continue;
            std::vector<StepPart> next;
            for (StepPart form : forms) {
                if (!loop.integral && !loop.derivative) {
                    const qsizetype bracket = text.indexOf(u'(', loop.nameStart);
                    form.text = text.mid(loop.nameStart, bracket + 1 - loop.nameStart) +
                                form.text + text.mid(termEnd, loop.close + 1 - termEnd);
                    form.summed = true;
                    next.push_back(form);
                    continue;
                }
                const auto argument = [&](size_t k) {
                    const qsizetype from = loop.separators[k] + 1;
                    const qsizetype to =
                        k + 1 < loop.separators.size() ? loop.separators[k + 1] : loop.close;
                    return text.mid(from, to - from).trimmed();
                };
                const QString variable = argument(0);
                const QRegularExpression word(QStringLiteral("(?<![\\w])") +
                                              QRegularExpression::escape(variable) +
                                              QStringLiteral("(?![\\w])"));
                for (const size_t end : {size_t(1), size_t(2)}) {
                    if (loop.derivative && end == 2) break;
                    StepPart atEnd = form;
                    atEnd.text.replace(word, QLatin1Char('(') + argument(end) + QLatin1Char(')'));
                    next.push_back(atEnd);
                }
            }
            forms = std::move(next);
        }
        wrapped.insert(wrapped.end(), forms.begin(), forms.end());
    }
    parts = std::move(wrapped);
    return parts;
}

// Whether the term may step: it has step parts, or calls a name other than the elementary
// functions (a loop's or an integral's term may hold steps of its own, whole-number arguments
// round, random values scatter).
bool mayStep(const QString& text)
{
    if (!stepParts(text).empty()) return true;
    static const QStringList kSmooth{
        QStringLiteral("SIN"),      QStringLiteral("COS"),    QStringLiteral("TAN"),
        QStringLiteral("COT"),      QStringLiteral("SEC"),    QStringLiteral("COSEC"),
        QStringLiteral("EXP"),      QStringLiteral("LN"),     QStringLiteral("LOG"),
        QStringLiteral("SQR"),      QStringLiteral("ABS"),    QStringLiteral("ARCTAN"),
        QStringLiteral("ATN"),      QStringLiteral("ARCSIN"), QStringLiteral("ARCCOS"),
        QStringLiteral("ARCSEC"),   QStringLiteral("ARCCOSEC"), QStringLiteral("ARCCOT"),
        QStringLiteral("SINH"),     QStringLiteral("COSH"),   QStringLiteral("TANH"),
        QStringLiteral("SECH"),     QStringLiteral("COSECH"), QStringLiteral("COTH"),
        QStringLiteral("ARSINH"),   QStringLiteral("ARCOSH"), QStringLiteral("ARTANH"),
        QStringLiteral("ARSECH"),   QStringLiteral("ARCOSECH"), QStringLiteral("ARCOTH"),
        QStringLiteral("re"),       QStringLiteral("im"),     QStringLiteral("conj")};
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'(') continue;
        qsizetype end = i;
        while (end > 0 && text[end - 1].isSpace())
            --end;
        qsizetype start = end;
        while (start > 0 && (text[start - 1].isLetterOrNumber() || text[start - 1] == u'_'))
            --start;
        if (start < end && !kSmooth.contains(text.mid(start, end - start), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// Whether the term reads its variable outside its step parts: where it does, values alike at
// every step may hide a slope below their rounding.
QString besideSteps(const QString& text)
{
    std::vector<StepPart> parts = stepParts(text);
    std::sort(parts.begin(), parts.end(),
              [](const StepPart& a, const StepPart& b) { return a.size > b.size; });
    QString rest = text;
    for (const StepPart& part : parts)
        rest.replace(text.mid(part.start, part.size), QStringLiteral("0"));
    return rest;
}

bool movesBesideSteps(FunctionCall& call, const QString& text, const QString& variable)
{
    Term beside(call, besideSteps(text), runningName(variable));
    const bool moves = !beside.compiled() || beside.readsVariable();
    call.state().evalErrorText.clear();
    return moves;
}

// The largest size of the term's values without its step parts at x and a step h either side
// (a staircase that cancels the smooth part's values leaves its rounding to that size).
double sizeBesideSteps(FunctionCall& call, const QString& text, const QString& variable, double x,
                       double h)
{
    EvalState& state = call.state();
    const bool overflowed = state.overflowReached, zeroByZero = state.zeroByZero;
    const bool complex = state.complexResultFlag;
    Term beside(call, besideSteps(text), runningName(variable));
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
    state.evalErrorText.clear();
    state.overflowReached = overflowed;
    state.zeroByZero = zeroByZero;
    state.complexResultFlag = complex;
    return size;
}

// How far from x the step parts of the term keep their values (HUGE_VAL: no step part moves
// within limit): the samples of a difference stay inside, so that they cross no step, seen or
// hidden by the rounding. x on a step (a step part moves within a unit in the last place of x)
// gives HUGE_VAL too: the samples tell whether the term jumps there (x^4*sgn(x) at 0 does not).
double clearOfSteps(FunctionCall& call, const QString& text, const QString& variable, double x,
                    double limit)
{
    EvalState& state = call.state();
    const bool overflowed = state.overflowReached, zeroByZero = state.zeroByZero;
    const bool complex = state.complexResultFlag;
    const double unit = std::max(std::nextafter(std::fabs(x), HUGE_VAL) - std::fabs(x),
                                 std::numeric_limits<double>::denorm_min());
    double clear = HUGE_VAL;
    for (const StepPart& part : stepParts(text)) {
        if (part.rounded) continue; // its steps are a rounding, counted as such
        Term step(call, part.text, runningName(variable));
        if (step.compiled() && (part.summed || step.readsVariable())) {
            try {
                // The values on either side of x: a step at x itself (within a unit) leaves
                // the two sides apart, and the samples tell whether the term jumps there; the
                // steps beyond it bound them as any other.
                std::complex<double> left = step.complexAt(x), right = left;
                const bool onStep = step.complexAt(x - unit) != left ||
                                    step.complexAt(x + unit) != right;
                if (onStep) {
                    left = step.complexAt(x - unit);
                    right = step.complexAt(x + unit);
                }
                const auto moved = [&](double d) {
                    return step.complexAt(x - d) != left || step.complexAt(x + d) != right;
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
        }
        state.evalErrorText.clear();
    }
    state.overflowReached = overflowed;
    state.zeroByZero = zeroByZero;
    state.complexResultFlag = complex;
    return clear;
}

// How far the term's values step where its fixed points step by a unit of their last digit
// at x (0: it holds none that reads the variable): the rounding that a difference of the term
// meets, as the fixed point's own slope is the derivative's.
double roundingOfParts(FunctionCall& call, const QString& text, const QString& variable, double x)
{
    EvalState& state = call.state();
    const bool overflowed = state.overflowReached, zeroByZero = state.zeroByZero;
    const bool complex = state.complexResultFlag, commentOnly = state.commentOnly;
    const QString comment = state.resultComment;
    double rounding = 0.0;
    for (const StepPart& part : stepParts(text)) {
        if (!part.rounded || part.summed) continue;
        try {
            // (The fixed point's term is a text argument: the variable shows in the text.)
            const QRegularExpression word(QStringLiteral("(?<![\\w])") +
                                          QRegularExpression::escape(variable) +
                                          QStringLiteral("(?![\\w])"),
                                          QRegularExpression::CaseInsensitiveOption);
            Term alone(call, part.text, runningName(variable));
            if (!alone.compiled() || !part.text.contains(word)) continue;
            int digits = 6; // the default of the digits argument
            if (!part.digits.isEmpty()) {
                Term given(call, part.digits, runningName(variable));
                if (given.compiled()) digits = int(std::nearbyint(given.complexAt(x).real()));
            }
            if (digits < 1 || digits > 14) digits = 4;
            const double c = alone.complexAt(x).real();
            if (!std::isfinite(c)) continue;
            const int place =
                (c == 0.0 ? 0 : int(std::floor(std::log10(std::fabs(c))))) + 1 - digits;
            const double unit = std::pow(10.0, place);
            // The term with the fixed point moved by that unit: how its values move.
            QString moved = text;
            moved.replace(part.start, part.size,
                          QStringLiteral("(%1+1%2%3)").arg(part.text).arg(QChar(0x00AA)).arg(place));
            Term shifted(call, moved, runningName(variable));
            Term whole(call, text, runningName(variable));
            if (!shifted.compiled() || !whole.compiled()) continue;
            const double step = std::abs(shifted.complexAt(x) - whole.complexAt(x));
            if (std::isfinite(step)) rounding += std::max(step, unit * 1e-3);
        } catch (const TermFailed&) {
        }
        state.evalErrorText.clear();
    }
    state.overflowReached = overflowed;
    state.zeroByZero = zeroByZero;
    state.complexResultFlag = complex;
    state.commentOnly = commentOnly;
    state.resultComment = comment;
    return rounding;
}

// The term with each of its step parts replaced by its value at x, where none of them steps
// within 64 units of x (empty: no step part, x on a step, or parts of sums or integrals, which
// step as their terms do). Next to x the staircase stands still, so the two terms agree there
// and so do their derivatives, which the smooth rest decides.
QString frozenSteps(FunctionCall& call, const QString& text, const QString& variable, double x)
{
    constexpr double kOnStep = 64.0;
    std::vector<StepPart> parts = stepParts(text);
    if (parts.empty()) return {};
    EvalState& state = call.state();
    const bool overflowed = state.overflowReached, zeroByZero = state.zeroByZero;
    const bool complex = state.complexResultFlag;
    const double unit = std::max(std::nextafter(std::fabs(x), HUGE_VAL) - std::fabs(x),
                                 std::numeric_limits<double>::denorm_min());
    // The widest parts first: a part inside one already replaced goes with it.
    std::sort(parts.begin(), parts.end(),
              [](const StepPart& a, const StepPart& b) { return a.size > b.size; });
    std::vector<std::pair<const StepPart*, QString>> replaced;
    bool frozen = true;
    for (const StepPart& part : parts) {
        if (part.rounded) continue; // a rounding, not a staircase
        if (part.summed || text.mid(part.start, part.size) != part.text) {
            frozen = false;
            break;
        }
        const auto inside = [&](const StepPart& outer) {
            return outer.start <= part.start && part.start + part.size <= outer.start + outer.size;
        };
        const auto overlaps = [&](const StepPart& other) {
            return part.start < other.start + other.size && other.start < part.start + part.size;
        };
        if (std::any_of(replaced.begin(), replaced.end(),
                        [&](const auto& r) { return inside(*r.first); }))
            continue;
        if (std::any_of(replaced.begin(), replaced.end(),
                        [&](const auto& r) { return overlaps(*r.first); })) {
            frozen = false;
            break;
        }
        try {
            Term step(call, part.text, runningName(variable));
            if (!step.compiled()) {
                frozen = false;
                break;
            }
            const std::complex<double> v = step.complexAt(x);
            // (A step a few units away is one that x stands on: its decimal form rounds there.)
            if (v.imag() != 0.0 || !std::isfinite(v.real()) ||
                step.complexAt(x - kOnStep * unit) != v || step.complexAt(x + kOnStep * unit) != v) {
                frozen = false;
                break;
            }
            // (The decimal exponent of a term's text is written with its own sign.)
            QString number = QString::number(v.real(), 'g', 17);
            number.replace(QLatin1Char('e'), QChar(0x00AA));
            replaced.emplace_back(&part, QLatin1Char('(') + number + QLatin1Char(')'));
        } catch (const TermFailed&) {
            frozen = false;
            break;
        }
    }
    state.evalErrorText.clear();
    state.overflowReached = overflowed;
    state.zeroByZero = zeroByZero;
    state.complexResultFlag = complex;
    if (!frozen || replaced.empty()) return {};
    std::sort(replaced.begin(), replaced.end(),
              [](const auto& a, const auto& b) { return a.first->start > b.first->start; });
    QString result = text;
    for (const auto& [part, number] : replaced)
        result.replace(part->start, part->size, number);
    return result;
}

// The derivative and the size of its error.
struct Derivative {
    std::complex<double> value;
    double error = 0.0;
    double scale = 0.0; // the size of a derivative of that order on the term's own scale
    bool alike = false; // from samples that all had one value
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
                                                 int order, double stepsClear, bool mayStep,
                                                 double rounding)
{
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
    const bool steepShift =
        near.steep && eps * std::fabs(x) > 1e-11 * 3.0 * near.spacing;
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
                centralDifference(term, x, h, n, atX, power, termNoise, rounding);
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
        bool alike = false; // the samples at that step had one value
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
        double h = firstStep;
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

// The value rounded at the decimal place of margin times its error, and how many significant
// digits that leaves; a value within its error of 0 is 0. A margin of 2 keeps the rounding and
// the error together within a unit of the last digit kept (as "about n digits" says); 20 keeps
// them within about half a unit, so that every digit shown is the right one.
double keepRightDigits(double v, double error, double margin, int& digits)
{
    digits = 0;
    if (!(error > 0.0) || v == 0.0) return v;
    const double place = std::ceil(std::log10(margin * error));
    const double unit = std::pow(10.0, place);
    const double rounded = std::nearbyint(v / unit) * unit;
    if (rounded == 0.0 || !std::isfinite(rounded)) return 0.0;
    digits = int(std::floor(std::log10(std::fabs(rounded))) - place) + 1;
    // The digits come from decimal text, so that no binary tail follows them.
    return QString::number(rounded, 'g', std::clamp(digits, 1, 17)).toDouble();
}

// A part kept to the digits its error leaves right, with a digit or two more where the display
// writes fewer: rounded at the kept digit and again at the display's, a 5 kept would move the
// digit shown away from the one v itself shows.
double keptForDisplay(double v, double error, int& digits)
{
    const QString& format = ComBas::numberDisplay().numberFormat;
    const QString shown = ComBas::formatNumber(v, format);
    double kept = keepRightDigits(v, error, 20.0, digits);
    for (double margin = 2.0; digits > 0 && margin > 0.01; margin /= 10.0) {
        if (ComBas::significantPlaces(kept, format) >= digits ||
            ComBas::formatNumber(kept, format) == shown)
            break;
        kept = keepRightDigits(v, error, margin, digits);
    }
    return kept;
}

// A part of the derivative as the display is to show it. Where both ends of twice its error
// round alike at every digit the format writes for it, those digits are right: the value keeps
// what its error leaves right beyond them. Else it keeps fewer digits than the format writes,
// right to about a unit of the last, so that the display writes them as they are (never
// rounding kept digits again); they are said, as trailing zeros that the display drops would
// look exact. No digit: 0.
struct ShownPart {
    double value = 0.0;
    int digits = 0;
    bool said = false; // fewer digits than the format writes, or an error above the aim
};

ShownPart shownPart(double v, double error, bool said)
{
    if (v == 0.0) return {};
    if (!(error > 0.0)) return {v, 17, false};
    const QString& format = ComBas::numberDisplay().numberFormat;
    // (A format that writes no digit of it, 0 for a tiny value, leaves the error alone to tell.)
    int written = ComBas::significantPlaces(v, format);
    if (written < 1 || written > 17) written = 17;
    // (The digits come from decimal text, so that no binary tail follows them.)
    const auto rounded = [](double a, int digits) {
        return QString::number(a, 'g', digits).toDouble();
    };
    if (rounded(v - 2.0 * error, written) == rounded(v + 2.0 * error, written)) {
        int digits = 0;
        if (said) {
            // The digits said, where the display's rounding of them shows what v shows.
            const double kept = keepRightDigits(v, error, 2.0, digits);
            if (digits >= written && ComBas::formatNumber(kept, format) ==
                                         ComBas::formatNumber(v, format))
                return {kept, digits, true};
        }
        const double kept = keptForDisplay(v, error, digits);
        if (digits < written) return {rounded(v, written), written, said};
        return {kept, digits, said};
    }
    int digits = 0;
    keepRightDigits(v, error, 2.0, digits);
    digits = std::min(digits, written - 1);
    if (digits < 1) return {};
    return {rounded(v, digits), digits, true};
}

// A bound to two significant digits, rounded up.
double roundedUp(double bound)
{
    if (!(bound > 0.0) || !std::isfinite(bound)) return bound;
    const double unit = std::pow(10.0, std::floor(std::log10(bound)) - 1.0);
    const double up = std::ceil(bound / unit * (1.0 - 1e-15)) * unit;
    return QString::number(up, 'g', 2).toDouble() < bound ? QString::number(up + unit, 'g', 2).toDouble()
                                                          : QString::number(up, 'g', 2).toDouble();
}

// Whether the term's values next to x, at x's own scale, lie below the number range: they are
// 0 or subnormal, and their computation underflowed.
bool valuesBelowRange(Term& term, double x, EvalState& state)
{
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
bool valuesStandStill(Term& term, double x, double clear, EvalState& state)
{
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
                int order)
{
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
        FunctionCall::raise(kDiffOrderFailure,
                            ComBas::resText(kDiffOrderText, QStringList{rt::cstr(order),
                                                                        rt::cstr(kMaxDiffOrder)}));
    std::complex<double> v;
    try {
        if (order == 0) {
            v = t.complexAt(position);
        } else {
            // The samples stay clear of the steps of the term's step parts.
            const double stepsClear = clearOfSteps(call, term, variable, position,
                                                   4.0 * std::max(std::fabs(position), 1.0));
            const double rounding = roundingOfParts(call, term, variable, position);
            std::optional<Derivative> d =
                extrapolatedDerivative(call, t, position, order, stepsClear, mayStep(term),
                                       rounding);
            // Differences that keep no digit between the steps: clear of every step the
            // staircase stands still, and the smooth rest decides with steps of its own scale.
            const auto keepsNoDigit = [](const std::optional<Derivative>& e) {
                return !e || !(e->error < std::abs(e->value));
            };
            if (const QString frozen =
                    keepsNoDigit(d) ? frozenSteps(call, term, variable, position) : QString();
                !frozen.isEmpty()) {
                Term still(call, frozen, runningName(variable));
                if (still.compiled()) {
                    try {
                        const std::optional<Derivative> smooth = extrapolatedDerivative(
                            call, still, position, order, HUGE_VAL, mayStep(frozen), rounding);
                        if (smooth && (!d || smooth->error < d->error)) d = smooth;
                    } catch (const TermFailed&) {
                    }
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
            const double wanted = order == 1 ? 1e-10 : 1e-7;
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
                    if (d->error > wanted * d->scale && d->scale > 0.0)
                        FunctionCall::raise(
                            kNoDerivativeFailure,
                            ComBas::resText(kNoDerivativeText,
                                            QStringList{rt::cstr(order),
                                                        ComBas::messageNumber(position)}));
                    // (Differences that cancel exactly, as those of a constant, say nothing.)
                    // The 0 shown stands for the value: the bound covers it and its error.
                    const double bound = roundedUp(std::abs(d->value) + d->error);
                    if (d->value != 0.0)
                        state.resultComment =
                            ComBas::resText(kNearZeroText, ComBas::messageNumber(bound));
                }
            }
            // Values alike at every step or at the winning one (a smooth term far in a tail,
            // where its slope lies below their rounding), or differences that cancel at the close steps that the term's
            // step parts leave (a curvature below the rounding there), bound the derivative
            // only by that rounding; the flat values of a staircase or of a constant are their
            // own.
            const double widestStep =
                4.0 * std::ldexp(1.0, std::ilogb(std::max(std::fabs(position), 1.0)) - 3);
            // (Step parts that cancel the values of a smooth part, sgn(x) + tanh(x) far in its
            // tail, leave the rounding of that part's size.)
            double scale = d->scale;
            if (d->value == 0.0 && scale == 0.0 && state.resultComment.isEmpty())
                scale = sizeBesideSteps(call, term, variable, position, widestStep / 4.0) /
                        std::pow(widestStep / 4.0, order);
            if (d->value == 0.0 && scale > 0.0 && state.resultComment.isEmpty() &&
                (stepsClear < widestStep || d->alike ||
                 valuesStandStill(t, position, stepsClear / 2.0, state)) &&
                movesBesideSteps(call, term, variable)) {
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
