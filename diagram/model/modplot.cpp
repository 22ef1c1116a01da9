/*
 * Turns range texts into numbers, converts between axis values and surface pixels, and sorts
 * points by x. parseRange cuts the text at its colons and hands each part to rangeValue, which
 * picks a way to evaluate it and decides whether an error text outlives the call. With a scale
 * other than zero, each pixel function has an inverse that needs the same scale, origin and area.
 * Sorting works in place on the caller's two arrays, through copies of the run being merged.
 */
#include "diagram/model/modplot.h"

#include "engine/evalstate.h"
#include "engine/modparser.h"
#include "engine/variables.h"
#include "platform/core/checked.h"
#include "platform/core/runtime.h"
#include "services/texts.h"

#include <QRegularExpression>

#include <cmath>
#include <vector>

namespace modPlot {

namespace {

bool isPlainNumber(const QString& text)
{
    // Blanks around the number must match, since parseRange appends one to the text. "5.", ".5"
    // and "1e3" pass; "2*3" does not and is evaluated as a formula.
    static const QRegularExpression number(
        QStringLiteral(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\s*$)"));
    return number.match(text).hasMatch();
}

// One part of a range text; false when it cannot be evaluated or is not finite.
bool rangeValue(EvalState& state, const QString& part, double& value, RangeErrors errors)
{
    // The formula branch clears evalErrorText to use its emptiness as the sign of success, so the
    // earlier text is kept here. It comes back on success, and on failure only for Silent.
    const QString savedError = state.evalErrorText;
    bool ok = true;
    if (isPlainNumber(part)) {
        value = part.trimmed().toDouble(&ok);
        ok = true; // a number beyond the double range is refused below
    } else if (errors == RangeErrors::ErrorBox) {
        double im = 0.0;
        const QString result =
            modParser::evalWithVars(state, part, QString(), -1, 0, true, -1, im, false);
        ok = !result.isEmpty() && rt::isNumeric(result);
        if (ok)
            value = rt::cdbl(result);
    } else {
        CVariables vars;
        double im = 0.0;
        state.evalErrorText.clear();
        // A part written as typed ("2*1e3") reads as a formula line does.
        const QString formula =
            part.trimmed().isEmpty() ? part : modParser::normalizeFormula(part, true);
        if (!modParser::refuseReservedMark(state, part))
            value = modParser::evalToNumber(state, formula, vars, im);
        ok = state.evalErrorText.isEmpty();
    }
    if (ok && !std::isfinite(value)) {
        ok = false;
        state.evalErrorText = ComBas::resText(
            checked::ArithmeticError(checked::ArithmeticError::Kind::Overflow).textId());
    }
    if (ok)
        state.evalErrorText = savedError;
    else if (errors == RangeErrors::Silent)
        state.evalErrorText = savedError;
    return ok;
}

double axisValue(double v, bool log)
{
    if (!log)
        return v;
    return v > 0 ? std::log10(v) : 0.0;
}

void mergeXY(std::span<double> x, std::span<double> y, int low, int middle, int high,
             std::vector<double>& bx, std::vector<double>& by)
{
    bx.assign(x.begin() + low, x.begin() + high + 1);
    by.assign(y.begin() + low, y.begin() + high + 1);
    // leftEnd and rightEnd index the copies, which start at 0, while k indexes the caller's
    // arrays. With low 4, middle 5 and high 7, the left half is 0..1, the right 2..3, and k starts
    // at 4.
    const int leftEnd = middle - low;
    const int rightEnd = high - low;
    int i = 0, j = leftEnd + 1, k = low;
    while (i <= leftEnd && j <= rightEnd) {
        // On equal x the left entry goes first, which keeps the sort stable; "<" would reverse
        // ties.
        const int from = bx[size_t(i)] <= bx[size_t(j)] ? i++ : j++;
        x[size_t(k)] = bx[size_t(from)];
        y[size_t(k++)] = by[size_t(from)];
    }
    for (; i <= leftEnd; ++i, ++k) {
        x[size_t(k)] = bx[size_t(i)];
        y[size_t(k)] = by[size_t(i)];
    }
    for (; j <= rightEnd; ++j, ++k) {
        x[size_t(k)] = bx[size_t(j)];
        y[size_t(k)] = by[size_t(j)];
    }
}

// Both halves are finished before the merge refills bx and by, so one pair of buffers serves the
// whole recursion.
void sortRun(std::span<double> x, std::span<double> y, int low, int high,
             std::vector<double>& bx, std::vector<double>& by)
{
    if (low >= high)
        return;
    const int middle = low + (high - low) / 2;
    sortRun(x, y, low, middle, bx, by);
    sortRun(x, y, middle + 1, high, bx, by);
    mergeXY(x, y, low, middle, high, bx, by);
}

} // namespace

bool parseRange(EvalState& state, const QString& text, double& from, double& to, double& step,
                RangeErrors errors)
{
    QString t = text;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    t += QLatin1Char(' ');
    const QStringList parts = t.split(QLatin1Char(':'));
    if (parts.size() < 2)
        return false;
    if (!rangeValue(state, parts[0], from, errors) || !rangeValue(state, parts[1], to, errors))
        return false;
    if (parts.size() == 2) {
        step = 1;
        return true;
    }
    // The middle part was read into to and must move before the last part overwrites it:
    // "0:0.5:10" first gives to 0.5, then step 0.5 and to 10.
    step = to;
    return rangeValue(state, parts[2], to, errors);
}

double xToPixel(double x, double pixelsPerUnit, double origin, const PixelRect& area, bool log)
{
    return (axisValue(x, log) - origin) * pixelsPerUnit + area.left;
}

double yToPixel(double y, double pixelsPerUnit, double origin, const PixelRect& area,
                qint32 surfaceHeight, bool log)
{
    // The origin lands on surfaceHeight - area.bottom, and with a positive scale the result grows
    // with y.
    return (axisValue(y, log) - origin) * pixelsPerUnit + surfaceHeight - area.bottom;
}

double pixelToX(double column, double pixelsPerUnit, double origin, const PixelRect& area,
                bool log)
{
    // A zero scale cannot be divided by; the answer is then axis position 0, which is 1 on a
    // logarithmic axis.
    if (pixelsPerUnit == 0)
        return log ? 1.0 : 0.0;
    const double v = (column - area.left) / pixelsPerUnit + origin;
    return log ? std::pow(10.0, v) : v;
}

double pixelToY(double row, double pixelsPerUnit, double origin, const PixelRect& area,
                qint32 surfaceHeight, bool log)
{
    if (pixelsPerUnit == 0)
        return log ? 1.0 : 0.0;
    const double v = (row - surfaceHeight + area.bottom) / pixelsPerUnit + origin;
    return log ? std::pow(10.0, v) : v;
}

void mergeSortXY(std::span<double> x, std::span<double> y, int low, int high)
{
    low = std::max(low, 0);
    // Empty spans give high -1, so sortRun returns at once.
    high = std::min({high, int(x.size()) - 1, int(y.size()) - 1});
    std::vector<double> bx, by;
    sortRun(x, y, low, high, bx, by);
}

} // namespace modPlot
