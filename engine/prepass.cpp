#include "engine/prepass.h"

#include "engine/compiler.h"
#include "engine/enginetext.h"
#include "engine/evalstate.h"
#include "engine/keywordargs.h"
#include "engine/literalargs.h"
#include "engine/modparser.h"
#include "engine/optionwords.h"
#include "engine/textargs.h"

#include "services/settings.h"

#include <optional>

namespace {

constexpr int kTooManyArgumentsText = 3384;
constexpr int kMenuOnlyNameText = 3640; // a menu name this version does not compute

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool sameName(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// The arguments of an empty call that has defaults for all of them.
std::optional<QStringList> emptyCallArgs(const QString& name)
{
    if (sameName(name, "xlimit") || sameName(name, "ylimit"))
        return QStringList{QStringLiteral("0"), QStringLiteral("0")};
    if (sameName(name, "fillCurve"))
        return QStringList{QStringLiteral("-1"), QStringLiteral("1"), QStringLiteral("-1"),
                           QStringLiteral("1")};
    return std::nullopt;
}

// The arguments between the brackets of a literal call: pieces split at the field separator,
// or, in a text held as typed, at the semicolons outside inner brackets.
int literalArgumentCount(const QString& pieces)
{
    if (callargs::isBlank(pieces))
        return 0;
    int count = 1 + int(pieces.count(ComBas::fieldSep));
    int depth = 0;
    for (const QChar c : pieces) {
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        else if (c == QLatin1Char(';') && depth == 0)
            ++count;
    }
    return count;
}

// Each argument in its own brackets, separated by "¬".
QString bracketed(const QStringList& args)
{
    static const QString joint = QLatin1Char(')') + OperatorText::argSeparator + QLatin1Char('(');
    return QLatin1Char('(') + args.join(joint) + QLatin1Char(')');
}

class CallRewriter {
public:
    CallRewriter(EvalState& s, QString& t) : state(s), text(t), tables(s.tables) {}

    bool run();
    bool countRefused() const { return countFailed; }

private:
    bool isCallName(const QString& name) const;
    bool handleCall(const QString& name, qsizetype open);
    bool isEmptyArgName(const QString& name) const;
    QString listedName(int group, int position, const QString& name) const;
    bool tooFewArguments(const QString& shownName);
    int argumentLimit(int group, const QString& name) const;
    bool tooManyArguments(const QString& shownName, int limit, int count);
    void restoreSeparators();

    EvalState& state;
    QString& text;
    const EngineTables& tables;
    const int firstNewEntry = state.textArgCount + 1;
    bool handledAny = false;
    bool countFailed = false;
};

// The scan: an identifier starts at a name character that is no digit; when it ends directly
// at "(" and names a built-in function or a named matrix, the call is handled and the scan
// goes on after its "(" in the rewritten text.
bool CallRewriter::run()
{
    qsizetype start = -1;
    for (qsizetype k = 0; k < text.size(); ++k) {
        bool ended = k == text.size() - 1 && start >= 0;
        const QChar c = text[k];
        if (isIdentifierChar(c)) {
            if (start < 0 && !isDigit(c))
                start = k;
        } else if (start >= 0) {
            ended = true;
        }
        if (!ended)
            continue;
        const QString name = text.mid(start, k - start);
        start = -1;
        if (c != QLatin1Char('(') || !isCallName(name))
            continue;
        handledAny = true;
        if (!handleCall(name, k))
            return false;
    }
    if (handledAny)
        restoreSeparators();
    return true;
}

bool CallRewriter::isCallName(const QString& name) const
{
    return tables.isBuiltinName(name) ||
           (!state.isScopedName(name) && state.matrices.dataNameList().contains(QLatin1Char('|') + name + QLatin1Char('|'),
                                                  Qt::CaseInsensitive));
}

bool CallRewriter::isEmptyArgName(const QString& name) const
{
    return tables.emptyArgFunctionList.contains(QLatin1Char('|') + name + QLatin1Char('|'),
                                                Qt::CaseInsensitive);
}

bool CallRewriter::handleCall(const QString& name, qsizetype open)
{
    int group = 7, position = -1;
    if (!tables.findFunction(name, group, position))
        group = 7; // a named matrix
    if (group == 7 && EngineTables::isAbsentFunction(name)) {
        countFailed = true;
        state.evalErrorText = engineText(kMenuOnlyNameText, {shownFormulaText(name)});
        state.noteFault(EvalFault::Kind::Function, name);
        return false;
    }
    const qsizetype argStart = open + 1;
    QString joined; // the arguments at bracket depth 0, joined by the field separator
    modParser::getBracketArgs(text, int(argStart), QLatin1Char('('), QLatin1Char(')'), joined, 1);
    const TypedPositions typed = typedPositions(name);
    if (group == 0) {
        // One literal argument: a surplus one is refused, a missing one where a number is meant.
        const int count = literalArgumentCount(typed.whole ? modParser::releaseTextArguments(joined)
                                                           : joined);
        if (const int limit = argumentLimit(group, name); limit >= 0 && count > limit)
            return tooManyArguments(name, limit, count);
        if (count == 0 && needsLiteralArgument(name))
            return tooFewArguments(listedName(group, position, name));
        if (refuseIgnoredArgument(state, name, modParser::releaseTextArguments(joined)))
            return false;
        if (typed.whole) {
            // The held characters keep their places: the text is released where it stands.
            joined = modParser::releaseTextArguments(joined);
            text.replace(argStart, joined.size(), joined);
        }
        convertLiteralArgument(state, text, name, argStart, joined);
        // An argument that is no literal (day(t+1)) stays a formula, tidied as one.
        if (typed.whole && state.evalErrorText.isEmpty() && !callargs::isBlank(joined) &&
            QStringView(text).mid(argStart, joined.size()) == joined)
            text.replace(argStart, joined.size(), modParser::normalizeFormula(joined, true));
        return true;
    }

    QStringList pieces = joined.split(ComBas::fieldSep);
    const qsizetype argLength = joined.size() - (pieces.size() - 1) * (ComBas::fieldSep.size() - 1);
    for (qsizetype k = 0; k < pieces.size(); ++k)
        if (typed.holds(k))
            pieces[k] = modParser::releaseTextArguments(pieces[k]);
    const int typedCount = callargs::isBlank(joined) ? 0 : int(pieces.size());
    if (const int limit = argumentLimit(group, name); limit >= 0 && typedCount > limit)
        return tooManyArguments(name, limit, typedCount);
    QStringList args;
    bool withLayout = true;
    if (pieces.size() == 1 && callargs::isBlank(pieces[0]) && !isEmptyArgName(name)) {
        if (sameName(name, "ChooseColorTable")) {
            args = QStringList{QString()}; // every argument has its default
        } else {
            const std::optional<QStringList> defaults = emptyCallArgs(name);
            if (!defaults)
                return tooFewArguments(listedName(group, position, name));
            args = *defaults;
            withLayout = false;
        }
    } else if (!joined.isEmpty()) {
        args = pieces;
        // A single argument holding the separators of a call written before stays as it is.
        const QString& only = args[0];
        if (args.size() == 1 && (only.contains(OperatorText::argSeparator) ||
                                 only.contains(OperatorText::argMark)))
            return true;
    }

    const int maxArgIndex = tables.functionGroups[size_t(group)].maxArgIndex;
    if (withLayout && refuseUnknownValue(state, name, args))
        return false;
    if (withLayout) {
        CallArgs call{state, name, args, maxArgIndex + 1};
        if (group == 7)
            namedMatrixLayout(call);
        else if (const ArgLayout layout = argLayoutFor(name))
            layout(call);
    }
    if (withLayout && refuseEmptyArgument(state, name, args))
        return false;
    if (args.isEmpty() && isEmptyArgName(name))
        return true; // now(): a call without a value, as written
    if (args.size() - 1 < maxArgIndex)
        return tooFewArguments(name);
    text.replace(argStart, argLength, bracketed(args));
    return true;
}

// The spelling of the name in its group's list (a named matrix: as the store keeps it).
QString CallRewriter::listedName(int group, int position, const QString& name) const
{
    if (group < 7)
        return tables.functionGroups[size_t(group)].names[position];
    for (const QString& matrixName : state.matrices.dataNames())
        if (matrixName.compare(name, Qt::CaseInsensitive) == 0)
            return matrixName;
    return name;
}

// The most arguments a call may have: a named matrix takes two indices; -1 for any number.
int CallRewriter::argumentLimit(int group, const QString& name) const
{
    if (group == 7)
        return 2;
    FunctionDispatcher& functions = state.functions();
    return functions.argumentLimit(functions.functionId(name.toUpper()));
}

// A surplus argument is never dropped: a user who typed it meant something.
bool CallRewriter::tooManyArguments(const QString& shownName, int limit, int count)
{
    countFailed = true;
    state.evalErrorText = engineText(kTooManyArgumentsText,
                                     {shownFormulaText(shownName), QString::number(limit),
                                      QString::number(count)});
    state.noteFault(EvalFault::Kind::Function, shownName);
    return false;
}

bool CallRewriter::tooFewArguments(const QString& shownName)
{
    countFailed = true;
    state.evalErrorText = engineText(3952, {shownFormulaText(shownName)});
    state.noteFault(EvalFault::Kind::Function, shownName);
    return false;
}

// A "®" never reaches the tokenizer: in the text and in the entries of this compile it stands
// for the separator "¬".
void CallRewriter::restoreSeparators()
{
    text.replace(OperatorText::argMark, OperatorText::argSeparator);
    for (int i = firstNewEntry; i <= state.textArgCount && i < state.textArgs.size(); ++i)
        state.textArgs[i].replace(OperatorText::argMark, OperatorText::argSeparator);
}

} // namespace

bool rewriteFunctionCalls(EvalState& state, QString& text, bool* countRefused)
{
    if (text.size() > maxFormulaLength) {
        state.evalErrorText = engineText(3941);
        return false;
    }
    CallRewriter rewriter(state, text);
    const bool rewritten = rewriter.run();
    if (countRefused)
        *countRefused = rewriter.countRefused();
    return rewritten;
}
