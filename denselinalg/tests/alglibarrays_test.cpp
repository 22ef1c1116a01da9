/*
 * Checks the conversions between MatrixField records and ALGLIB arrays, and the builders of
 * column, diagonal, permutation and bidiagonal matrices. Records are written and compared as lists
 * of columns, so each inner brace is one column, while two-dimensional arrays are read by row and
 * column. The last test expects checked::ArithmeticError for shapes and values that cannot be
 * converted.
 */
#include "denselinalg/alglibarrays.h"
#include "matrixalgebra/tests/records.h"

#include "platform/core/checked.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace modMathMatrix;

namespace {

alglib::real_1d_array vector(std::vector<double> values)
{
    alglib::real_1d_array v;
    v.setcontent(alglib::ae_int_t(values.size()), values.data());
    return v;
}

TEST(AlglibArrays, RecordsAndArraysRoundTrip)
{
    MatrixField m = recordOf({{1, 4}, {2, 5}, {3, 6}}); // rows (1, 2, 3), (4, 5, 6)
    m.name = "M";
    const alglib::real_2d_array a = matrixToArray(m);
    EXPECT_EQ(a.rows(), 2);
    EXPECT_EQ(a.cols(), 3);
    EXPECT_EQ(a(1, 2), 6.0);
    const MatrixField back = arrayToMatrix(a);
    EXPECT_EQ(columnsOf(back), columnsOf(m));
    EXPECT_EQ(back.name, QString());

    MatrixField im = recordOf({{7, 8}, {9, 10}, {11, 12}});
    MatrixField imBack;
    EXPECT_EQ(columnsOf(arrayToComplexMatrix(complexMatrixToArray(m, im), imBack)), columnsOf(m));
    EXPECT_EQ(columnsOf(imBack), columnsOf(im));

    MatrixField row = recordOf({{1}, {2}, {3}});
    const alglib::real_1d_array v = matrixToVector(row);
    EXPECT_EQ(v.length(), 3);
    EXPECT_EQ(v[2], 3.0);
    EXPECT_EQ(columnsOf(row), (Columns{{1, 2, 3}})); // the caller's row became a column
}

TEST(AlglibArrays, ColumnsDiagonalsPermutationsAndBidiagonals)
{
    EXPECT_EQ(columnsOf(vectorToColumnMatrix(vector({5, 6, 7}), 0)), (Columns{{5, 6, 7}}));
    EXPECT_EQ(columnsOf(vectorToColumnMatrix(vector({5, 6, 7}), 1)), (Columns{{6, 7}}));
    EXPECT_EQ(columnsOf(vectorToDiagonalMatrix(vector({9, 4}), 3, 2)),
              (Columns{{9, 0, 0}, {0, 4, 0}}));
    EXPECT_EQ(columnsOf(vectorToDiagonalMatrix(vector({9, 4}), 2, 3)),
              (Columns{{9, 0}, {0, 4}, {0, 0}}));

    alglib::integer_1d_array pivots;
    pivots.setlength(3);
    // Pivots are successive row swaps, not a finished order: swapping rows 0 and 2, then 1 and 2,
    // turns the order 0, 1, 2 into 2, 1, 0 and then 2, 0, 1. Column k of the result has its 1 in
    // the k-th row of that order.
    pivots[0] = 2, pivots[1] = 2, pivots[2] = 2;
    EXPECT_EQ(columnsOf(permutationMatrix(pivots, 3)), (Columns{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}));
    pivots.setlength(2);
    pivots[0] = 1, pivots[1] = 1;
    EXPECT_EQ(columnsOf(permutationMatrix(pivots, 2)), (Columns{{0, 1}, {1, 0}}));
    // A pivot must name a row of the matrix; row 5 of an order of 2 throws.
    pivots[0] = 5;
    EXPECT_THROW(permutationMatrix(pivots, 2), checked::ArithmeticError);

    // With true the second vector lies above the diagonal: 7 is in column 1, row 0. With false it
    // lies below, in column 0, row 1.
    EXPECT_EQ(columnsOf(bidiagonalMatrix(vector({1, 2, 3}), vector({7, 8}), true)),
              (Columns{{1, 0, 0}, {7, 2, 0}, {0, 8, 3}}));
    EXPECT_EQ(columnsOf(bidiagonalMatrix(vector({1, 2, 3}), vector({7, 8}), false)),
              (Columns{{1, 7, 0}, {0, 2, 8}, {0, 0, 3}}));
}

TEST(AlglibArrays, BadShapesAndValuesFail)
{
    EXPECT_THROW(matrixToArray(MatrixField{}), checked::ArithmeticError);
    EXPECT_THROW(matrixToArray(recordOf({{1, 2}, {3}})), checked::ArithmeticError);
    EXPECT_THROW(complexMatrixToArray(recordOf({{1, 2}}), recordOf({{1}})), checked::ArithmeticError);
    alglib::real_2d_array a;
    a.setlength(1, 1);
    a(0, 0) = std::numeric_limits<double>::infinity();
    EXPECT_THROW(arrayToMatrix(a), checked::ArithmeticError);
}

} // namespace
