#pragma once

#include "matrixstore/matrixstore.h"

#include <QString>

class CVariables;
struct EvalState;

namespace modMathMatrix {

// A matrix of rowCount x colCount cells computed from formulas, one per column (formulaList
// split at "|"; a short list repeats its last formula), each evaluated for every row with the
// row and column numbers (from 1) in the caller's variables rowName and colName. The first cell
// with an imaginary part makes imagMatrix and sets hasImag. Once a second has passed since the
// start or the last test, Escape is polled and "Create matrix N%" shown. A formula that fails
// to compile or evaluate leaves its error text in state.evalErrorText and gives a record without
// columns; so does Escape, with canceled set. Fewer than one row or column is out of range.
MatrixField createMatrix(EvalState& state, int rowCount, int colCount, const QString& formulaList,
                         const QString& rowName, const QString& colName, const QString& typeText,
                         MatrixField& imagMatrix, CVariables& callerVars, bool& hasImag,
                         bool& canceled);

} // namespace modMathMatrix
