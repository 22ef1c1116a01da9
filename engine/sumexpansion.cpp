#include "engine/sumexpansion.h"

#include "engine/compiler.h"
#include "engine/enginetext.h"
#include "engine/evalstate.h"
#include "engine/textargs.h"
#include "engine/variables.h"

#include "services/names.h"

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
constexpr int kNoName = 3541; // the variable is no name; argument 2 names it

// A bound as a whole 32-bit number (halves to even): a number, or else the value of a variable
// of the parser (a missing one sets text 3943 and counts as 0). Nothing beyond 32 bits.
std::optional<qint32> boundOf(EvalState& state, const CVariables& vars, const QString& text)
{
    const std::optional<double> number = callargs::numberOf(text);
    const double value = number ? *number : vars.Value(text.trimmed(), state.evalErrorText);
    const double whole = std::nearbyint(value);
    using Limits = std::numeric_limits<qint32>;
    if (!(whole >= Limits::min() && whole <= Limits::max()))
        return std::nullopt;
    return qint32(whole);
}

// The term with every occurrence of the variable as a whole name replaced by value: no name
// character stands right before or right after it.
QString copyWith(const QString& term, const QString& variable, const QString& value)
{
    QString copy = term;
    qsizetype from = 0;
    qsizetype at;
    while ((at = copy.indexOf(variable, from, Qt::CaseInsensitive)) >= 0) {
        const qsizetype end = at + variable.size();
        const bool freeBefore = at == 0 || !isIdentifierChar(copy[at - 1]);
        const bool freeAfter = end >= copy.size() || !isIdentifierChar(copy[end]);
        if (freeBefore && freeAfter) {
            copy.replace(at, variable.size(), value);
            from = at + value.size(); // never inside the value just written
        } else {
            from = at + 1;
        }
    }
    return copy;
}

// Expands the form whose keyword starts at `at`; returns 0 or the number of the error text.
// The variable is the name typed, without the blanks around it.
int expandForm(EvalState& state, const CVariables& vars, QString& text, qsizetype at,
               qsizetype keywordLength, const Kind& kind, QString& variable)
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
    variable = text.mid(p1 + 1, p2 - p1 - 1).trimmed();
    if (variable.isEmpty())
        return kTooFewParts;
    if (!ComBas::nameFormError(variable, variable).isEmpty())
        return kNoName;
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
            QString variable;
            const int error = expandForm(state, vars, text, at, keyword.size(), kind, variable);
            if (error == 0)
                continue;
            if (error == kTooFewParts)
                state.evalErrorText = engineText(kTooFewParts, {engineText(kind.description)});
            else if (error == kNoName)
                state.evalErrorText = engineText(
                    kNoName, {shownFormulaText(variable), QStringLiteral("2"), keyword});
            else
                state.evalErrorText = engineText(kTooLong);
            result.ok = false;
            return result;
        }
    }
    return result;
}
