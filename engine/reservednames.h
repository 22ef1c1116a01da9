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
