#pragma once

#include "services/names.h"

struct EvalState;

// The reserved names of the name rules, read from the engine's tables, the matrix store and
// the user variables of one evaluation state.
class EngineReservedNames final : public ComBas::ReservedNames {
public:
    explicit EngineReservedNames(const EvalState& state) : state(state) {}

    QString plotVarList() const override;
    QString functionNameList() const override;
    QString dataNameList() const override;
    QString constantNameList() const override;
    bool hasUserVariable(const QString& name) const override;

private:
    const EvalState& state;
};

// The number of the text that refuses a reserved name: a name kept for the diagram commands
// (a plot variable, "f", "x1") and the kept word "end" get a text that says so, any other the
// reserved-name text.
int reservedNameText(const EvalState& state, const QString& name);

// "True" and "False": predefined user variables that no assignment replaces.
bool isTruthConstant(const QString& name);
