/*
 * Checks the making, transposing, zeroing and reducing of matrices on small records whose results
 * can be worked out by hand. Expected matrices are written as lists of columns, not rows, and
 * compared through columnsOf. Calls that must fail go through failureOf, which turns the thrown
 * error into its kind.
 */
#include "matrixstore/constructors.h"
#include "matrixalgebra/reductions.h"
#include "matrixalgebra/tests/records.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Kind = checked::ArithmeticError::Kind;
using namespace modMathMatrix;

MatrixField matrix(const Columns& columns)
{
    return recordOf(columns);
}

// ADD_FAILURE marks the test as failed but does not stop it, so a value must still be returned;
// TypeMismatch is a kind that no test here expects. Exceptions of other types pass through.
template <class F> Kind failureOf(F f)
{
    try {
        f();
    } catch (const checked::ArithmeticError& e) {
        return e.kind();
    }
    ADD_FAILURE() << "no failure";
    return Kind::TypeMismatch;
}

TEST(MakeMatrix, KindsAndShapes)
{
    const std::vector<double> pair{3, 4};
    const std::vector<double> three{1, 2, 3};
    // The numbers passed are last indices, not counts: "empty" with 0 and 4 gives one column of
    // five rows. For "unitvec" they are the last row and the row of the 1. "arrayedmatrix" fills
    // column by column and pads with 0, so 1, 2, 3 become the columns (1, 2) and (3, 0).
    struct Case {
        MatrixField made;
        Columns expected;
    } cases[] = {
        {makeMatrix(u"ID", 2, 0), {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
        {makeMatrix(u"Identity", 0, 0), {{1}}},
        {makeMatrix(u"empty", 0, 4), {{0, 0, 0, 0, 0}}},
        {makeMatrix(u"EMPTY", 1, 1, 7.0), {{7, 7}, {7, 7}}},
        {makeMatrix(u"unitvec", 3, 0), {{1, 0, 0, 0}}},
        {makeMatrix(u"arrayedMatrix", 1, 0, pair), {{3}, {4}}},
        {makeMatrix(u"arrayedmatrix", 1, 1, three), {{1, 2}, {3, 0}}},
        {makeMatrix(u"matrix", 1, 1), {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(columnsOf(c.made), c.expected);
        EXPECT_TRUE(c.made.name.isEmpty() && c.made.dataType.isEmpty());
        EXPECT_EQ(c.made.imagIndex, 0);
    }
}

TEST(MakeMatrix, BadIndicesAndHugeSizesFail)
{
    EXPECT_EQ(failureOf([] { makeMatrix(u"unitvec", 2, 3); }), Kind::SubscriptOutOfRange);
    EXPECT_EQ(failureOf([] { makeMatrix(u"unitvec", 2, -1); }), Kind::SubscriptOutOfRange);
    EXPECT_EQ(failureOf([] { makeMatrix(u"empty", -1, 0); }), Kind::SubscriptOutOfRange);
    EXPECT_EQ(failureOf([] { makeMatrix(u"id", 100000, 0); }), Kind::OutOfMemory);
    // Last index 9999 means 10000 rows and columns, that is 100 million doubles or 800 MB, and
    // must already be refused.
    EXPECT_EQ(failureOf([] { makeMatrix(u"empty", 9999, 9999); }), Kind::OutOfMemory);
}

TEST(TransposeMatrix, ExchangesRowsAndColumnsAndDropsTexts)
{
    MatrixField m = matrix({{1, 4}, {2, 5}, {3, 6}}); // rows (1,2,3), (4,5,6)
    m.name = QStringLiteral("A");
    m.imagIndex = 7;
    const MatrixField t = transposeMatrix(m);
    EXPECT_EQ(columnsOf(t), (Columns{{1, 2, 3}, {4, 5, 6}}));
    EXPECT_TRUE(t.name.isEmpty());
    EXPECT_EQ(t.imagIndex, 0);
    EXPECT_EQ(columnsOf(transposeMatrix(t)), columnsOf(m));
    EXPECT_EQ(failureOf([] { transposeMatrix(MatrixField{}); }), Kind::SubscriptOutOfRange);
}

TEST(ZeroedMatrix, KeepsShapeAndFields)
{
    MatrixField m = matrix({{1, 2}, {3, 4}});
    m.name = QStringLiteral("A");
    m.columns[0].header = QStringLiteral("f.txt");
    const MatrixField zeroed = zeroedMatrix(u"1", m);
    EXPECT_EQ(columnsOf(zeroed), (Columns{{0, 0}, {0, 0}}));
    EXPECT_EQ(zeroed.name, "A");
    EXPECT_EQ(zeroed.columns[0].header, "f.txt");
    // The word "0" leaves the values as they are, while "1" above clears them.
    EXPECT_EQ(columnsOf(zeroedMatrix(u"0", m)), columnsOf(m));
}

TEST(MatrixFunction, Reductions)
{
    const MatrixField m = matrix({{1, -7}, {9, 3}, {2, 4}});
    EXPECT_EQ(matrixFunction(u"max", m), 9);
    EXPECT_EQ(matrixFunction(u"MIN", m), -7);
    EXPECT_EQ(matrixFunction(u"max", matrix({{-5}, {-2}})), -2); // signed, not by magnitude
    EXPECT_EQ(matrixFunction(u"nothing", m), 0);

    double count = 0;
    ImaginaryPart imag;
    const MatrixField im = matrix({{1, 1}, {1, 1}, {0, 5}});
    // Only the address is stored, so im must live until the call below is done.
    imag.record = &im;
    // The real cells add up to 1 - 7 + 9 + 3 + 2 + 4 = 12, the imaginary ones to 1 + 1 + 1 + 1 + 0
    // + 5 = 9.
    EXPECT_EQ(matrixFunction(u"SUM", m, count, imag), 12);
    EXPECT_EQ(imag.result, 9);
    EXPECT_EQ(count, 6);
    ImaginaryPart real;
    EXPECT_EQ(matrixFunction(u"prod", matrix({{2, 3, 4}}), count, real), 24);
    EXPECT_EQ(count, 9); // the count is never reset
    EXPECT_EQ(failureOf([] { matrixFunction(u"max", MatrixField{}); }), Kind::SubscriptOutOfRange);
}

} // namespace
