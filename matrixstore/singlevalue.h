#pragma once

#include "matrixstore/matrixstore.h"

#include <QString>

#include <optional>

// Where a number is asked (a size, a position, an index, a bound, a count, a cell), a matrix
// counts as its one value when it has one row and one column: size(A; 1) is a size. Any other
// matrix there is refused with a message that says so.
namespace matrixvalue {

struct Number {
    double re = 0.0;
    double im = 0.0;
};

// The number a value stands for. A number is itself. A matrix is given by its id (a negative
// id, -0 among them, is the negated matrix) and the id of its imaginary-part matrix (0 or -1
// when real): a 1 x 1 matrix gives its element and that of its imaginary part; any other shape
// gives nothing. An id the store does not hold throws as the store does.
std::optional<Number> numberOf(const MatrixStore& store, double item, bool isMatrix,
                               double complexPart);

// The refusal of a matrix that is no 1 x 1 matrix where a number is asked; shown is what was
// typed for it, as rich text.
QString notANumberText(const MatrixStore& store, double item, const QString& shown);

}  // namespace matrixvalue
