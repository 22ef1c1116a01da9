/*
 * Copies values between matrix records, which keep each column in its own vector, and the ALGLIB
 * arrays, which are addressed by row. Conversions to an array first check the record's shape, then
 * size the array and copy the cells block by block. Conversions back start from a new record and
 * raise an overflow if a value is not finite. ArrayRecord delays that way back: it adopts a
 * library array or a column block by swap or move, and take() turns whichever it holds into a
 * record.
 */
#include "denselinalg/alglibarrays.h"

#include "matrixstore/constructors.h"
#include "matrixstore/recordchecks.h"
#include "platform/core/checked.h"
#include "platform/core/memorypages.h"
#include "platform/core/stoppablecall.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace modMathMatrix {

namespace {

// Rows of a rectangular record with at least one value.
int checkedRows(const MatrixField& mat)
{
    const int rows = mat.rowCount();
    if (mat.columns.empty() || rows == 0) outOfRange();
    // The copying loops index every column with the same row range and no further check, so a
    // single shorter column would be read past its end.
    for (const FieldColumn& c : mat.columns)
        if (int(c.values.size()) != rows) outOfRange();
    return rows;
}

MatrixField zeros(int rows, int cols)
{
    // makeMatrix takes the last column index and then the last row index, so 3 rows and 2 columns
    // are passed as 1, 2.
    return makeMatrix(u"empty", cols - 1, rows - 1);
}

// The rows of an array, taken from the library once.
template <typename Array>
auto rowsOf(Array& a)
{
    // The element type follows the constness of the array: a const array gives pointers to const
    // values. The pointers hold only until the array is resized or swapped.
    std::vector<decltype(a[0])> rows(size_t(a.rows()));
    for (size_t r = 0; r < rows.size(); ++r) rows[r] = a[alglib::ae_int_t(r)];
    return rows;
}

// Maps a new array's pages in one call before its rows are written.
template <typename Array>
void prepareRows(Array& a)
{
    // Without a row there is no a[0] or last row to take an address from.
    if (a.rows() == 0 || a.cols() == 0) return;
    const auto* first = a[0];
    // The span runs to the end of the last row and includes any padding between rows: 3 rows of 5
    // values lying 8 apart span 2 * 8 + 5 = 21 values.
    const auto* last = a[a.rows() - 1] + a.cols();
    const size_t bytes = size_t(last - first) * sizeof(*first);
    if (bytes >= memorypages::kPrepareBytes)
        memorypages::prepareForWriting(const_cast<void*>(static_cast<const void*>(first)), bytes);
}

// Columns of records and rows of arrays cross in blocks of this many rows and columns, so that
// both sides are read and written along their cache lines.
constexpr int kBlock = 32;

// visit(r, c) for every cell, block by block.
template <typename Visit>
void crossBlocks(int rows, int cols, Visit visit)
{
    for (int c0 = 0; c0 < cols; c0 += kBlock) {
        // The last block is cut to what remains: 70 columns give blocks starting at 0, 32 and 64,
        // the last one 6 wide.
        const int c1 = std::min(cols, c0 + kBlock);
        for (int r0 = 0; r0 < rows; r0 += kBlock) {
            const int r1 = std::min(rows, r0 + kBlock);
            for (int c = c0; c < c1; ++c)
                for (int r = r0; r < r1; ++r) visit(r, c);
        }
    }
}

[[noreturn, gnu::cold]] void overflow()
{
    throw checked::ArithmeticError(checked::ArithmeticError::Kind::Overflow);
}

} // namespace

alglib::real_2d_array matrixToArray(const MatrixField& mat)
{
    const int rows = checkedRows(mat), cols = mat.columnCount();
    alglib::real_2d_array arr;
    arr.setlength(rows, cols);
    prepareRows(arr);
    const auto to = rowsOf(arr);
    crossBlocks(rows, cols,
                [&](int r, int c) { to[size_t(r)][c] = mat.columns[size_t(c)].values[size_t(r)]; });
    return arr;
}

alglib::real_1d_array matrixToVector(MatrixField& mat)
{
    checkedRows(mat);
    // This comes before the reference to columns[0] is taken, because the assignment replaces the
    // columns. A 1 x 5 record becomes 5 x 1 and yields five values.
    if (mat.rowCount() == 1) mat = transposeMatrix(mat);
    const std::vector<double>& values = mat.columns[0].values;
    alglib::real_1d_array vec;
    vec.setcontent(alglib::ae_int_t(values.size()), values.data());
    return vec;
}

