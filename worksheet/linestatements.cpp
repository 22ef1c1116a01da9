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

constexpr int kReservedName = 2763;

const QString kLocalsMark = QStringLiteral("_$");
const QString kAssign = QStringLiteral(":=");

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
    if (const QString error = ComBas::nameFormError(name, shown); !error.isEmpty())
        return error;
    if (ComBas::isFreeName(name, true, EngineReservedNames(state)))
        return {};
    const QString framed = QLatin1Char('|') + name + QLatin1Char('|');
    // A matrix of that name stays until the statement has a value: "A := A" reads it, and
    // a matrix result takes its slot.
    if (state.matrices.dataNameList().contains(framed, Qt::CaseInsensitive))
        return {};
    if (state.userVars.Existence(name)) {
        state.userVars.Remove(name);
        return {};
    }
    return ComBas::resText(kReservedName, shown);
}

} // namespace lineStatements
