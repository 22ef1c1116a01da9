#include "engine/sumexpansion.h"

#include "engine/compiler.h"
#include "engine/enginetext.h"
#include "engine/evalstate.h"
#include "engine/modparser.h"
#include "engine/textargs.h"
#include "engine/variables.h"

#include "services/names.h"

#include <QList>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <utility>

namespace {

constexpr qint64 kMaxSteps = 12000;

struct Kind {
    const char* keyword;
    QChar op;
    int description; // "der Summe", "dem Produkt"
};

constexpr int kTooFewParts = 3938;
constexpr int kTooLong = 3941;
constexpr int kNoName = 3541;    // the variable is no name; argument 2 names it
constexpr int kFiveParts = 3835; // a form with a step or more parts: what it takes
constexpr int kNoBound = 3836;   // a bound that gives no real number
constexpr int kWriteOutHint = 3796; // sum and prod take any number of values

const char* const kKeywords[] = {"SUM1", "PROD1"};
// The calls that take a term of their own and bind names in it: the parts from firstTerm on
// are terms, the parts named by variables (-1: none) bind names, with the default a left-out
// one has (empty: none).
struct TermCall {
    const char* name;
    int firstTerm;
    int variables[2];
    const char* defaults[2];
};
const TermCall kTermCalls[] = {
    {"sum", 0, {1, -1}, {"", ""}},       {"prod", 0, {1, -1}, {"", ""}},
    {"int", 0, {1, -1}, {"", ""}},       {"diff", 0, {1, -1}, {"", ""}},
    {"fixP", 0, {1, -1}, {"", ""}},      {"animate", 0, {1, -1}, {"", ""}},
    {"plot", 0, {1, -1}, {"", ""}},      {"hist", 0, {1, -1}, {"", ""}},
    {"plotlogx", 0, {1, -1}, {"", ""}},  {"plotlogy", 0, {1, -1}, {"", ""}},
    {"plotlogxy", 0, {1, -1}, {"", ""}}, {"plotxy", 0, {2, -1}, {"", ""}},
    {"plotpolar", 0, {2, -1}, {"", ""}}, {"plotPC", 0, {1, 2}, {"", ""}},
    {"create", 2, {3, 4}, {"m", "n"}},
};

// The parts of the form whose "(" stands at open, split at the ";" outside brackets up to its
// closing bracket: (start, length) each. Empty when the bracket is not closed.
QList<std::pair<qsizetype, qsizetype>> formParts(const QString& text, qsizetype open)
{
    QList<std::pair<qsizetype, qsizetype>> parts;
    int depth = 0;
    qsizetype partStart = open + 1;
    for (qsizetype p = open + 1; p < text.size(); ++p) {
        const QChar c = text[p];
        if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            if (depth-- == 0) {
                parts.append({partStart, p - partStart});
                return parts;
            }
        } else if (c == QLatin1Char(';') && depth == 0) {
            parts.append({partStart, p - partStart});
            partStart = p + 1;
        }
    }
    return {};
}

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

// The parts of term where variable names the running variable of a SUM1 or PROD1 form inside
// it: the term and the variable of such a form, as (start, end). Its bounds are not among them,
// they are read where the form stands.
QList<std::pair<qsizetype, qsizetype>> shadowedParts(const QString& term, const QString& variable)
{
    QList<std::pair<qsizetype, qsizetype>> shadowed;
    // A call with a term and a name it binds of that name, as typed (before the calls are
    // rewritten): sum(k; k; 1; 3), create(3; 1; m) for m.
    for (const TermCall& call : kTermCalls) {
        const QString opening = QLatin1String(call.name) + QLatin1Char('(');
        for (qsizetype at = 0; (at = term.indexOf(opening, at, Qt::CaseInsensitive)) >= 0;
             at += opening.size()) {
            if (at > 0 && isIdentifierChar(term[at - 1]))
                continue;
            const auto parts = formParts(term, at + opening.size() - 1);
            if (parts.size() <= call.firstTerm)
                continue;
            for (int k = 0; k < 2; ++k) {
                const int part = call.variables[k];
                if (part < 0)
                    continue;
                const QString typed =
                    part < parts.size() ? term.mid(parts[part].first, parts[part].second).trimmed()
                                        : QString();
                const QString name = typed.isEmpty() ? QLatin1String(call.defaults[k]) : typed;
                if (name.compare(variable, Qt::CaseInsensitive) != 0)
                    continue;
                const auto last = parts[std::min<qsizetype>(part, parts.size() - 1)];
                shadowed.append({parts[call.firstTerm].first, last.first + last.second});
                break;
            }
        }
    }
    for (const char* keyword : kKeywords) {
        const QString opening = QLatin1String(keyword) + QLatin1Char('(');
        for (qsizetype at = 0; (at = term.indexOf(opening, at, Qt::CaseInsensitive)) >= 0;
             at += opening.size()) {
            if (at > 0 && isIdentifierChar(term[at - 1]))
                continue;
            const auto parts = formParts(term, at + opening.size() - 1);
            if (parts.size() == 4 &&
                term.mid(parts[1].first, parts[1].second).trimmed().compare(
                    variable, Qt::CaseInsensitive) == 0)
                shadowed.append({parts[0].first, parts[1].first + parts[1].second});
        }
    }
    return shadowed;
}

