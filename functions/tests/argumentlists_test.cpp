/*
 * Checks functions that take argument lists of varying length, fed with plain numbers, matrices
 * and mixtures of both. The fixture stores three named matrices first, so formulas can use them by
 * name. Successful formulas run through eval and are compared by value, while failures are
 * compared with the full error text, including how the call's arguments are shown. Some failures
 * are provoked by pushing the arguments directly with call.
 */
#include "matrixalgebra/tests/matrixfixture.h"

namespace {

class ArgumentListsTest : public MatrixTest {
protected:
    ArgumentListsTest()
    {
        byRows("M", {{2, 3, 4}});
        byRows("N", {{-1}, {-5}});
        byRows("Z", {{1, 2}}, {{7, 7}});
    }
};

TEST_F(ArgumentListsTest, StatisticsOverNumbersAndMatrices)
{
    // A matrix counts as its single elements: mean(1;M) is (1+2+3+4)/4 = 2.5, not the mean of 1
    // and 3. ssd divides by n-1: for 1;2;3;4;7 the squares sum to 21.2, and the root of 21.2/4 is
    // 2.302. One lone value gives 0.
    const struct {
        const char* formula;
        double value;
    } cases[] = {
        {"max(1;5;3)", 5},
        {"max(N;0)", 0},
        {"min(N;0)", -5},
        {"max(M)", 4},
        {"min(-3)", -3},
        {"mean(1;2;3)", 2},
        {"mean(1;M)", 2.5},
        {"mean(M;1)", 2.5},
        {"ssd(1;2;3)", 1},
        {"ssd(5)", 0},
        {"ssd(M)", 1},
        {"ssd(1;M;7)", 2.3021728866442674},
    };
    for (const auto& c : cases) {
        // Overwritten before each run, so a type left by the previous case cannot pass the check
        // below.
        state.resultType = 99;
        EXPECT_NEAR(eval(c.formula), c.value, 1e-14) << c.formula;
        EXPECT_EQ(state.evalErrorText, QString()) << c.formula;
        EXPECT_EQ(state.resultType, ResultType::Decimal) << c.formula;
    }
}

TEST_F(ArgumentListsTest, Polynomials)
{
    // The second argument is the exponent of the first coefficient: polynom(2;1;1;2;3) is 1*2 +
    // 2*4 + 3*8 = 34.
    const struct {
        const char* formula;
        double re, im;
    } cases[] = {
        {"polynom(2;0;1;1)", 3, 0},        {"polynom(2;1;3)", 6, 0},
        {"polynom(2;0;1;2;3)", 17, 0},     {"polynom(2;1;1;2;3)", 34, 0},
        {"polynom(i;0;1;0;1)", 0, 0},      {"polynom(1+i;0;0;1)", 1, 1},
        {"polynom(2;0;M)", 2 + 6 + 16, 0}, // the coefficients as one matrix
        {"polynom(2;0;1+i;i)", 1, 3},
    };
    for (const auto& c : cases) {
        double im = 0;
        EXPECT_NEAR(eval(c.formula, &im), c.re, 1e-12) << c.formula;
        EXPECT_NEAR(im, c.im, 1e-12) << c.formula;
        EXPECT_EQ(state.evalErrorText, QString()) << c.formula;
        EXPECT_EQ(state.resultType, ResultType::Decimal) << c.formula;
    }
    // With a matrix as the base the polynomial is taken element by element: 1+x turns 2, 3, 4 into
    // 3, 4, 5.
    EXPECT_EQ(matrixResult("polynom(M;0;1;1)"), (Columns{{3, 4, 5}}));
    EXPECT_EQ(matrixResult("polynom(-M;0;0;1)"), (Columns{{-2, -3, -4}}));
}

// In the direct calls the last number is the count of the arguments before it, so it does not
// appear in the text shown.
TEST_F(ArgumentListsTest, FailuresShowTheCall)
{
    const QString realOnly = "Only real Exponents are supported.";
    // polynom shows its arguments, a matrix as "...".
    call("POLYNOM", {num(2), num(1, 1), num(3), num(3)});
    EXPECT_EQ(state.evalErrorText,
              failure(realOnly, "POLYNOM", QStringLiteral("2;1 + i\u00B71;3")));
    // a 1 x 1 matrix is its value; a larger one is refused
    call("POLYNOM", {num(2), mat(byRows("S", {{1, 2}})), num(3), num(3)});
    EXPECT_EQ(state.evalErrorText, failure(realOnly, "POLYNOM", "2;S;3"));
    eval("polynom(-2;0,5;1)");
    EXPECT_EQ(state.evalErrorText,
              failure(platformText(checked::ArithmeticError::Kind::InvalidArgument), "POLYNOM",
                      "-2;0.5;1"));
    // min and max show every argument, a named matrix by its name.
    call("MIN", {num(4), mat(4711), num(2)});
    EXPECT_EQ(state.evalErrorText,
              failure(platformText(checked::ArithmeticError::Kind::SubscriptOutOfRange), "MIN",
                      "4;..."));
    call("MAX", {mat(byRows("A", {{1, 9}})), mat(4711), num(2)});
    EXPECT_TRUE(state.evalErrorText.endsWith(ComBas::resText(3937, QStringList{"MAX", "A;..."})));
    // Complex values have no order and no real mean: refused, with the whole call.
    const struct {
        const char* formula;
        const char* name;
        QString shown;
    } complexCases[] = {
        {"min(2+7i;3)", "MIN", QStringLiteral("2 + i\u00B77;3")},
        {"max(Z;1)", "MAX", "Z;1"},
        {"mean(2+5i)", "MEAN", QStringLiteral("2 + i\u00B75")},
        {"ssd(Z;Z)", "SSD", "Z;Z"},
    };
    for (const auto& c : complexCases) {
        eval(c.formula);
        EXPECT_EQ(state.evalErrorText, failure(refusal(3973, c.name), c.name, c.shown))
            << c.formula;
    }
}

} // namespace
