#pragma once

#include "denselinalg/columnblock.h"
#include "matrixstore/matrixstore.h"

#include <libalglib/ap.h>

#include <utility>

// Conversions between matrix records and the numerical library's arrays (indexed from 0, rows
// first). A record that is not rectangular, or has no values, is out of range; a value that is
// not finite in an array coming back from the library is an overflow.
namespace modMathMatrix {

alglib::real_2d_array matrixToArray(const MatrixField& mat);
// The values of the first column; a single row is first made a column in the caller's record.
alglib::real_1d_array matrixToVector(MatrixField& mat);
alglib::complex_2d_array complexMatrixToArray(const MatrixField& realPart,
                                              const MatrixField& imagPart);

MatrixField arrayToMatrix(const alglib::real_2d_array& arr);
// The real parts; the columns of imagPart become the imaginary parts.
MatrixField arrayToComplexMatrix(const alglib::complex_2d_array& arr, MatrixField& imagPart);

// One column of vec[startIndex] .. vec[last].
MatrixField vectorToColumnMatrix(const alglib::real_1d_array& vec, int startIndex = 0);
// rows x cols zeros with vec on the diagonal (as far as the shorter side reaches).
MatrixField vectorToDiagonalMatrix(const alglib::real_1d_array& vec, int rows, int cols);
// The order x order identity with the library's row interchanges (row k with pivots[k]) applied
// as column exchanges in ascending order, so that A = P L U.
MatrixField permutationMatrix(const alglib::integer_1d_array& pivots, int order);
// The n x n bidiagonal matrix (n = length of diagonal), the off-diagonal above the diagonal when
// isUpper is set, else below it.
MatrixField bidiagonalMatrix(const alglib::real_1d_array& diagonal,
                             const alglib::real_1d_array& offDiagonal, bool isUpper);

// A new rows x cols array whose pages are mapped in one call (an output that the library fills
// keeps an array of its size).
alglib::real_2d_array preparedArray(int rows, int cols);

// A result that the library's array holds until it is kept: a worker sends its values straight
// from the array, in the form of a record, and the caller reads them as a record; a call in place
// makes the record when it is taken.
class ArrayRecord {
public:
    ArrayRecord() = default;
    // Adopts the array's values (it is left empty). A value that is not finite is an overflow:
    // in a worker here, in place when the record is taken.
    explicit ArrayRecord(alglib::real_2d_array& array);
    // The same of a column block: a worker sends it in one piece.
    explicit ArrayRecord(denseroutines::RealColumns block);
    explicit ArrayRecord(MatrixField record) : record_(std::move(record)) {}
    ArrayRecord(ArrayRecord&& other) noexcept;
    ArrayRecord& operator=(ArrayRecord&& other) noexcept;

    bool holdsArray() const { return holdsArray_; }
    bool holdsColumns() const { return columns_.data() != nullptr; }
    const alglib::real_2d_array& array() const { return array_; }
    const denseroutines::RealColumns& columns() const { return columns_; }
    const MatrixField& record() const { return record_; }
    // The record (made from the array or the block when it holds one).
    MatrixField take();

private:
    alglib::real_2d_array array_;
    denseroutines::RealColumns columns_;
    MatrixField record_;
    bool holdsArray_ = false;
};

} // namespace modMathMatrix
