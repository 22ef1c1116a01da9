/*
 * Turns a colour table choice, either a word or a typed definition, into colour stops and a
 * gradient of packed colours. The result lives in one shared state that colorTables() hands out by
 * reference, so each choice replaces the previous one for all its users. A choice runs in a fixed
 * order: pick or parse the stops, bring the count into range, scale the stops if a range was
 * given, then build the gradient from them. Scaling and the gradient share the fraction helpers,
 * which still work when the distance between two doubles overflows.
 */
#include "diagram/model/colortable.h"

#include "diagram/model/modplot.h"

#include "engine/evalstate.h"
#include "engine/modparser.h"
#include "engine/variables.h"
#include "platform/core/runtime.h"
#include "services/texts.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace modPlot {

namespace {

// Rounds in the current rounding mode, by default with ties to the even number: 1.5 and 2.5 both
// give 2.
double nearest(double v)
{
    return std::nearbyint(v);
}

// The alpha byte of a transparency (0 opaque .. 1 clear).
int alphaOf(double transparency)
{
    const double a = nearest((1 - transparency) * 255);
    // std::clamp lets NaN through and casting that to int is undefined, hence the finite test
    // first; such a transparency counts as opaque.
    return std::isfinite(a) ? int(std::clamp(a, 0.0, 255.0)) : 255;
}

// Wraps any number into 0 to 16777215. fmod keeps the sign, so -1 stays -1 and becomes 16777215;
// NaN and infinities give 0, black.
qint32 colorOf(double v)
{
    if (!std::isfinite(v))
        return 0;
    // Only the three low bytes count: keep them from any whole number.
    const double whole = std::fmod(nearest(v), 16777216.0);
    return qint32(whole < 0 ? whole + 16777216.0 : whole);
}

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// Red sits in the lowest byte: 33023 is 0x80FF and splits into r 255, g 128, b 0.
Rgb split(qint32 color)
{
    return {color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF};
}

ColorTable twoStops(qint32 from, qint32 to)
{
    ColorTable t;
    t.stops = {{from, 0, 1}, {to, 1, 1}};
    return t;
}

// A part of a definition: a number as it stands, else a formula. A formula that fails leaves
// its message in evalErrorText and counts as 0.
double partValue(EvalState& state, const QString& part, CVariables* vars)
{
    if (rt::isNumeric(part, QLatin1Char('.')))
        return rt::val(part);
    if (rt::isNumeric(part))
        return rt::cdbl(part);
    // A definition is typed text: a mark of the compile in it is no operator.
    if (modParser::refuseReservedMark(state, part))
        return 0.0;
    // Without a variable set from the caller the formula is evaluated against an empty one. The
    // imaginary part in im is dropped.
    CVariables none;
    double im = 0;
    return modParser::evalToNumber(state, part, vars ? *vars : none, im);
}

// A definition "colour|value|transparency:..."; fewer than two stops give Standard.
ColorTable parseDefinition(EvalState& state, const QString& text, CVariables* vars)
{
    ColorTable t;
    // Starting at -1 makes stops without values count 0, 1, 2 and so on.
    double previous = -1;
    for (const QString& stopText : text.split(QLatin1Char(':'))) {
        // Empty pieces add no stop, so a trailing colon is harmless.
        if (stopText.trimmed().isEmpty())
            continue;
        const QStringList parts = stopText.split(QLatin1Char('|'));
        const auto given = [&](int k) {
            return k < parts.size() && !parts[k].trimmed().isEmpty();
        };
        ColorStop stop;
        stop.color = given(0) ? colorOf(partValue(state, parts[0].trimmed(), vars)) : 255;
        double value = given(1) ? partValue(state, parts[1].trimmed(), vars) : previous + 1;
        // Written as a negation so that NaN is caught too. After a stop at 5, a second 5 becomes
        // 6; parsing goes on with the message set.
        if (given(1) && !(value > previous)) {
            value = previous + 1;
            state.evalErrorText = ComBas::resText(3326); // values must increase strictly
        }
        stop.value = value;
        previous = value;
        stop.transparency = given(2) ? partValue(state, parts[2].trimmed(), vars) : 1;
        t.stops.push_back(stop);
    }
    return t.stops.size() < 2 ? standardColorTable() : t;
}

ColorTableState makeStartState()
{
    ColorTableState s;
    s.table = s.chosen = standardColorTable();
    buildColorGradient(s, s.table, s.count);
    return s;
}

} // namespace

// Seven stops, 10 apart: dark blue, blue, cyan, green, yellow, red, magenta.
ColorTable standardColorTable()
{
    ColorTable t;
    t.name = QStringLiteral("Standard");
    t.stops = {{7274496, 0, 0},  {16711680, 10, 0}, {16776960, 20, 0}, {65280, 30, 0},
               {65535, 40, 0},   {255, 50, 0},      {16711935, 60, 0}};
    return t;
}

// Built on the first call, with the Standard table and its gradient ready before anything has been
// chosen.
ColorTableState& colorTables()
{
    static ColorTableState state = makeStartState();
    return state;
}

