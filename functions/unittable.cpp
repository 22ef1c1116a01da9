/*
 * Holds one process-wide unit table: an explicit build replaces its contents, while categories()
 * builds only an empty one.
 */
#include "functions/unittable.h"

void ProgramUnitTable::buildUnitTable()
{
    table_ = modMathConversion::buildUnitTable();
}

const modMathConversion::UnitCategories& ProgramUnitTable::categories() const
{
    if (table_.empty()) table_ = modMathConversion::buildUnitTable();
    return table_;
}

ProgramUnitTable& programUnitTable()
{
    static ProgramUnitTable table;
    return table;
}
