#include "matrixalgebra/reductions.h"
#include "matrixalgebra/tests/records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <utility>
#include <vector>

using namespace modMathMatrix;

namespace {

constexpr double kWhole = 9007199254740992.0; // 2^53, the largest cell of the exact way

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
    EXPECT_EQ(exactDeterminant(identity(100)), 1.0);
    // a pivot of -1 divides the next step
    EXPECT_EQ(exactDeterminant(recordOf({{-1, 2, 0}, {3, 5, 1}, {4, 0, 6}})), -58.0);

    const double gap = 9007199254740994.0; // 2^53 + 2: whole, but past the gapless doubles
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double cell : {0.5, -1e-300, gap, nan, inf})
        EXPECT_FALSE(exactDeterminant(recordOf({{1, cell}, {2, 3}}))) << cell;
    // The bound is on the work, not on the order alone.
    EXPECT_LE(exactDeterminantWork(identity(300)), kMaxExactDeterminantWork);
    EXPECT_GT(exactDeterminantWork(identity(400)), kMaxExactDeterminantWork);
    EXPECT_FALSE(exactDeterminant(identity(400)));
    EXPECT_FALSE(exactDeterminant(recordOf({{1, 2}, {3, 4}, {5, 6}})));
    EXPECT_FALSE(exactDeterminant(MatrixField()));
}

TEST(ExactDeterminant, IntegersOfAnyLength)
{
    // Products of minors of 2^52-sized cells need 200 bits (Python fractions, rounded once).
    const double m = 4503599627370495.0; // 2^52 - 1
    EXPECT_EQ(exactDeterminant(recordOf({{m, 1, 2}, {3, m, 4}, {5, 6, m}})), 9.134385233318137e+46);
    EXPECT_EQ(exactDeterminant(recordOf({{m, 3}, {1, m}})), 2.0282409603651661e+31);

    // A singular 20 x 20 of cells -9 .. 9, the last row the sum of the first two: exactly 0.
    Columns rows(20, std::vector<double>(20));
    unsigned state = 12345;
    for (size_t r = 0; r < 19; ++r)
        for (double& cell : rows[r]) {
            state = state * 1103515245u + 12345u;
            cell = double(int((state >> 16) % 19u) - 9);
        }
    for (size_t c = 0; c < 20; ++c) rows[19][c] = rows[0][c] + rows[1][c];
    EXPECT_EQ(exactDeterminant(recordOf(rows)), 0.0);

    // 2^5300 lies beyond the range: an infinity, which the caller reports as an overflow.
    MatrixField big = identity(100);
    for (int k = 0; k < 100; ++k)
        big.columns[size_t(k)].values[size_t(k)] = kWhole;
    EXPECT_EQ(exactDeterminant(big), std::numeric_limits<double>::infinity());
}

// L U with L unit lower and U upper triangular, cells -3 .. 3 off their diagonals: the
// determinant is the product of U's diagonal, known without any elimination.
TEST(ExactDeterminant, LargeOrdersByConstruction)
{
    for (const int n : {30, 60, 100, 150}) {
        unsigned state = unsigned(n);
        const auto small = [&state] {
            state = state * 1103515245u + 12345u;
            return double(int((state >> 16) % 7u) - 3);
        };
        Columns lower(size_t(n), std::vector<double>(size_t(n), 0.0));
        Columns upper = lower;
        double det = 1.0;
        for (size_t k = 0; k < size_t(n); ++k) {
            lower[k][k] = 1.0;
            const double d = (k % 5 == 0) ? -2.0 : (k % 3 == 0 ? 2.0 : 1.0);
            upper[k][k] = d;
            det *= d; // a power of two: exact
            for (size_t r = k + 1; r < size_t(n); ++r) lower[k][r] = small(); // column k
            for (size_t r = 0; r < k; ++r) upper[k][r] = small();
        }
        Columns product(size_t(n), std::vector<double>(size_t(n), 0.0));
        for (size_t c = 0; c < size_t(n); ++c)
            for (size_t r = 0; r < size_t(n); ++r)
                for (size_t k = 0; k < size_t(n); ++k) product[c][r] += lower[k][r] * upper[c][k];
        EXPECT_EQ(exactDeterminant(recordOf(product)), det) << n;
        // Two columns exchanged: the sign turns.
        std::swap(product[0], product[size_t(n) - 1]);
        EXPECT_EQ(exactDeterminant(recordOf(product)), -det) << n;
        // A column the sum of two others: exactly singular.
        for (size_t r = 0; r < size_t(n); ++r) product[1][r] = product[2][r] + product[3][r];
        EXPECT_EQ(exactDeterminant(recordOf(product)), 0.0) << n;
    }
}