// A colon marks a definition; without one the text is a word, and an unknown or empty word gives
// Standard. count is also an output: the caller gets back the value really used.
double chooseColorTable(EvalState& state, const QString& table, qint32& count,
                        const QString& range, CVariables* vars)
{
    ColorTableState& s = colorTables();
    if (!table.contains(QLatin1Char(':'))) {
        const QString word = table.trimmed();
        if (word.compare(QLatin1String("copper"), Qt::CaseInsensitive) == 0)
            s.table = twoStops(0, 33023);
        else if (word.compare(QLatin1String("gray"), Qt::CaseInsensitive) == 0)
            s.table = twoStops(0, 16777215);
        else
            s.table = standardColorTable();
    } else {
        s.table = parseDefinition(state, table, vars);
    }
    // The gradient spreads count - 1 steps over the table, so it needs at least 2.
    if (count < 2)
        count = 10;
    else if (count > 1000)
        count = 1000;
    double from = 0, to = 0, step = 0;
    // A range that does not parse means automatic: the stops then keep their own values.
    s.rangeAuto = !parseRange(state, range, from, to, step, RangeErrors::ErrorText);
    if (s.rangeAuto)
        s.chosen = s.table;
    else
        s.chosen = s.table = scaleColorTable(s.table, from, to);
    buildColorGradient(s, s.table, count);
    s.count = count;
    return 0;
}

// From -1e308 to 1e308 the span overflows; the halved form still gives 0.5 for v = 0.
double valueFraction(double v, double lo, double hi)
{
    const double span = hi - lo;
    if (std::isfinite(span))
        return (v - lo) / span;
    // Halved, every difference of two doubles is one.
    return (v / 2 - lo / 2) / (hi / 2 - lo / 2);
}

double valueAt(double fraction, double lo, double hi)
{
    const double span = hi - lo;
    if (std::isfinite(span))
        return lo + fraction * span;
    // Adding the half twice keeps each intermediate sum within the number range, where the full
    // offset could overflow.
    const double half = fraction * (hi / 2 - lo / 2);
    return lo + half + half;
}

// Moves the stops linearly onto min to max: stops at 0, 10 and 60 scaled to 100 to 400 land on
// 100, 150 and 400.
ColorTable scaleColorTable(const ColorTable& table, double min, double max)
{
    ColorTable t = table;
    const double low = table.low(), high = table.high();
    if (max == min) {
        max = min + (high - low);
        if (!std::isfinite(max) || max == min) // no width to keep: a unit, or the next double
            max = std::isfinite(min + 1) && min + 1 != min ? min + 1
                                                          : std::nextafter(min, HUGE_VAL);
    }
    t.scaled = true;
    t.stops.front().value = min;
    // In double precision, so that values beyond the single-precision range keep their place.
    for (size_t s = 1; s < t.stops.size(); ++s) {
        const double v = valueAt(valueFraction(table.stops[s].value, low, high), min, max);
        if (high != low && std::isfinite(v))
            t.stops[s].value = v;
    }
    return t;
}

// Gives each pair of neighbouring stops a share of entries by its width. Rounding per segment can
// exceed count, hence the spare room: Standard with count 10 has six segments of 1.5, each rounded
// to 2, so 12 of the 22 entries are filled. On false, gradientLast is left as it was.
bool buildColorGradient(ColorTableState& state, const ColorTable& table, qint32 count)
{
    const double first = table.low();
    const double last = table.high();
    state.gradient.assign(size_t(nearest(1.1 * count + 10)) + 1, 0);
    const qsizetype size = qsizetype(state.gradient.size());

    // Stop 0 is always opaque.
    double prevValue = table.stops.front().value;
    Rgb prev = split(table.stops.front().color);
    int prevAlpha = 255;
    qsizetype pos = 0;
    for (size_t j = 1; j < table.stops.size(); ++j) {
        const ColorStop& stop = table.stops[j];
        const Rgb c = split(stop.color);
        const int alpha = alphaOf(stop.transparency);
        double segment = nearest((stop.value - prevValue) * (count - 1) / (last - first));
        if (!std::isfinite(segment)) // a width beyond the number range
            segment = nearest((valueFraction(stop.value, first, last) -
                               valueFraction(prevValue, first, last)) *
                              (count - 1));
        // Tested before the cast, since a double outside the int range must not be converted.
        if (!std::isfinite(segment) || segment > double(size))
            return false;
        const int m = int(segment);
        if (m > 0) {
            if (pos + m > size)
                return false;
            const float dR = float(c.r - prev.r) / float(m), dG = float(c.g - prev.g) / float(m),
                        dB = float(c.b - prev.b) / float(m), dA = float(alpha - prevAlpha) / float(m);
            // Starts on the left stop's colour and ends one step short of the right one, with
            // which the next segment begins.
            for (int i = 0; i < m; ++i) {
                const auto channel = [i](int from, float d) {
                    return quint32(std::clamp(nearest(from + double(d) * i), 0.0, 255.0));
                };
                // Packed as 0xAARRGGBB, so red and blue trade places compared with the stop
                // colours.
                state.gradient[size_t(pos + i)] =
                    channel(prevAlpha, dA) << 24 | channel(prev.r, dR) << 16 |
                    channel(prev.g, dG) << 8 | channel(prev.b, dB);
            }
            pos += m;
        }
        // Also done for a segment too narrow for an entry: its colour still starts the next
        // segment.
        prevValue = stop.value;
        prev = c;
        prevAlpha = alpha;
    }
    // Index of the last filled entry; those behind it stay 0.
    state.gradientLast = qint32(std::max<qsizetype>(pos - 1, 0));
    return true;
}

} // namespace modPlot
