#include "worksheet/linestatements.h"

#include "engine/evalstate.h"
#include "engine/modparser.h"
#include "engine/reservednames.h"
#include "services/blanks.h"
#include "services/names.h"
#include "engine/enginetext.h"
#include "services/settings.h"
#include "services/texts.h"

namespace lineStatements {
namespace {

constexpr int kMustBeginWithLetter = 3947;
constexpr int kInvalidCharacters = 3948;
constexpr int kReservedName = 2763;
// The letters and "_" at the front of the name alphabet.
constexpr int kLeadingNameChars = 32;

const QString kLocalsMark = QStringLiteral("_$");
const QString kAssign = QStringLiteral(":=");

bool beginsWithLetter(const QString& name)
{
    if (name.isEmpty())
        return true; // judged as a reserved name below
    const qsizetype at = ComBas::nameChars.indexOf(name.front(), 0, Qt::CaseInsensitive);
    return at >= 0 && at < kLeadingNameChars;
}

} // namespace

QString formulaPart(const QString& line)
{
    const qsizetype mark = line.indexOf(QLatin1Char('\''));
    return mark < 0 ? line : line.left(mark);
}

QStringList split(const QString& formulaPart)
{
    if (formulaPart.isEmpty())
        return {};
    QString pieces;
    modParser::getBracketArgs(formulaPart, 0, QLatin1Char('('), QLatin1Char(')'), pieces, 2);
    return pieces.split(ComBas::fieldSep);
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
    locals.varList.replace(QLatin1Char('='), QLatin1Char(';'));
    locals.statement = statement.left(first);
    return locals;
}

Assignment splitAssignment(const QString& statement)
{
    const qsizetype at = statement.indexOf(kAssign);
    if (at < 0)
        return {false, {}, statement};
    return {true, ComBas::trimBlanks(QStringView(statement).left(at)),
            statement.mid(at + kAssign.size())};
}

QString acceptName(EvalState& state, const QString& name)
{
    const QString shown = shownFormulaText(name);
    if (!beginsWithLetter(name))
        return ComBas::resText(kMustBeginWithLetter, shown);
    if (!ComBas::isNameChars(name))
        return ComBas::resText(kInvalidCharacters, QStringList{shown, ComBas::nameChars});
    if (ComBas::isFreeName(name, true, EngineReservedNames(state)))
        return {};
    const QString framed = QLatin1Char('|') + name + QLatin1Char('|');
    if (state.matrices.dataNameList().contains(framed, Qt::CaseInsensitive)) {
        state.matrices.deleteMatrix(name);
        return {};
    }
    if (state.userVars.Existence(name)) {
        state.userVars.Remove(name);
        return {};
    }
    return ComBas::resText(kReservedName, shown);
}

} // namespace lineStatements