TEST(ExactDeterminant, Escape)
{
    // The poll is asked, and its throw ends the call.
    int polls = 0;
    EXPECT_EQ(exactDeterminant(identity(50), [&polls] { ++polls; }), 1.0);
    EXPECT_GE(polls, 1);
    struct Stop {};
    EXPECT_THROW(exactDeterminant(identity(50), [] { throw Stop(); }), Stop);
}

TEST(ExactDeterminant, GaussianIntegers)
{
    // Rows (1+i, 2, 3), (4, 5i, 6), (5+i, 2+5i, 9): singular; the columns are given here.
    const MatrixField re = recordOf({{1, 4, 5}, {2, 0, 2}, {3, 6, 9}});
    const MatrixField im = recordOf({{1, 0, 1}, {0, 5, 5}, {0, 0, 0}});
    EXPECT_EQ(exactDeterminant(re, im), std::complex<double>(0.0, 0.0));
    // (1 + i) 4i - 2 * 3 = -10 + 4i
    EXPECT_EQ(exactDeterminant(recordOf({{1, 3}, {2, 0}}), recordOf({{1, 0}, {0, 4}})),
              std::complex<double>(-10.0, 4.0));
    // A pivot of i: every division is by a Gaussian integer (mpmath: 16 - 14i).
    EXPECT_EQ(exactDeterminant(recordOf({{0, 1, 2}, {1, 0, 3}, {2, 1, 0}}),
                               recordOf({{1, 0, 1}, {0, 2, 0}, {1, 0, 3}})),
              std::complex<double>(16.0, -14.0));
    // Cells of 2^52 - 1 in both parts, an imaginary part 14 orders below the real one (Python's
    // integers, rounded once; the matrix is its own transpose's determinant either way).
    const double m = 4503599627370495.0;
    EXPECT_EQ(exactDeterminant(recordOf({{m, 1, -m}, {3, -m, 4}, {5, 6, m}}),
                               recordOf({{-m, m, 2}, {m, 7, -m}, {9, -m, m}})),
              std::complex<double>(-9.134385233318109e+46, 3.8536578246938195e+32));
    // No imaginary part: the real determinant.
    EXPECT_EQ(exactDeterminant(recordOf({{0, 3}, {2, 4}}), recordOf({{0, 0}, {0, 0}})),
              std::complex<double>(-6.0, 0.0));
    for (double cell : {0.5, 9007199254740994.0, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_FALSE(exactDeterminant(recordOf({{1, 3}, {2, 0}}), recordOf({{cell, 0}, {0, 4}})))
            << cell;
    EXPECT_FALSE(exactDeterminant(recordOf({{1, 3}, {2, 0}}), recordOf({{1}})));
}

// (1 + i) I: the determinant (1 + i)^n, 2^(n/2) times a unit.
std::pair<MatrixField, MatrixField> diagonalOnePlusI(int order)
{
    return {identity(order), identity(order)};
}

TEST(ExactDeterminant, GaussianIntegersByTheWork)
{
    const auto [re, im] = diagonalOnePlusI(200);
    EXPECT_EQ(exactDeterminant(re, im), std::complex<double>(std::ldexp(1.0, 100), 0.0));
    const auto [re2, im2] = diagonalOnePlusI(202);
    EXPECT_EQ(exactDeterminant(re2, im2), std::complex<double>(0.0, std::ldexp(1.0, 101)));
    // The bound is on the order and the cells' size together.
    EXPECT_LE(exactDeterminantWork(re, im), kMaxExactDeterminantWork);
    MatrixField large = re;
    for (FieldColumn& column : large.columns) column.values.front() = 1e15;
    EXPECT_GT(exactDeterminantWork(large, im), kMaxExactDeterminantWork);
    EXPECT_FALSE(exactDeterminant(large, im));
    const auto [re600, im600] = diagonalOnePlusI(600);
    EXPECT_GT(exactDeterminantWork(re600, im600), kMaxExactDeterminantWork);
    EXPECT_FALSE(exactDeterminant(re600, im600));
}

TEST(ExactDeterminant, GaussianIntegersAnswerThePoll)
{
    // Cells up to 2^52: several primes, the poll asked before each.
    Columns columns(40, std::vector<double>(40));
    unsigned state = 99;
    for (auto& column : columns)
        for (double& cell : column) {
            state = state * 1103515245u + 12345u;
            cell = std::ldexp(double(state >> 8), 28);
        }
    const MatrixField re = recordOf(columns);
    const MatrixField im = identity(40);
    int polls = 0;
    ASSERT_TRUE(exactDeterminant(re, im, [&polls] { ++polls; }));
    EXPECT_GE(polls, 30);
    struct Stop {};
    int asked = 0;
    EXPECT_THROW(exactDeterminant(re, im, [&asked] { if (++asked == 3) throw Stop(); }), Stop);
    EXPECT_EQ(asked, 3);
}

} // namespace
