#pragma once

#include "matrixstore/matrixstore.h"

#include <QStringList>

#include <functional>
#include <vector>

// A cell or argument formula evaluated in the caller's variables. A failing formula gives 0
// and leaves its error text with the caller.
struct CellValue {
    double re = 0.0;
    double im = 0.0;     // for a matrix: the id of its imaginary part, 0 when real
    bool isMatrix = false;
};
using CellEvaluator = std::function<CellValue(const QString&)>;

// A row of matrix(...) longer than the first: its cells beyond the first row's count are not
// in the matrix.
struct CellsLeftOut {
    int columns = 0; // the first row's number of cells
    QString row;     // the longer row, as written
    QString cells;   // the cells left out, ":" between them
};

// matrix(args...): rows of cells separated by ":", "rand" [rows [columns]] or "diag" vector.
// Cells and counts are evaluated where a number is asked (evaluateNumber), the vector of "diag"
// as any value (evaluate). Returns the id of a new temporary; imagId receives the id of the
// imaginary-part matrix when one is made. A "diag" argument that is no matrix sets errorText.
// The first row sets the number of columns; leftOut (when given) receives each longer row.
int defineMatrix(MatrixStore& store, const QStringList& args, const CellEvaluator& evaluateNumber,
                 const CellEvaluator& evaluate, int& imagId, QString& errorText,
                 std::vector<CellsLeftOut>* leftOut = nullptr);

// The merged record of merge(m1; m2; ...; option): "bottom" (case ignored) stacks the
// matrices, anything else puts them side by side. imagResult receives the merged imaginary
// parts (a real matrix counts as zeros) and complex is set when any of imagIds is above 0.
// A size mismatch sets errorText and gives an empty record.
MatrixField mergeMatrices(const MatrixStore& store, const std::vector<int>& ids,
                          const QString& option, const std::vector<int>& imagIds,
                          MatrixField& imagResult, bool& complex, QString& errorText);
