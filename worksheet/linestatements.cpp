#include "worksheet/linestatements.h"

#include "engine/compiler.h"
#include "engine/evalstate.h"
#include "engine/modparser.h"
#include "engine/reservednames.h"
#include "services/blanks.h"
#include "services/names.h"
#include "engine/enginetext.h"
#include "services/settings.h"
#include "services/texts.h"

#include <algorithm>

namespace lineStatements {
namespace {

constexpr int kReservedName = 2763;

const QString kLocalsMark = QStringLiteral("_$");
const QString kAssign = QStringLiteral(":=");

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Whether the separator at p of a formula part is the decimal mark of a number: digits and
// this one separator around it, no letter in front.
bool isDecimalMark(const QString& formula, qsizetype p)
{
    qsizetype first = p, last = p;
    while (first > 0 && isDigit(formula[first - 1]))
        --first;
    while (last + 1 < formula.size() && isDigit(formula[last + 1]))
        ++last;
    if (first == p && last == p)
        return false;
    const QChar mark = formula[p];
    const bool another = (first > 0 && formula[first - 1] == mark) ||
                         (last + 1 < formula.size() && formula[last + 1] == mark);
    return !another && (first == 0 || !ComBas::nameChars.contains(formula[first - 1].toLower()));
}

QString lineWithSeparator(QString line, QChar from, QChar to)
{
    const qsizetype formulaEnd = formulaPart(line).size();
    const QString held = modParser::holdTextArguments(line.left(formulaEnd));
    const QString typed = line.left(formulaEnd);
    for (qsizetype p = 0; p < formulaEnd; ++p)
        if (typed[p] == from && held[p] == from && isDecimalMark(typed, p))
            line[p] = to;
    return line;
}

// Whether the text from "from" on begins with one more local of a "_$" list: a name, blanks
// and "=" (not "==", not the ":=" of an assignment).
bool startsLocal(const QString& text, qsizetype from)
{
    qsizetype p = from;
    while (p < text.size() && text[p].isSpace())
        ++p;
    const qsizetype nameStart = p;
    if (p >= text.size() || isDigit(text[p]))
        return false;
    while (p < text.size() && ComBas::nameChars.contains(text[p].toLower()))
        ++p;
    if (p == nameStart)
        return false;
    while (p < text.size() && text[p].isSpace())
        ++p;
    return p < text.size() && text[p] == QLatin1Char('=') &&
           (p + 1 >= text.size() || text[p + 1] != QLatin1Char('='));
}

} // namespace

QString formulaPart(const QString& line)
{
    const qsizetype mark = line.indexOf(QLatin1Char('\''));
    return mark < 0 ? line : line.left(mark);
}

QStringList split(const QString& formulaPart, QList<qsizetype>* ends)
{
    if (ends)
        ends->clear();
    if (formulaPart.isEmpty())
        return {};
    // A ")" without its "(" stays in its statement, where the bracket check names it: a line
    // of closing brackets only too.
    const auto piece = [&](qsizetype from, qsizetype to) { return formulaPart.mid(from, to - from); };
    QStringList statements;
    int depth = 0;
    qsizetype start = 0;
    bool inLocals = false; // behind the "_$" of the current statement
    // A ";" or ")" of a text argument ("/home/me/semi;colon.txt") parts nothing.
    const QString held = modParser::holdTextArguments(formulaPart);
    for (qsizetype p = 0; p < formulaPart.size(); ++p) {
        const QChar c = held[p];
        // "[2; 5]" is one statement (that gets the message on square brackets), where a "]"
        // closes the "[".
        if (c == QLatin1Char('(') ||
            (c == QLatin1Char('[') && held.indexOf(QLatin1Char(']'), p) > p)) {
            ++depth;
        } else if (c == QLatin1Char(')') || (c == QLatin1Char(']') && depth > 0)) {
            depth = std::max(depth - 1, 0);
        } else if (depth == 0 && p > start &&
                   QStringView(formulaPart).mid(p).startsWith(kLocalsMark)) {
            inLocals = true;
        } else if (c == QLatin1Char(';') && depth == 0) {
            // "a*b _$ a=2; b=a+1": a ";" behind "_$" that a further local follows separates
            // the locals of one statement.
            if (inLocals && startsLocal(formulaPart, p + 1))
                continue;
            inLocals = false;
            statements += piece(start, p);
            if (ends)
                ends->append(p);
            start = p + 1;
        }
    }
    statements += piece(start, formulaPart.size());
    if (ends)
        ends->append(formulaPart.size());
    return statements;
}

Locals splitLocals(const QString& statement)
{
    Locals locals{statement, {}, false};
    const qsizetype first = statement.indexOf(kLocalsMark);
    if (first < 1)
        return locals;
    if (statement.indexOf(kLocalsMark, first + kLocalsMark.size()) >= 0) {
        locals.repeated = true;
        return locals;
    }
    locals.varList = statement.mid(first + kLocalsMark.size());
    locals.statement = statement.left(first);
    return locals;
}

Assignment splitAssignment(const QString& statement)
{
    const qsizetype at = statement.indexOf(kAssign);
    if (at < 0)
        return {false, {}, statement};
    return {true, trimName(QStringView(statement).left(at)), statement.mid(at + kAssign.size())};
}

QString trimName(QStringView name)
{
    while (!name.isEmpty() && isGroupBlank(name.front()))
        name = name.sliced(1);
    while (!name.isEmpty() && isGroupBlank(name.back()))
        name.chop(1);
    return name.toString();
}

QString withDecimalSeparator(const QString& text, QChar from, QChar to)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = lineWithSeparator(line, from, to);
    return lines.join(QLatin1Char('\n'));
}

bool isReservedName(const EvalState& state, const QString& name)
{
    if (!ComBas::nameFormError(modParser::typedText(name), name).isEmpty())
        return false;
    if (state.userConsts.find(name))
        return true;
    if (ComBas::isFreeName(name, true, EngineReservedNames(state)))
        return false;
    const QString framed = QLatin1Char('|') + name + QLatin1Char('|');
    if (state.matrices.dataNameList().contains(framed, Qt::CaseInsensitive))
        return false;
    return !state.userVars.Existence(name) || isTruthConstant(name);
}

QString acceptName(EvalState& state, const QString& name, const QString& typedName)
{
    const QString shown = shownFormulaText(typedName.isEmpty() ? name : typedName);
    // The name as typed: "a1e2", not its normalised "a1ª2".
    if (const QString error = ComBas::nameFormError(modParser::typedText(name), shown);
        !error.isEmpty())
        return error;
    // A user constant hides a variable of its name, so the value could never be read back.
    if (state.userConsts.find(name))
        return ComBas::resText(kReservedName, shown);
    if (ComBas::isFreeName(name, true, EngineReservedNames(state)))
        return {};
    const QString framed = QLatin1Char('|') + name + QLatin1Char('|');
    // A matrix of that name stays until the statement has a value: "A := A" reads it, and
    // a matrix result takes its slot.
    if (state.matrices.dataNameList().contains(framed, Qt::CaseInsensitive))
        return {};
    if (state.userVars.Existence(name) && !isTruthConstant(name)) {
        state.userVars.Remove(name);
        return {};
    }
    return ComBas::resText(reservedNameText(state, name), shown);
}

} // namespace lineStatements
