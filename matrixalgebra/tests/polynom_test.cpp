#include "matrixalgebra/polynom.h"

#include "matrixalgebra/tests/matrixfixture.h"

#include <algorithm>
#include <cmath>

namespace {

using Kind = checked::ArithmeticError::Kind;
using modMathGeneral::polynom;
using Values = std::vector<double>;

// Coefficients in reverse order of writing, as the function library passes them.
std::vector<double> reversed(std::vector<double> v)
{
    std::reverse(v.begin(), v.end());
    return v;
}

class PolynomTest : public MatrixTest {
protected:
    modMathGeneral::PolynomResult numbers(double x, double xIm, double s,
                                          std::vector<double> coefficients,
                                          std::vector<double> coefficientsIm = {})
    {
        coefficientsIm.resize(coefficients.size());
        return polynom(state, x, xIm, false, reversed(coefficients), reversed(coefficientsIm),
                       false, s);
    }

    // The coefficients as one matrix, written in the first coefficient's slot.
    modMathGeneral::PolynomResult withMatrix(double x, int coefficients, int coefficientsIm = 0)
    {
        return polynom(state, x, 0, false, Values{99, double(coefficients)},
                       Values{0, double(coefficientsIm)}, true, 0);
    }

    Columns rowsOfId(double id) const
    {
        return transposed(columnsOf(state.matrices.field(int(id))));
    }
};

TEST_F(PolynomTest, PointsAndCoefficientsGiveANumber)
{
    const struct {
        double x, xIm, s;
        std::vector<double> coefficients, coefficientsIm;
        double re, im;
    } cases[] = {
        {2, 0, 0, {1, 2, 3}, {}, 17, 0},
        {2, 0, 1, {1, 2, 3}, {}, 34, 0},
        {2, 0, -1, {4}, {}, 2, 0},
        {-2, 0, 0, {0, 0, 1}, {}, 4, 0},
        {0, 1, 0, {1, 0, 1}, {}, 0, 0}, // 1 + i^2
        {0, 1, 0, {1}, {}, 1, 0},       // i^0 is 1 + 0i
        {1, 1, 0, {0, 1}, {}, 1, 1},
        {1, -1, 0, {0, 1}, {}, 1, -1}, // a negative imaginary part
                                       // takes the complex path
        {0, 0, 0, {5, 1}, {}, 5, 0},   // 0^0 is 1
        {2, 0, 0, {1, 0}, {0, 1}, 1, 2},
    };
    for (const auto& c : cases) {
        const auto r = numbers(c.x, c.xIm, c.s, c.coefficients, c.coefficientsIm);
        EXPECT_EQ(state.evalErrorText, QString());
        EXPECT_FALSE(r.isMatrix);
        EXPECT_NEAR(r.re, c.re, 1e-12) << c.x << "," << c.xIm << " s=" << c.s;
        EXPECT_NEAR(r.im, c.im, 1e-12) << c.x << "," << c.xIm << " s=" << c.s;
    }
}

TEST_F(PolynomTest, MatricesOfPointsAndOfCoefficients)
{
    // The values have the shape of the points: a column, a 2 x 3 matrix, a 1 x 1 matrix.
    const int points = byRows("P", {{1}, {2}, {3}});
    auto r = polynom(state, points, 0, true, Values{1, 0}, Values{0, 0}, false, 0);
    ASSERT_TRUE(r.isMatrix);
    EXPECT_EQ(rowsOfId(r.re), (Columns{{1}, {2}, {3}}));
    EXPECT_LE(r.im, 0); // real
    r = polynom(state, byRows("Q", {{1, 2, 3}, {4, 5, 6}}), 0, true, Values{1, 1}, Values{0, 0},
                false, 0); // 1 + x
    ASSERT_TRUE(r.isMatrix);
    EXPECT_EQ(rowsOfId(r.re), (Columns{{2, 3, 4}, {5, 6, 7}}));
    r = polynom(state, byRows("S", {{2}}), 0, true, Values{3, 2, 1}, Values{0, 0, 0}, false, 0);
    ASSERT_TRUE(r.isMatrix);
    EXPECT_EQ(rowsOfId(r.re), (Columns{{17}}));

    // A complex column of points (i; 1) squared.
    const int z = byRows("Z", {{0}, {1}}, {{1}, {0}});
    r = polynom(state, z, state.matrices.field(z).imagIndex, true, Values{1, 0, 0}, Values{0, 0, 0},
                false, 0);
    ASSERT_TRUE(r.isMatrix);
    ASSERT_GT(r.im, 0);
    EXPECT_EQ(rowsOfId(r.re), (Columns{{-1}, {1}}));
    EXPECT_EQ(rowsOfId(r.im), (Columns{{0}, {0}}));

    r = withMatrix(2, byRows("C", {{1, 2, 3}}));
    EXPECT_FALSE(r.isMatrix);
    EXPECT_EQ(r.re, 17.0);
    r = withMatrix(2, byRows("K", {{1}, {2}, {3}})); // a column is one set too
    EXPECT_EQ(r.re, 17.0);
    r = withMatrix(2, byRows("C2", {{1, 2, 3}, {0, 0, 1}}));
    ASSERT_TRUE(r.isMatrix);
    EXPECT_EQ(rowsOfId(r.re), (Columns{{17}, {4}}));
    // Two sets at two points: a row per set, a column per point; complex points as well.
    r = polynom(state, byRows("P2", {{1}, {2}}), 0, true, Values{99, double(byRows("C3", {{1, 2, 3}, {0, 0, 1}}))},
                Values{0, 0}, true, 0);
    ASSERT_TRUE(r.isMatrix);
    EXPECT_EQ(rowsOfId(r.re), (Columns{{6, 17}, {1, 4}}));
    const int zz = byRows("ZZ", {{1, 2}}, {{1, 0}}); // 1 + i and 2
    r = polynom(state, zz, state.matrices.field(zz).imagIndex, true,
                Values{99, double(byRows("C4", {{1, 2, 3}, {0, 0, 1}}))}, Values{0, 0}, true, 0);
    ASSERT_TRUE(r.isMatrix);
    ASSERT_GT(r.im, 0);
    EXPECT_EQ(rowsOfId(r.re), (Columns{{3, 17}, {0, 4}})); // 1 + 2(1+i) + 3(2i) = 3 + 8i
    EXPECT_EQ(rowsOfId(r.im), (Columns{{8, 0}, {2, 0}}));
    const int complexSet = byRows("CI", {{1, 0}}, {{0, 1}}); // 1 + i*x
    r = withMatrix(2, complexSet, state.matrices.field(complexSet).imagIndex);
    EXPECT_EQ(r.re, 1.0);
    EXPECT_EQ(r.im, 2.0);
}

// Powers that leave the range before their coefficients bring them back, and parts of very
// different sizes, beside mpmath at 50 digits (INFINITY: the value lies beyond the range, and the call overflows).
struct PolynomReference {
    double x, xIm, s;
    std::vector<double> coefficients;
    double re, im;
};

const PolynomReference kRangeReferences[] = {
#include "tests/data/mpmath/polynom.inc"
};

TEST_F(PolynomTest, PowersBeyondTheRangeWithTermsInside)
{
    for (const PolynomReference& c : kRangeReferences) {
        if (std::isinf(c.re) || std::isinf(c.im)) {
            EXPECT_THROW(numbers(c.x, c.xIm, c.s, c.coefficients), checked::ArithmeticError)
                << c.x;
            continue;
        }
        const auto r = numbers(c.x, c.xIm, c.s, c.coefficients);
        EXPECT_EQ(state.evalErrorText, QString());
        // Each part to its own digits: a tiny one beside a huge one too.
        EXPECT_NEAR(r.re, c.re, 4e-16 * std::fabs(c.re)) << c.x << " s=" << c.s;
        EXPECT_NEAR(r.im, c.im, 4e-16 * std::fabs(c.im)) << c.x << " s=" << c.s;
    }
    // Each point has a scale of its own.
    const auto r = polynom(state, byRows("F", {{1e-200}, {3}}), 0, true, Values{1e300},
                           Values{0}, false, 2);
    ASSERT_TRUE(r.isMatrix);
    const Columns rows = rowsOfId(r.re);
    EXPECT_NEAR(rows[0][0], 1e-100, 1e-115);
    EXPECT_NEAR(rows[1][0], 9e300, 4e285);
}

TEST_F(PolynomTest, FailingPowersAndMissingMatrices)
{
    const struct {
        double x, s;
        Kind kind;
    } cases[] = {
        {-2, 0.5, Kind::InvalidArgument},
        {0, -1, Kind::DivisionByZero},
        {1e200, 0, Kind::Overflow},
    };
    for (const auto& c : cases) {
        try {
            numbers(c.x, 0, c.s, {1, 1, 1});
            ADD_FAILURE() << c.x;
        } catch (const checked::ArithmeticError& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.x;
        }
    }
    EXPECT_THROW(polynom(state, 4711, 0, true, Values{1}, Values{0}, false, 0),
                 checked::ArithmeticError);
    EXPECT_THROW(withMatrix(2, 4711), checked::ArithmeticError);
    // Columns of unequal lengths (an imported file) are no coefficient sets, nor points of
    // one shape.
    const int ragged = namedMatrix("R", Columns{{1, 2}, {3}});
    EXPECT_THROW(withMatrix(2, ragged), checked::ArithmeticError);
    EXPECT_THROW(polynom(state, ragged, 0, true, Values{1}, Values{0}, false, 0),
                 checked::ArithmeticError);
}

} // namespace