alglib::complex_2d_array complexMatrixToArray(const MatrixField& realPart,
                                              const MatrixField& imagPart)
{
    const int rows = checkedRows(realPart), cols = realPart.columnCount();
    // The loop reads both parts with the indices of the real part, so their sizes must agree
    // exactly.
    if (checkedRows(imagPart) != rows || imagPart.columnCount() != cols) outOfRange();
    alglib::complex_2d_array arr;
    arr.setlength(rows, cols);
    prepareRows(arr);
    const auto to = rowsOf(arr);
    crossBlocks(rows, cols, [&](int r, int c) {
        to[size_t(r)][c] = alglib::complex(realPart.columns[size_t(c)].values[size_t(r)],
                                    imagPart.columns[size_t(c)].values[size_t(r)]);
    });
    return arr;
}

MatrixField arrayToMatrix(const alglib::real_2d_array& arr)
{
    const int rows = int(arr.rows()), cols = int(arr.cols());
    MatrixField mat = zeros(rows, cols);
    bool finite = true;
    const auto from = rowsOf(arr);
    crossBlocks(rows, cols, [&](int r, int c) {
        const double v = from[size_t(r)][c];
        // The flag gathers the test over all cells without a branch in the loop; the overflow is
        // raised once, after the copy, and the partly useful record is dropped.
        finite &= std::isfinite(v);
        mat.columns[size_t(c)].values[size_t(r)] = v;
    });
    if (!finite) overflow();
    return mat;
}

MatrixField arrayToComplexMatrix(const alglib::complex_2d_array& arr, MatrixField& imagPart)
{
    const int rows = int(arr.rows()), cols = int(arr.cols());
    MatrixField re = zeros(rows, cols);
    MatrixField im = zeros(rows, cols);
    bool finite = true;
    const auto from = rowsOf(arr);
    crossBlocks(rows, cols, [&](int r, int c) {
        const alglib::complex z = from[size_t(r)][c];
        finite &= std::isfinite(z.x) & std::isfinite(z.y);
        re.columns[size_t(c)].values[size_t(r)] = z.x;
        im.columns[size_t(c)].values[size_t(r)] = z.y;
    });
    if (!finite) overflow();
    // The caller's record changes only after the check, so an overflow leaves imagPart as it was.
    // Only its columns are replaced; its name and other head fields stay.
    imagPart.columns = std::move(im.columns);
    return re;
}

alglib::real_2d_array preparedArray(int rows, int cols)
{
    alglib::real_2d_array a;
    a.setlength(rows, cols);
    prepareRows(a);
    return a;
}

ArrayRecord::ArrayRecord(alglib::real_2d_array& array) : holdsArray_(true)
{
    // array_ is still empty here, so the swap takes over the storage without copying a value and
    // leaves the argument empty.
    alglib_impl::ae_swap_matrices(array_.c_ptr(), array.c_ptr());
    // A worker checks its values before it says that the call returned; in place the record
    // made of them is checked.
    if (!stoppable::detail::inWorkerProcess()) return;
    bool finite = true;
    const alglib::ae_int_t rows = array_.rows(), cols = array_.cols();
    for (alglib::ae_int_t r = 0; r < rows; ++r) {
        const double* row = array_[r];
        for (alglib::ae_int_t c = 0; c < cols; ++c) finite &= std::isfinite(row[c]);
    }
    if (!finite) overflow();
}

ArrayRecord::ArrayRecord(denseroutines::RealColumns block) : columns_(std::move(block))
{
    // In place the test is left to take(), which reads each value anyway. The block is contiguous,
    // so one index over rows * cols reaches all its cells.
    if (!stoppable::detail::inWorkerProcess()) return;
    const double* values = columns_.data();
    bool finite = true;
    for (size_t k = 0, n = size_t(columns_.rows()) * size_t(columns_.cols()); k < n; ++k)
        finite &= std::isfinite(values[k]);
    if (!finite) overflow();
}

// A moved block leaves a null pointer behind, so holdsColumns() turns false in other by itself;
// the array flag has to be reset explicitly. The swap gives other the empty array_ of the new
// object.
ArrayRecord::ArrayRecord(ArrayRecord&& other) noexcept
    : columns_(std::move(other.columns_)), record_(std::move(other.record_)),
      holdsArray_(std::exchange(other.holdsArray_, false))
{
    alglib_impl::ae_swap_matrices(array_.c_ptr(), other.array_.c_ptr());
}

