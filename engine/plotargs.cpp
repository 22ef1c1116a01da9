/*
 * Turns the typed arguments of a plotting, filling or integration call into the fixed list the
 * call is run with. Each layout function first brings the list to its full length, then fills
 * blanks with defaults. Formulas, variable names and line styles go into the shared text table of
 * the evaluation state, in slots counted back from the index growTable returns. The two curve
 * layouts finish by building a caption from those slots, so it has to come after the moves.
 */
#include "engine/plotargs.h"

#include "engine/enginetext.h"
#include "engine/evalstate.h"
#include "engine/keywordargs.h"
#include "engine/modparser.h"
#include "engine/textargs.h"

#include "platform/core/runtime.h"

#include <cmath>
#include <initializer_list>

using namespace callargs;

namespace {

// The blank arguments from first on get the given values in order.
void fillFrom(QStringList& args, int first, std::initializer_list<const char*> values)
{
    // The list must already reach the last position filled. Typed values keep their place: with
    // first 2 and "0", "0", a typed start of 1 stays and only a blank end becomes 0.
    int i = first;
    for (const char* value : values) {
        if (isBlank(args[i]))
            args[i] = QString::fromUtf8(value);
        ++i;
    }
}

constexpr int kUnknownLineStyle = 3491;

// The line style's dash pattern becomes entry index; the argument its index. A name that is
// not a line style (also one in quotes) is refused with the names there are.
void lineStyleToTable(CallArgs& c, int position, int index)
{
    const QString pattern = c.state.tables.lineStylePattern(c.args[position]);
    // An error that is already pending is kept instead of being replaced by this one.
    if (pattern.isEmpty() && c.state.evalErrorText.isEmpty()) {
        QStringList names;
        for (const auto& [name, dashes] : c.state.tables.lineStyleTable)
            names.append(name);
        const QString shown = shownFormulaText(c.args[position].trimmed());
        c.state.evalErrorText = engineText(kUnknownLineStyle, {shown, names.join(u", ")});
    }
    c.state.textArgs[index] = pattern;
    c.args[position] = QString::number(index);
}

} // namespace

void curvePlotLayout(CallArgs& c)
{
    QStringList& a = c.args;
    resizeTo(a, 9);
    if (isBlank(a[1]))
        a[1] = QStringLiteral("x");
    typedArgs(a, {1});
    // Four slots: n - 3 line style, n - 2 term, n - 1 variable, n the y range.
    const int n = growTable(c.state, 4);
    moveToTable(c.state, a, 0, n - 2);
    moveToTable(c.state, a, 1, n - 1);
    // Must run before fillFrom, which puts 255 here and would hide that no colour was typed. The
    // line style slot n - 3 serves as the curve's key.
    if (isBlank(a[6]))
        c.state.defaultColourStyles.insert(n - 3);
    fillFrom(a, 2, {"0", "0", "m~", "100", "255", "1"});
    lineStyleToTable(c, 8, n - 3);
    moveToTable(c.state, a, 4, n);
    const QStringList& t = c.state.textArgs;
    c.state.plotFormulaText = c.name + QStringLiteral(": f(") + t[n - 1] + QStringLiteral(") = ") +
                              modParser::typedTerm(t[n - 2]);
}

void parametricPlotLayout(CallArgs& c)
{
    QStringList& a = c.args;
    lengthenTo(a, 9);
    typedArgs(a, {2});
    // Here the slots are n - 3 line style, n - 2 and n - 1 the two terms, n their common variable.
    const int n = growTable(c.state, 4);
    moveToTable(c.state, a, 0, n - 2);
    moveToTable(c.state, a, 1, n - 1);
    moveToTable(c.state, a, 2, n);
    if (isBlank(a[6]))
        c.state.defaultColourStyles.insert(n - 3);
    fillFrom(a, 3, {"0", "0", "100", "255", "1"});
    lineStyleToTable(c, 8, n - 3);
    const QStringList& t = c.state.textArgs;
    // Any name other than plotxy gets the polar labels R and PHI.
    const bool xy = c.name.compare(QLatin1String("plotxy"), Qt::CaseInsensitive) == 0;
    const QString var = QLatin1Char('(') + t[n] + QStringLiteral(") = ");
    c.state.plotFormulaText = c.name + (xy ? QStringLiteral(": X") : QStringLiteral(": R")) + var +
                              modParser::typedTerm(t[n - 2]) +
                              (xy ? QStringLiteral(", Y") : QStringLiteral(", PHI")) + var +
                              modParser::typedTerm(t[n - 1]);
}

void integrationLayout(CallArgs& c)
{
    QStringList& a = c.args;
    lengthenTo(a, 9);
    fillFrom(a, 2, {"0", "1"}); // a blank variable stays: int(M; ; 0) is the matrix form
    clampDigits(a[4], QStringLiteral("8"));
    fillFrom(a, 5, {"0"});
    // Drawn once and before the fill colour is looked at, so that a blank fill gets the same
    // random colour.
    if (isBlank(a[6]))
        a[6] = QString::number(randomColor(250));
    if (isBlank(a[7]))
        a[7] = a[6]; // the fill takes the line colour
    fillFrom(a, 8, {"0.5"});
    typedArgs(a, {1});
    const int n = growTable(c.state, 2);
    moveToTable(c.state, a, 0, n - 1);
    moveToTable(c.state, a, 1, n);
}

void colorMapLayout(CallArgs& c)
{
    QStringList& a = c.args;
    modParser::padArgsDefaults(a, 5,
                               {QString(), QStringLiteral("x"), QStringLiteral("y"),
                                QStringLiteral("#0:0.1:10"), QStringLiteral("#0:0.1:10"),
                                QStringLiteral("0")});
    if (a[5].trimmed().compare(QLatin1String("current"), Qt::CaseInsensitive) == 0)
        a[5] = QStringLiteral("0");
    typedArgs(a, {1, 2});
    modParser::storeTextArgs(c.state.textArgCount, c.state.textArgs, a, {0, 1, 2, 3, 4});
}

void fillCurveLayout(CallArgs& c)
{
    QStringList& a = c.args;
    resizeTo(a, 4);
    if (isBlank(a[0])) {
        a[0] = QStringLiteral("-1");
    } else {
        // The words are replaced inside the text, so a calculation around them survives: with 3 as
        // the last curve, "last-1" becomes "3-1".
        a[0].replace(QLatin1String("all"), QLatin1String("-2"), Qt::CaseInsensitive);
        a[0].replace(QLatin1String("last"), QString::number(c.state.lastPlotCurve),
                     Qt::CaseInsensitive);
    }
    if (isBlank(a[2]))
        a[2] = QStringLiteral("-1");
    else
        a[2].replace(QLatin1String("curveColor"), QLatin1String("-1"), Qt::CaseInsensitive);
    fillFrom(a, 1, {"1"});
    fillFrom(a, 3, {"1"});
}

qint32 randomColor(float limit)
{
    // With limit 250 a part lies between 0 and 250. A part above 255 would spill into the next
    // colour.
    auto part = [limit] { return qint32(std::nearbyint(rt::rnd() * limit)); };
    const qint32 red = part();
    const qint32 green = part();
    const qint32 blue = part();
    // Parts 10, 20 and 30 give 10 + 5120 + 1966080 = 1971210.
    return red + 256 * green + 65536 * blue;
}
