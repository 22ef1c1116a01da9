#pragma once

#include "matrixstore/matrixstore.h"

// The bound formulas of index texts, evaluated in the caller's variables, in which "end" is
// a variable too.
class IndexBounds {
public:
    virtual ~IndexBounds() = default;
    virtual void setEnd(int count) = 0;
    // The real part of the formula where a number is asked; a failing formula gives 0 and
    // keeps its error text, or ends the call.
    virtual double value(const QString& formula) = 0;
};

// The block that M(rows; columns) selects: bounds counted from 1, "from:to" with an empty side
// for the first or last index, one index without ":"; "end" is the number of rows while the
// row bounds are evaluated and the number of columns afterwards. A bound outside the matrix,
// a range running backwards or an empty text is out of range (checked::ArithmeticError).
MatrixField subMatrix(const MatrixField& matrix, const QString& rowsText, const QString& colsText,
                      IndexBounds& bounds);

// The answer of size(M; dimension): "all" a row (rows, columns), 1 the rows, 2 the columns.
// Any other dimension gives the 1x1 zero matrix and sets errorText.
MatrixField matrixSize(const MatrixField& matrix, const QString& dimension, QString& errorText);
