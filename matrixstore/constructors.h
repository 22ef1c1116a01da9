#pragma once

#include "matrixstore/matrixstore.h"

#include <QStringView>

#include <span>

// Builders of matrix records. They never touch the store: the caller keeps the result with
// MatrixStore::storeMatrix. Every record they make passes the store's cell cap first.
namespace modMathMatrix {

// A new record of a kind (case ignored); a and b are last indices, counted from 0:
// - "id" / "identity": the identity of a + 1 rows and columns;
// - "empty": a + 1 columns of b + 1 values, each equal to fill;
// - "unitvec": one column of a + 1 values, 1 at row b (b outside 0..a is out of range).
// Texts are empty and imagIndex 0. A negative a or b is out of range; an unknown kind gives a
// record without columns.
MatrixField makeMatrix(QStringView kind, int a, int b, double fill = 0.0);

// "arrayedMatrix": a + 1 columns of b + 1 values, filled column by column from the top out of
// values as far as they reach (the rest stays 0).
// "lspace": a + 1 columns of b + 1 values, row k holding start + k (end - start) / (b + 1) for
// values (start, end); the end itself is never reached.
MatrixField makeMatrix(QStringView kind, int a, int b, std::span<const double> values);

// Rows and columns exchanged; empty texts and imagIndex 0. A record without columns is out of
// range.
MatrixField transposeMatrix(const MatrixField& input);

// A full copy of the record with the order of its columns ("lr", case ignored) or of the values
// of every column (any other direction) reversed.
MatrixField flipMatrix(const MatrixField& input, QStringView direction);

// A full copy of the record, every value set to 0 when mode is "1".
MatrixField zeroedMatrix(QStringView mode, const MatrixField& input);

} // namespace modMathMatrix
