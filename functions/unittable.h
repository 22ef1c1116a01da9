#pragma once

#include "engine/evalstate.h"

// The program's unit table: built in the language of the moment it is (re)built, and on first
// use when nothing built it before.
class ProgramUnitTable final : public UnitTable {
public:
    void buildUnitTable() override;
    const modMathConversion::UnitCategories& categories() const override;

private:
    mutable modMathConversion::UnitCategories table_;
};

ProgramUnitTable& programUnitTable();
