/*
 * Formulas given as text run against a small set of named matrices, and the tests compare numbers,
 * matrices, error texts and result types. The fixture defines the matrices anew for each test. An
 * evaluation returns the real part, hands out the imaginary part through a pointer, and leaves its
 * error text and result type in the shared state, so these must be read before the next
 * evaluation.
 */
#include "matrixalgebra/tests/matrixfixture.h"

#include <cmath>

namespace {

class MatrixFunctionsTest : public MatrixTest {
protected:
    MatrixFunctionsTest()
    {
        byRows("A", {{1, -2}, {3, 4}});
        byRows("C", {{3}, {4}});
        byRows("T", {{1, 2}, {3, 4}, {5, 6}});
        // The second list holds the imaginary parts: Z is the row (3i, 4) and ZA has 1+i and 4+2i
        // on its diagonal.
        byRows("Z", {{0, 4}}, {{3, 0}});
        byRows("ZA", {{1, 2}, {3, 4}}, {{1, 0}, {0, 2}});
        byRows("X", {{1}, {0}, {0}});
        byRows("Y", {{0, 1, 0}});
        byRows("YC", {{0, 1, 0}}, {{0, 0, 1}});
        byRows("V2", {{1}, {2}});
    }

    // The number is dropped. The tests compare only how the text begins, since more can follow the
    // refusal.
    QString errorOf(const QString& formula)
    {
        eval(formula);
        return state.evalErrorText;
    }
};

TEST_F(MatrixFunctionsTest, EvenlySpacedValues)
{
    // The end value is left out: the step is (1-0)/5 = 0.2, so the last of the five values is 0.8.
    expectNear(matrixResult("lspace(0;1;5)"), {{0}, {0.2}, {0.4}, {0.6}, {0.8}}, 1e-15);
    const Columns hundred = matrixResult("lspace(0;1)");
    ASSERT_EQ(hundred.size(), 100u);
    // Without a count there are 100 values. The outer index is the row, despite the type's name.
    EXPECT_DOUBLE_EQ(hundred[99][0], 0.99);
    EXPECT_TRUE(errorOf("lspace(0;1;2+i)").startsWith(refusal(3973, "LSPACE")));
    EXPECT_TRUE(errorOf("lspace(0;1;A)").startsWith(refusal(3974, "LSPACE")));
    EXPECT_TRUE(errorOf("lspace(0;1;0)").startsWith(ComBas::resText(3537, QStringLiteral("0"))));
}

TEST_F(MatrixFunctionsTest, NormsTraceAndLength)
{
    struct Case {
        const char* formula;
        double value;
    };
    // For A the row sums of absolute values are 3 and 7, the column sums 4 and 6. A number selects
    // a vector norm: with 0.5, C gives (sqrt(3) + sqrt(4))^2.
    const Case cases[] = {
        {"norm(A;rs)", 7},  {"norm(A;ZS)", 7},  {"norm(A;cs)", 6},   {"norm(A;ss)", 6},
        {"norm(A;F)", std::sqrt(30.0)},         {"norm(A;max)", 4},  {"norm(C;2)", 5},
        {"norm(C)", 7},     {"norm(Z;2)", 5},   {"norm(3+4i)", 5},   {"norm(ZA;max)", std::sqrt(20.0)},
        {"length(C)", 5},   {"tr(A)", 5},       {"norm(C;0.5)", std::pow(std::sqrt(3.0) + 2.0, 2)},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(eval(c.formula), c.value, 1e-13) << c.formula;
        EXPECT_EQ(state.evalErrorText, QString()) << c.formula;
    }
    EXPECT_EQ(eval("length(transpose(C))"), 5.0); // a number, although transpose set a matrix
    EXPECT_EQ(state.resultType, ResultType::Decimal);
    double im = 0;
    EXPECT_EQ(eval("tr(ZA)", &im), 5.0);
    EXPECT_EQ(im, 3.0);

    EXPECT_TRUE(errorOf("norm(A;x)").startsWith("Unknown norm type argument: \\b\\cf2 x\\b0\\cf0 "));
    // A numeric norm type needs a vector, and A is 2 x 2.
    EXPECT_TRUE(errorOf("norm(A;2)").startsWith("Argument is not a vector!"));
    EXPECT_TRUE(errorOf("tr(T)").startsWith("Argument is not a quadratic matrix!"));
    EXPECT_TRUE(errorOf("tr(5)").startsWith(refusal(3975, "TR")));
    EXPECT_TRUE(errorOf("norm(C;0)").startsWith(
        platformText(checked::ArithmeticError::Kind::DivisionByZero)));
}

TEST_F(MatrixFunctionsTest, CrossProducts)
{
    // X is a column and Y a row: both orientations are accepted, and the result is a column.
    EXPECT_EQ(matrixResult("vecProd(X;Y)"), (Columns{{0}, {0}, {1}}));
    Columns im;
    EXPECT_EQ(matrixResult("vecProd(X;YC)", &im), (Columns{{0}, {0}, {1}}));
    // YC is e2 + i*e3, and e1 x e3 = -e2 gives the imaginary part.
    EXPECT_EQ(im, (Columns{{0}, {-1}, {0}}));
    EXPECT_TRUE(errorOf("vecProd(V2;X)").startsWith("Arguments must be 3 dimensional vectors!"));
    EXPECT_TRUE(errorOf("vecProd(X;V2)").startsWith("Arguments must be 3 dimensional vectors!"));
    EXPECT_TRUE(errorOf("vecProd(A;X)").startsWith("At least on argument is not vector!"));
    EXPECT_TRUE(errorOf("vecProd(5;X)").startsWith(ComBas::resText(3944, "1")));
    EXPECT_TRUE(errorOf("vecProd(X;5)").startsWith(ComBas::resText(3944, "2")));
}

TEST_F(MatrixFunctionsTest, TransposeFlipAndPolarForm)
{
    double im = 0;
    EXPECT_EQ(eval("transpose(2+3i)", &im), 2.0);
    EXPECT_EQ(im, 3.0);
    EXPECT_EQ(matrixResult("transpose(T)"), (Columns{{1, 3, 5}, {2, 4, 6}}));
    Columns imag;
    EXPECT_EQ(matrixResult("transpose(Z)", &imag), (Columns{{0}, {4}}));
    // The transpose does not conjugate: 3i stays 3i.
    EXPECT_EQ(imag, (Columns{{3}, {0}}));
    EXPECT_EQ(matrixResult("flip(T; LR)"), (Columns{{2, 1}, {4, 3}, {6, 5}}));
    // Without a direction the order of the rows is reversed; LR reverses the values within each
    // row.
    EXPECT_EQ(matrixResult("flip(T)"), (Columns{{5, 6}, {3, 4}, {1, 2}}));
    EXPECT_EQ(eval("flip(3+i)", &im), 3.0);
    EXPECT_EQ(im, 1.0);
    // The functions work on copies, so T itself must be unchanged.
    EXPECT_EQ(rowsOf("T"), (Columns{{1, 2}, {3, 4}, {5, 6}}));

    // The value stays the complex number; the result type shows it in polar form.
    EXPECT_EQ(eval("euler(-1)", &im), -1.0);
    EXPECT_EQ(im, 0.0);
    EXPECT_EQ(state.resultType, ResultType::Polar);
    EXPECT_EQ(eval("2*euler(1+i)", &im), 2.0);
    EXPECT_EQ(im, 2.0);
    EXPECT_TRUE(errorOf("euler(A)").startsWith(refusal(3974, "EULER")));
}

TEST_F(MatrixFunctionsTest, DataTypes)
{
    eval("setdatatype(ZA;xy)");
    EXPECT_EQ(state.evalErrorText, QString());
    EXPECT_EQ(state.resultType, ResultType::Command);
    const int id = *state.matrices.findMatrix("ZA");
    EXPECT_EQ(state.matrices.field(id).dataType, "xy");
    // A complex matrix is two linked fields, and both must carry the same type.
    EXPECT_EQ(state.matrices.field(state.matrices.field(id).imagIndex).dataType, "xy");
    eval("setdatatype(ZA)");
    EXPECT_EQ(state.matrices.field(id).dataType, "yy");
    EXPECT_TRUE(errorOf("setdatatype(5;x)")
                    .startsWith("SETDATATYPE: First argument must be a matrix."));
}

} // namespace
