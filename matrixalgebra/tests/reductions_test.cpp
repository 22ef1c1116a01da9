#include "matrixalgebra/reductions.h"
#include "matrixalgebra/tests/records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace modMathMatrix;

namespace {

MatrixField identity(int order)
{
    Columns columns(size_t(order), std::vector<double>(size_t(order), 0.0));
    for (int k = 0; k < order; ++k)
        columns[size_t(k)][size_t(k)] = 1.0;
    return recordOf(columns);
}

TEST(ExactDeterminant, WholeNumbersOnly)
{
    EXPECT_EQ(exactDeterminant(recordOf({{7}})), 7.0);
    EXPECT_EQ(exactDeterminant(recordOf({{0, 3}, {2, 4}})), -6.0); // columns: rows (0, 2), (3, 4)
    EXPECT_EQ(exactDeterminant(identity(kMaxExactDeterminantOrder)), 1.0);
    // a pivot of -1 divides the next step
    EXPECT_EQ(exactDeterminant(recordOf({{-1, 2, 0}, {3, 5, 1}, {4, 0, 6}})), -58.0);

    const double gap = 9007199254740994.0; // 2^53 + 2: whole, but past the gapless doubles
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double cell : {0.5, -1e-300, gap, nan, inf})
        EXPECT_FALSE(exactDeterminant(recordOf({{1, cell}, {2, 3}}))) << cell;
    EXPECT_FALSE(exactDeterminant(identity(kMaxExactDeterminantOrder + 1)));
    EXPECT_FALSE(exactDeterminant(recordOf({{1, 2}, {3, 4}, {5, 6}})));
    EXPECT_FALSE(exactDeterminant(MatrixField()));
}

TEST(ExactDeterminant, OverflowGivesNothing)
{
    // Products of minors of 2^52-sized cells leave 128 bits at the second step.
    const double m = 4503599627370495.0; // 2^52 - 1
    EXPECT_FALSE(exactDeterminant(recordOf({{m, 1, 2}, {3, m, 4}, {5, 6, m}})));
    // The 2 x 2 step alone still fits: (2^52 - 1)^2 - 3, rounded once (Python fractions).
    EXPECT_EQ(exactDeterminant(recordOf({{m, 3}, {1, m}})), 2.0282409603651661e+31);
}

} // namespace