// The term with every occurrence of the variable as a whole name replaced by value: no name
// character stands right before or right after it. A form inside the term that runs a variable
// of the same name keeps it in its own term, as sum does.
QString copyWith(const QString& term, const QString& variable, const QString& value)
{
    const auto shadowed = shadowedParts(term, variable);
    const auto isShadowed = [&](qsizetype p) {
        return std::any_of(shadowed.begin(), shadowed.end(),
                           [p](const auto& part) { return p >= part.first && p < part.second; });
    };
    QString copy;
    qsizetype from = 0;
    qsizetype at;
    while ((at = term.indexOf(variable, from, Qt::CaseInsensitive)) >= 0) {
        const qsizetype end = at + variable.size();
        const bool freeBefore = at == 0 || !isIdentifierChar(term[at - 1]);
        const bool freeAfter = end >= term.size() || !isIdentifierChar(term[end]);
        if (freeBefore && freeAfter && !isShadowed(at)) {
            copy += QStringView(term).mid(from, at - from);
            copy += value;
            from = end;
        } else {
            copy += QStringView(term).mid(from, at + 1 - from);
            from = at + 1;
        }
    }
    copy += QStringView(term).mid(from);
    return copy;
}

// Expands the form whose keyword starts at `at`; returns 0 or the number of the error text.
// The variable is the name typed, without the blanks around it.
int expandForm(EvalState& state, const CVariables& vars, QString& text, qsizetype at,
               qsizetype keywordLength, const Kind& kind, QString& variable)
{
    const qsizetype rest = at + keywordLength + 1;
    // The term ends at its first ";" outside brackets: a form nested in it keeps its own.
    qsizetype p1 = -1;
    for (qsizetype p = rest, depth = 0; p < text.size() && p1 < 0; ++p) {
        if (text[p] == QLatin1Char('('))
            ++depth;
        else if (text[p] == QLatin1Char(')'))
            --depth;
        else if (text[p] == QLatin1Char(';') && depth <= 0)
            p1 = p;
    }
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

// Whether the text at `at` stands inside a call that keeps a term of its own to evaluate (the
// loops, the integral, the plots, create): a form there belongs to that term's compile, where
// its bounds may name the call's running variable.
bool insideTermCall(const QString& text, qsizetype at)
{
    static const QStringList termCalls = {
        QStringLiteral("sum"),      QStringLiteral("prod"),      QStringLiteral("animate"),
        QStringLiteral("diff"),     QStringLiteral("fixp"),      QStringLiteral("int"),
        QStringLiteral("plot"),     QStringLiteral("hist"),      QStringLiteral("plotlogy"),
        QStringLiteral("plotlogx"), QStringLiteral("plotlogxy"), QStringLiteral("plotpolar"),
        QStringLiteral("plotxy"),   QStringLiteral("plotpc"),    QStringLiteral("create")};
    QStringList open; // the name before each open bracket
    for (qsizetype p = 0; p < at; ++p) {
        if (text[p] == QLatin1Char('(')) {
            qsizetype start = p;
            while (start > 0 && isIdentifierChar(text[start - 1]))
                --start;
            open.append(text.mid(start, p - start).toLower());
        } else if (text[p] == QLatin1Char(')') && !open.isEmpty()) {
            open.removeLast();
        }
    }
    return std::any_of(open.begin(), open.end(),
                       [](const QString& name) { return termCalls.contains(name); });
}

namespace {

// Whether the text at `at` stands in the term of a SUM1 or PROD1 form: its bounds may name the
// running variable of that form, whose copies write the values there.
bool insideSumTerm(const QString& text, qsizetype at)
{
    struct Open {
        bool sumForm;
        bool inTerm;
    };
    QList<Open> open;
    for (qsizetype p = 0; p < at; ++p) {
        if (text[p] == QLatin1Char('(')) {
            qsizetype start = p;
            while (start > 0 && isIdentifierChar(text[start - 1]))
                --start;
            const QString name = text.mid(start, p - start);
            const bool sumForm = name.compare(QLatin1String("SUM1"), Qt::CaseInsensitive) == 0 ||
                                 name.compare(QLatin1String("PROD1"), Qt::CaseInsensitive) == 0;
            open.append({sumForm, true});
        } else if (text[p] == QLatin1Char(')') && !open.isEmpty()) {
            open.removeLast();
        } else if (text[p] == QLatin1Char(';') && !open.isEmpty()) {
            open.last().inTerm = false;
        }
    }
    return std::any_of(open.begin(), open.end(),
                       [](const Open& o) { return o.sumForm && o.inTerm; });
}

} // namespace

bool readSumBounds(EvalState& state, CVariables& vars, QString& text)
{
    for (const char* name : kKeywords) {
        const QString keyword = QLatin1String(name);
        const QString opening = keyword + QLatin1Char('(');
        qsizetype at = 0;
        while ((at = text.indexOf(opening, at, Qt::CaseInsensitive)) >= 0) {
            const qsizetype open = at + keyword.size();
            const bool inTerm = insideTermCall(text, at) || insideSumTerm(text, at);
            at = open;
            if (inTerm)
                continue;
            const auto parts = formParts(text, open);
            if (parts.size() < 4)
                continue; // the expansion says what is missing
            if (parts.size() > 4) {
                const QString loop = keyword.left(keyword.size() - 1);
                state.evalErrorText = engineText(kFiveParts, {keyword, loop});
                return false;
            }
            for (int k : {3, 2}) { // the end first: the start's place stays
                const QString bound = text.mid(parts[k].first, parts[k].second);
                if (bound.trimmed().isEmpty() || callargs::numberOf(bound))
                    continue;
                double im = 0.0;
                const double value = modParser::evalToNumber(state, bound, vars, im);
                if (!state.evalErrorText.isEmpty())
                    return false;
                if (im != 0.0) {
                    state.evalErrorText = engineText(
                        kNoBound, {shownFormulaText(modParser::typedText(bound).trimmed()),
                                   keyword});
                    return false;
                }
                text.replace(parts[k].first, parts[k].second, QString::number(value, 'g', 17));
            }
        }
    }
    return true;
}

// Whether the form whose "(" stands at open holds another SUM1 or PROD1 form.
static bool hasNestedForm(const QString& text, qsizetype open)
{
    const auto parts = formParts(text, open);
    const qsizetype end = parts.isEmpty() ? text.size() : parts.last().first + parts.last().second;
    const QStringView inside = QStringView(text).mid(open, end - open);
    return inside.contains(QLatin1String("SUM1("), Qt::CaseInsensitive) ||
           inside.contains(QLatin1String("PROD1("), Qt::CaseInsensitive);
}

QString loopExample(const QString& name)
{
    static const std::pair<const char*, const char*> examples[] = {
        {"SUM", "(k^2; k; 1; 10)"},
        {"PROD", "(k; k; 1; 5)"},
        {"SUM1", "(k^2; k; 1; 10)"},
        {"PROD1", "(k; k; 1; 5)"},
        {"INT", "(x^2; x; 0; 1)"},
        {"DIFF", "(x^3; x; 2; 1)"},
        {"FIXP", "(cos(x); x; 1)"},
        {"ANIMATE", "(plot(sin(x + t); x; 0; 6); t; 0; 6; 1)"},
    };
    for (const auto& [loop, arguments] : examples)
        if (name.compare(QLatin1String(loop), Qt::CaseInsensitive) == 0)
            return name.toUpper() + QLatin1String(arguments);
    return QString();
}

SumExpansion expandSumForms(EvalState& state, CVariables& vars, QString& text)
{
    static const Kind kinds[] = {{"SUM1", QLatin1Char('+'), 3939},
                                 {"PROD1", QLatin1Char('*'), 3940}};
    SumExpansion result;
    // The first form in the text, of either kind, is the outermost: the forms in its term are
    // expanded in each copy, with the bounds its variable gives them.
    const auto firstForm = [&](const Kind*& kind) {
        qsizetype first = -1;
        for (const Kind& k : kinds) {
            const qsizetype at = text.indexOf(QLatin1String(k.keyword) + QLatin1Char('('), 0,
                                              Qt::CaseInsensitive);
            if (at >= 0 && (first < 0 || at < first)) {
                first = at;
                kind = &k;
            }
        }
        return first;
    };
    const Kind* found = nullptr;
    for (qsizetype at; (at = firstForm(found)) >= 0;) {
        {
            const Kind& kind = *found;
            const QString keyword = QLatin1String(kind.keyword);
            result.found = true;
            QString variable;
            const bool nested = hasNestedForm(text, at + keyword.size());
            int error = expandForm(state, vars, text, at, keyword.size(), kind, variable);
            if (error == 0 && nested && !readSumBounds(state, vars, text)) {
                result.ok = false;
                return result;
            }
            if (error == 0)
                continue;
            if (error == kTooFewParts)
                state.evalErrorText = engineText(kTooFewParts, {engineText(kind.description)});
            else if (error == kNoName)
                state.evalErrorText = engineText(
                    kNoName, {shownFormulaText(variable), QStringLiteral("2"), keyword,
                              loopExample(keyword)});
            else
                state.evalErrorText = writtenOutTooLongText();
            result.ok = false;
            return result;
        }
    }
    return result;
}

bool expandFormsAroundTermCalls(EvalState& state, CVariables& vars, QString& text, bool& found)
{
    static const Kind kinds[] = {{"SUM1", QLatin1Char('+'), 3939},
                                 {"PROD1", QLatin1Char('*'), 3940}};
    // Whether the term holds a call that keeps a term of its own.
    const auto holdsTermCall = [](QStringView term) {
        for (qsizetype p = 0; p < term.size(); ++p) {
            if (term[p] != QLatin1Char('('))
                continue;
            qsizetype start = p;
            while (start > 0 && isIdentifierChar(term[start - 1]))
                --start;
            const QString name = term.mid(start, p - start).toString();
            if (std::any_of(std::begin(kTermCalls), std::end(kTermCalls),
                            [&](const TermCall& call) {
                                return name.compare(QLatin1String(call.name),
                                                    Qt::CaseInsensitive) == 0;
                            }))
                return true;
        }
        return false;
    };
    for (qsizetype from = 0;;) {
        qsizetype at = -1;
        const Kind* kind = nullptr;
        for (const Kind& k : kinds) {
            qsizetype p = from;
            while ((p = text.indexOf(QLatin1String(k.keyword) + QLatin1Char('('), p,
                                     Qt::CaseInsensitive)) >= 0 &&
                   p > 0 && isIdentifierChar(text[p - 1]))
                ++p;
            if (p >= 0 && (at < 0 || p < at)) {
                at = p;
                kind = &k;
            }
        }
        if (at < 0)
            return true;
        const qsizetype keywordLength = qsizetype(qstrlen(kind->keyword));
        const auto parts = formParts(text, at + keywordLength);
        if (insideTermCall(text, at) || parts.size() != 4 ||
            !holdsTermCall(QStringView(text).mid(parts[0].first, parts[0].second))) {
            from = at + 1;
            continue;
        }
        found = true;
        QString variable;
        const int error = expandForm(state, vars, text, at, keywordLength, *kind, variable);
        if (error == kTooFewParts)
            state.evalErrorText = engineText(kTooFewParts, {engineText(kind->description)});
        else if (error == kNoName)
            state.evalErrorText =
                engineText(kNoName, {shownFormulaText(variable), QStringLiteral("2"),
                                     QLatin1String(kind->keyword),
                                     loopExample(QLatin1String(kind->keyword))});
        else if (error != 0)
            state.evalErrorText = writtenOutTooLongText();
        if (error != 0 || !readSumBounds(state, vars, text))
            return false;
        from = at; // the copies may hold forms of their own
    }
}

QString writtenOutTooLongText()
{
    return engineText(kTooLong) + QStringLiteral(" \\par\\par ") + engineText(kWriteOutHint);
}