ArrayRecord& ArrayRecord::operator=(ArrayRecord&& other) noexcept
{
    columns_ = std::move(other.columns_);
    record_ = std::move(other.record_);
    holdsArray_ = std::exchange(other.holdsArray_, false);
    // The array held here before passes to other and is freed with it; other's flag is already
    // false, so it is not taken for a result.
    alglib_impl::ae_swap_matrices(array_.c_ptr(), other.array_.c_ptr());
    return *this;
}

// Converts a held block or array into record_, then moves record_ out. The source is released
// after its conversion, so the values are handed over once and a later call does not find them
// again.
MatrixField ArrayRecord::take()
{
    if (holdsColumns()) {
        const int rows = columns_.rows(), cols = columns_.cols();
        if (rows == 0 || cols == 0) outOfRange();
        MatrixField m = makeMatrix(u"empty", cols - 1, rows - 1);
        bool finite = true;
        for (int c = 0; c < cols; ++c) {
            const double* from = columns_.column(c);
            double* to = m.columns[size_t(c)].values.data();
            for (int r = 0; r < rows; ++r) {
                finite &= std::isfinite(from[r]);
                to[r] = from[r];
            }
        }
        // Raised before the block is released, so the object still holds its block after an
        // overflow.
        if (!finite) overflow();
        // Assigning an empty block frees the values and makes holdsColumns() false.
        columns_ = denseroutines::RealColumns();
        record_ = std::move(m);
    }
    if (holdsArray_) {
        record_ = arrayToMatrix(array_);
        // The swap moves the storage into a local that frees it at the end of this scope, before
        // the record is returned.
        alglib::real_2d_array freed;
        alglib_impl::ae_swap_matrices(freed.c_ptr(), array_.c_ptr());
        holdsArray_ = false;
    }
    return std::move(record_);
}

MatrixField vectorToColumnMatrix(const alglib::real_1d_array& vec, int startIndex)
{
    const int length = int(vec.length());
    // With the default start of 0 this also refuses an empty vector.
    if (startIndex < 0 || startIndex >= length) outOfRange();
    // A vector of 5 values with startIndex 2 gives 3 rows, vec[2] landing in row 0.
    MatrixField mat = zeros(length - startIndex, 1);
    for (int k = startIndex; k < length; ++k)
        mat.columns[0].values[size_t(k - startIndex)] = checked::finite(vec[k]);
    return mat;
}

MatrixField vectorToDiagonalMatrix(const alglib::real_1d_array& vec, int rows, int cols)
{
    MatrixField mat = zeros(rows, cols);
    const int n = std::min(rows, cols);
    // A longer vector is accepted and its surplus ignored: for 2 x 4 only vec[0] and vec[1] are
    // used.
    if (vec.length() < n) outOfRange();
    for (int k = 0; k < n; ++k)
        mat.columns[size_t(k)].values[size_t(k)] = checked::finite(vec[k]);
    return mat;
}

MatrixField permutationMatrix(const alglib::integer_1d_array& pivots, int order)
{
    MatrixField p = makeMatrix(u"id", order - 1, 0);
    for (int k = 0; k < int(pivots.length()); ++k) {
        const alglib::ae_int_t other = pivots[k];
        if (k >= order || other < 0 || other >= order) outOfRange();
        // The order of the exchanges matters, as each acts on the result of those before. With
        // order 3 and pivots 2, 2, 2 the columns end with their ones in rows 2, 0 and 1.
        std::swap(p.columns[size_t(k)], p.columns[size_t(other)]);
    }
    return p;
}

MatrixField bidiagonalMatrix(const alglib::real_1d_array& diagonal,
                             const alglib::real_1d_array& offDiagonal, bool isUpper)
{
    const int n = int(diagonal.length());
    // n diagonal values need n - 1 beside them; further off-diagonal values are not read.
    if (n == 0 || offDiagonal.length() < n - 1) outOfRange();
    MatrixField b = zeros(n, n);
    for (int k = 0; k < n; ++k) {
        b.columns[size_t(k)].values[size_t(k)] = checked::finite(diagonal[k]);
        // The last diagonal value has no neighbour: k + 1 would lie outside the matrix. For n = 1
        // offDiagonal is never read.
        if (k == n - 1) break;
        const double e = checked::finite(offDiagonal[k]);
        // offDiagonal[0] goes to row 0, column 1 when upper, and to row 1, column 0 when lower.
        if (isUpper)
            b.columns[size_t(k + 1)].values[size_t(k)] = e;
        else
            b.columns[size_t(k)].values[size_t(k + 1)] = e;
    }
    return b;
}

} // namespace modMathMatrix
