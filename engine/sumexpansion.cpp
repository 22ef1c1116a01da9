#include "engine/sumexpansion.h"

#include "engine/compiler.h"
#include "engine/enginetext.h"
#include "engine/evalstate.h"
#include "engine/textargs.h"
#include "engine/variables.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

namespace {

constexpr qint64 kMaxSteps = 12000;

struct Kind {
    const char* keyword;
    QChar op;
    int description; // "der Summe", "dem Produkt"
};

constexpr int kTooFewParts = 3938;
constexpr int kTooLong = 3941;

// A bound as a whole 32-bit number (halves to even): a number, or else the value of a variable
// of the parser (a missing one sets text 3943 and counts as 0). Nothing beyond 32 bits.
std::optional<qint32> boundOf(EvalState& state, const CVariables& vars, const QString& text)
{
    const std::optional<double> number = callargs::numberOf(text);
    const double value = number ? *number : vars.Value(text, state.evalErrorText);
    const double whole = std::nearbyint(value);
    using Limits = std::numeric_limits<qint32>;
    if (!(whole >= Limits::min() && whole <= Limits::max()))
        return std::nullopt;
    return qint32(whole);
}

// The term with the first character of every free occurrence of the variable replaced by value.
// An occurrence is free when no name character stands before it or right after its first
// character, so in practice the variable is one character long.
QString copyWith(const QString& term, const QString& variable, const QString& value)
{
    QString copy = term;
    if (variable.isEmpty())
        return copy;
    qsizetype from = 0;
    qsizetype at;
    while ((at = copy.indexOf(variable, from, Qt::CaseInsensitive)) >= 0) {
        const bool freeBefore = at == 0 || !isIdentifierChar(copy[at - 1]);
        const bool freeAfter = at + 1 >= copy.size() || !isIdentifierChar(copy[at + 1]);
        if (freeBefore && freeAfter) {
            copy.replace(at, 1, value);
            from = at + value.size(); // never inside the value just written
        } else {
            from = at + 1;
        }
    }
    return copy;
}

// Expands the form whose keyword starts at `at`; returns 0 or the number of the error text.
int expandForm(EvalState& state, const CVariables& vars, QString& text, qsizetype at,
               qsizetype keywordLength, const Kind& kind)
{
    const qsizetype rest = at + keywordLength + 1;
    const qsizetype p1 = text.indexOf(QLatin1Char(';'), rest);
    if (p1 < 0 || p1 == rest)
        return kTooFewParts;
    const qsizetype p2 = text.indexOf(QLatin1Char(';'), p1 + 1);
    const qsizetype p3 = p2 < 0 ? -1 : text.indexOf(QLatin1Char(';'), p2 + 1);
    const qsizetype p4 = p3 < 0 ? -1 : text.indexOf(QLatin1Char(')'), p3 + 1);
    if (p4 < 0)
        return kTooFewParts;

    const QString term = text.mid(rest, p1 - rest);
    const QString variable = text.mid(p1 + 1, p2 - p1 - 1);
    const std::optional<qint32> first = boundOf(state, vars, text.mid(p2 + 1, p3 - p2 - 1));
    const std::optional<qint32> last = boundOf(state, vars, text.mid(p3 + 1, p4 - p3 - 1));
    if (!first || !last || std::llabs(qint64(*last) - qint64(*first)) >= kMaxSteps)
        return kTooLong;

    // Stop as soon as the text would pass the length limit.
    const qsizetype kept = at + (text.size() - p4 - 1) + 2;
    const qint64 step = *last >= *first ? 1 : -1;
    QString expansion;
    for (qint64 v = *first;; v += step) {
        // Each value stands in brackets: "-k^2" is -(2)^2 and "2 k" the product 2 (1).
        const QString value = QLatin1Char('(') + QString::number(v) + QLatin1Char(')');
        expansion += kind.op + (QLatin1Char('(') + copyWith(term, variable, value) +
                                QLatin1Char(')'));
        if (kept + expansion.size() - 1 > maxFormulaLength)
            return kTooLong;
        if (v == *last)
            break;
    }
    text = text.left(at) + QLatin1Char('(') + expansion.mid(1) + QLatin1Char(')') +
           text.mid(p4 + 1);
    return 0;
}

} // namespace

SumExpansion expandSumForms(EvalState& state, const CVariables& vars, QString& text)
{
    static const Kind kinds[] = {{"SUM1", QLatin1Char('+'), 3939},
                                 {"PROD1", QLatin1Char('*'), 3940}};
    SumExpansion result;
    for (const Kind& kind : kinds) {
        const QString keyword = QLatin1String(kind.keyword);
        const QString opening = keyword + QLatin1Char('(');
        qsizetype at;
        while ((at = text.indexOf(opening, 0, Qt::CaseInsensitive)) >= 0) {
            result.found = true;
            const int error = expandForm(state, vars, text, at, keyword.size(), kind);
            if (error == 0)
                continue;
            state.evalErrorText = error == kTooFewParts
                                      ? engineText(kTooFewParts, {engineText(kind.description)})
                                      : engineText(kTooLong);
            result.ok = false;
            return result;
        }
    }
    return result;
}
