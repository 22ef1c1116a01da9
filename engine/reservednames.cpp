#include "engine/reservednames.h"

#include "engine/evalstate.h"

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

QString EngineReservedNames::constantNameList() const
{
    return state.tables.constantNameList;
}

bool EngineReservedNames::hasUserVariable(const QString& name) const
{
    return state.userVars.Existence(name);
}
