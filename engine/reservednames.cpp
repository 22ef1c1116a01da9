/*
 * Gives the name rules their lists of reserved names, read from the evaluation state at each call,
 * and picks the number of the text for a refused name. Names checked against fixed words here lose
 * outer blanks and ignore case.
 */
#include "engine/reservednames.h"

#include "engine/evalstate.h"

#include "services/blanks.h"

QString EngineReservedNames::plotVarList() const
{
    return state.tables.plotVarList;
}

QString EngineReservedNames::functionNameList() const
{
    return state.tables.functionNameList;
}

QString EngineReservedNames::dataNameList() const
{
    return state.matrices.dataNameList();
}

// The truth constants are reserved like pi: a formula that reads False must get 0.
QString EngineReservedNames::constantNameList() const
{
    // The table's list has to end in "|" itself, or its last name would fuse with "True".
    return state.tables.constantNameList + QStringLiteral("True|False|");
}

bool isTruthConstant(const QString& name)
{
    const QString t = ComBas::trimBlanks(name);
    return t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
           t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0;
}

bool EngineReservedNames::hasUserVariable(const QString& name) const
{
    return state.userVars.Existence(name);
}

int reservedNameText(const EvalState& state, const QString& name)
{
    const QString t = ComBas::trimBlanks(name);
    const bool diagramName =
        t.compare(QLatin1String("f"), Qt::CaseInsensitive) == 0 ||
        state.tables.plotVarList.split(QLatin1Char('|')).contains(t, Qt::CaseInsensitive) ||
        ComBas::looksLikeIndexedPlotVar(t);
    // The diagram names are tested first, so they win over "end".
    if (diagramName)
        return 3385;
    return t.compare(QLatin1String("end"), Qt::CaseInsensitive) == 0 ? 3359 : 2763;
}
