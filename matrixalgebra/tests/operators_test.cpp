#include "matrixalgebra/tests/matrixfixture.h"

#include "services/progress.h"

namespace {

const QString kDimensions = "Matrix dimensions must be equal!";
const QString kQuadratic = "Matrix must be quadratic";
const QString kExponent = "The exponent of a matrix must be a real whole number ≥ 0";

class OperatorsTest : public MatrixTest {
protected:
    OperatorsTest()
    {
        byRows("R", {{1, 2, 3}});
        byRows("R2", {{4, 5, 6}});
        byRows("C", {{4}, {5}, {6}});
        byRows("C1", {{1}, {2}, {3}});
        byRows("S", {{2}});
        byRows("A", {{1, 2, 3}, {4, 5, 6}});
        byRows("B", {{1, 0}, {0, 1}, {2, 2}});
        byRows("Q", {{1, 2}, {3, 4}});
        byRows("Z", {{1, 2}, {3, 4}}, {{5, 6}, {7, 8}});
        byRows("V", {{0}, {1}}, {{1}, {0}}); // the column (i; 1)
    }
};

// Products: the vector rule, shapes that fit and shapes that do not.
TEST_F(OperatorsTest, ProductsFollowTheVectorRule)
{
    struct Case {
        const char* formula;
        Columns rows;      // empty: a number result
        double number = 0; // the number result
    };
    const Case cases[] = {
        {"R*C", {}, 32},
        {"C1*C", {}, 32},
        {"R*R2", {}, 32},
        {"C1*R2", {{4, 5, 6}, {8, 10, 12}, {12, 15, 18}}},
        {"S*S", {}, 4},
        {"C*S", {{8}, {10}, {12}}},
        {"S*R2", {{8, 10, 12}}},
        {"A*B", {{7, 8}, {16, 17}}},
        {"-Q*2", {{-2, -4}, {-6, -8}}},
        {"2*Q", {{2, 4}, {6, 8}}},
    };
    for (const Case& c : cases) {
        if (c.rows.empty()) {
            EXPECT_EQ(eval(c.formula), c.number) << c.formula;
            EXPECT_EQ(state.evalErrorText, QString()) << c.formula;
            EXPECT_NE(state.resultType, ResultType::MatrixStored) << c.formula;
        } else {
            EXPECT_EQ(matrixResult(c.formula), c.rows) << c.formula;
        }
    }
    for (const char* formula : {"S*C", "A*A", "C+R", "A/Q"}) {
        eval(formula);
        EXPECT_EQ(state.evalErrorText, kDimensions) << formula;
    }
}

TEST_F(OperatorsTest, ElementWiseSumsDifferencesAndQuotients)
{
    EXPECT_EQ(matrixResult("C1+C"), (Columns{{5}, {7}, {9}}));
    EXPECT_EQ(matrixResult("-Q+Q*2"), (Columns{{1, 2}, {3, 4}}));
    EXPECT_EQ(matrixResult("R2/R"), (Columns{{4, 2.5, 2}}));
    EXPECT_EQ(matrixResult("Q/2"), (Columns{{0.5, 1}, {1.5, 2}}));
    EXPECT_EQ(matrixResult("12/Q"), (Columns{{12, 6}, {4, 3}}));
    EXPECT_EQ(matrixResult("1-Q"), (Columns{{0, -1}, {-2, -3}}));
    eval("R/(R-R)");
    EXPECT_EQ(state.evalErrorText, platformText(checked::ArithmeticError::Kind::DivisionByZero));
    eval("Q*1E300*1E300");
    EXPECT_EQ(state.evalErrorText, platformText(checked::ArithmeticError::Kind::Overflow));
}

// Products of large matrices (whole numbers: every sum exact) are the sums of their definition,
// real, complex and mixed; a value beyond the range is the overflow of a small product.
TEST_F(OperatorsTest, LargeProductsAreTheSumsOfTheirDefinition)
{
    const int rows = 40, inner = 35, cols = 45;
    const auto whole = [](int rowCount, int colCount, int seed) {
        Columns m(static_cast<size_t>(rowCount), std::vector<double>(static_cast<size_t>(colCount)));
        for (int r = 0; r < rowCount; ++r)
            for (int c = 0; c < colCount; ++c)
                m[size_t(r)][size_t(c)] = (r * 7 + c * 3 + seed) % 19 - 9;
        return m;
    };
    const Columns lr = whole(rows, inner, 1), li = whole(rows, inner, 5);
    const Columns rr = whole(inner, cols, 2), ri = whole(inner, cols, 11);
    byRows("L", lr);
    byRows("ZL", lr, li);
    byRows("R", rr);
    byRows("ZR", rr, ri);
    struct Case {
        const char* formula;
        bool leftComplex, rightComplex;
    };
    for (const Case& c : {Case{"L*R", false, false}, Case{"ZL*ZR", true, true},
                          Case{"L*ZR", false, true}, Case{"ZL*R", true, false}}) {
        Columns re(static_cast<size_t>(rows), std::vector<double>(static_cast<size_t>(cols)));
        Columns im = re;
        for (int r = 0; r < rows; ++r)
            for (int j = 0; j < cols; ++j)
                for (int k = 0; k < inner; ++k) {
                    const size_t i = size_t(r), n = size_t(k), m = size_t(j);
                    const std::complex<double> a(lr[i][n], c.leftComplex ? li[i][n] : 0);
                    const std::complex<double> b(rr[n][m], c.rightComplex ? ri[n][m] : 0);
                    re[size_t(r)][size_t(j)] += (a * b).real();
                    im[size_t(r)][size_t(j)] += (a * b).imag();
                }
        Columns gotIm;
        EXPECT_EQ(matrixResult(c.formula, &gotIm), re) << c.formula;
        if (c.leftComplex || c.rightComplex) {
            EXPECT_EQ(gotIm, im) << c.formula;
        }
    }
    byRows("H", Columns(static_cast<size_t>(rows), std::vector<double>(static_cast<size_t>(rows), 1e200)));
    byRows("H2", {{1e200, 1e200}, {1e200, 1e200}});
    eval("H2*H2");
    const QString overflow = state.evalErrorText;
    EXPECT_NE(overflow, QString());
    eval("H*H");
    EXPECT_EQ(state.evalErrorText, overflow);
}

TEST_F(OperatorsTest, ComplexMatricesAndNumbers)
{
    struct Case {
        const char* formula;
        Columns re, im;
    };
    const Case cases[] = {
        {"Z-1", {{0, 1}, {2, 3}}, {{5, 6}, {7, 8}}},
        {"1-Z", {{0, -1}, {-2, -3}}, {{-5, -6}, {-7, -8}}},
        {"Z-i", {{1, 2}, {3, 4}}, {{4, 5}, {6, 7}}},
        {"Q*i", {{0, 0}, {0, 0}}, {{1, 2}, {3, 4}}},
        {"Z+Q", {{2, 4}, {6, 8}}, {{5, 6}, {7, 8}}},
        {"Z*Q", {{7, 10}, {15, 22}}, {{23, 34}, {31, 46}}},
        {"Z/(1+i)", {{3, 4}, {5, 6}}, {{2, 2}, {2, 2}}},
    };
    for (const Case& c : cases) {
        Columns im;
        EXPECT_EQ(matrixResult(c.formula, &im), c.re) << c.formula;
        EXPECT_EQ(im, c.im) << c.formula;
    }
    double imag = 1;
    EXPECT_EQ(eval("V^2", &imag), 0.0); // i*i + 1*1, no conjugation
    EXPECT_EQ(imag, 0.0);
    eval("Z*R");
    EXPECT_EQ(state.evalErrorText, kDimensions);
}

// Powers whose values neither overflow nor vanish, with exponents up to the largest 32-bit
// number: the work is bounded, the values exact where they are whole.
TEST_F(OperatorsTest, HighPowersWhoseValuesStayFinite)
{
    byRows("P", {{0, 1}, {1, 0}});
    byRows("U", {{1, 0, 0}});
    byRows("H", {{0.6}, {0.8}});
    EXPECT_EQ(matrixResult("P^2147483647"), (Columns{{0, 1}, {1, 0}}));
    EXPECT_EQ(matrixResult("P^2000000000"), (Columns{{1, 0}, {0, 1}}));
    EXPECT_EQ(matrixResult("P^1001"), (Columns{{0, 1}, {1, 0}}));
    EXPECT_EQ(eval("U^2147483646"), 1.0);
    EXPECT_EQ(matrixResult("U^2147483647"), (Columns{{1, 0, 0}}));
    double imag = 1;
    EXPECT_EQ(eval("V^344444444"), 0.0); // (i; 1).(i; 1) = 0
    EXPECT_NEAR(eval("H^2000000000"), 1.0, 1e-6);
    EXPECT_EQ(eval("V^2000", &imag), 0.0);
    EXPECT_EQ(imag, 0.0);
}

TEST_F(OperatorsTest, PowersOfSquareMatricesAndVectors)
{
    EXPECT_EQ(matrixResult("Q^0"), (Columns{{1, 0}, {0, 1}}));
    // The vector power is built on the dot product: v^0 is the number 1, never zeros.
    EXPECT_EQ(eval("R^0"), 1.0);
    EXPECT_EQ(eval("C^0"), 1.0);
    double im0 = 1;
    EXPECT_EQ(eval("V^0", &im0), 1.0);
    EXPECT_EQ(im0, 0.0);
    EXPECT_EQ(matrixResult("Q^1"), (Columns{{1, 2}, {3, 4}}));
    EXPECT_EQ(matrixResult("Q^3"), matrixResult("Q*Q*Q"));
    EXPECT_EQ(matrixResult("S^2"), (Columns{{4}})); // a 1 x 1 matrix stays a matrix
    Columns im;
    EXPECT_EQ(matrixResult("Z^1", &im), (Columns{{1, 2}, {3, 4}}));
    EXPECT_EQ(im, (Columns{{5, 6}, {7, 8}}));
    EXPECT_EQ(eval("R^2"), 14.0);
    EXPECT_EQ(matrixResult("R^3"), (Columns{{14, 28, 42}}));
    EXPECT_EQ(eval("R^4"), 196.0);
    EXPECT_EQ(matrixResult("C1^5"), (Columns{{196}, {392}, {588}}));

    struct Case {
        const char* formula;
        QString text;
    };
    const Case failures[] = {
        {"Q^2.5", kExponent},
        {"Q^(-1)", kExponent + " \\par\\par " + ComBas::resText(3747)}, // says how the inverse is written
        {"Q^(-2.5)", kExponent},
        {"Q^(2+3i)", kExponent},
        {"A^2", kQuadratic},
        {"A^2.5", kQuadratic},
        {"Q^Q", ComBas::resText(3495)},
        {"2^Q", ComBas::resText(3495)},
    };
    for (const Case& c : failures) {
        eval(c.formula);
        EXPECT_EQ(state.evalErrorText, c.text) << c.formula;
    }
    EXPECT_FALSE(ComBas::resText(3495).isEmpty());
}

// Large powers, checked against their closed forms.
TEST_F(OperatorsTest, LargePowersMatchTheirClosedForms)
{
    byRows("P", {{0.5, 0.5}, {0.25, 0.75}}); // stochastic: the rows tend to (1/3, 2/3)
    expectNear(matrixResult("P^100000000"), {{1.0 / 3, 2.0 / 3}, {1.0 / 3, 2.0 / 3}}, 1e-13);
    byRows("Rot", {{0, -1}, {1, 0}}); // a quarter turn: the power cycles with period 4
    EXPECT_EQ(matrixResult("Rot^100000001"), (Columns{{0, -1}, {1, 0}}));
    byRows("Fib", {{1, 1}, {1, 0}});
    EXPECT_EQ(matrixResult("Fib^50"), (Columns{{20365011074, 12586269025},
                                               {12586269025, 7778742049}}));
    EXPECT_NEAR(eval("R^100") / std::pow(14.0, 50), 1.0, 1e-14); // (R.R)^50 of the vector
    EXPECT_EQ(matrixResult("C1^7"), (Columns{{2744}, {5488}, {8232}}));

}

// Escape after k products stops a power with the cancel text; nothing is written back, and
// no temporary is left beyond those of the operand. The evaluation's own first poll comes
// before them.
TEST_F(OperatorsTest, EscapeStopsAPowerBetweenTwoProducts)
{
    byRows("Big", {{0.5, 0.5}, {0.25, 0.75}});
    const struct {
        const char* formula;
        int products;          // Escape answers after this many products
        int temporaries = -1;  // the newest temporary afterwards (-1: none)
    } cases[] = {
        {"Q^3", 1},
        {"Big^1000", 998},
        {"Big^2147483647", 5},     // repeated squaring
        {"Big^1001", 15},          // its last product
        {"Z^40", 7},               // complex
        {"R^900", 450},            // a vector, step by step
        {"(Q*2)^50", 20, 0},       // a temporary operand stays the only temporary
    };
    for (const auto& c : cases) {
        keystate::ScriptedEscapePoller escape;
        escape.pressAt(1 + c.products);
        keystate::setEscapePoller(&escape);
        eval(c.formula);
        keystate::setEscapePoller(nullptr);
        EXPECT_EQ(state.evalErrorText, ComBas::resText(3956)) << c.formula;
        EXPECT_EQ(escape.polls(), 1 + c.products) << c.formula;
        EXPECT_EQ(state.matrices.tempFieldCounter(), c.temporaries) << c.formula;
        EXPECT_TRUE(rowsOf("ans").empty()) << c.formula;
    }
    EXPECT_EQ(rowsOf("Q"), (Columns{{1, 2}, {3, 4}}));

    // Without Escape each product is polled once, and the power is whole.
    keystate::ScriptedEscapePoller none;
    keystate::setEscapePoller(&none);
    EXPECT_EQ(matrixResult("Q^3"), (Columns{{37, 54}, {81, 118}}));
    EXPECT_EQ(none.polls(), 1 + 2);
    EXPECT_EQ(matrixResult("Big^1001").size(), 2u);
    EXPECT_EQ(none.polls(), 1 + 2 + 1 + 15); // 1000 = 1111101000 in binary: 6 ones, 9 squares
    keystate::setEscapePoller(nullptr);
}

// A long power shows its progress as the loops do: the percentage of its products, every half
// second, in a panel that is empty again when it ends, unless a loop around it still runs.
TEST_F(OperatorsTest, APowerShowsItsProgress)
{
    SteppingClock clock;
    keystate::setClock(&clock);
    QStringList panel;
    ProgressText progress{[&panel](const QString& line) { panel.append(line); }};
    state.progress = &progress;
    const QString title = ComBas::resText(3338);
    ASSERT_TRUE(title.contains('%'));
    const QString hint = " - press ESC to cancel";
    const auto percent = [&](const char* p) { return QString(title).replace('%', p) + hint; };

    matrixResult("Q^5");
    EXPECT_EQ(panel, (QStringList{title + hint, percent("50%"), percent("100%"), ""}));
    EXPECT_EQ(state.busyLevel, 0);

    panel.clear();
    eval("sum(det(Q^5); k; 1; 1)");
    EXPECT_EQ(state.evalErrorText, QString());
    // Inside the sum's passes the power leaves the panel to the sum, which empties it.
    const qsizetype sum = panel.indexOf("Evaluate sum" + hint);
    ASSERT_GE(sum, 0);
    EXPECT_EQ(panel.mid(sum + 1), (QStringList{title + hint, percent("50%"), percent("100%")}));
    EXPECT_EQ(state.busyLevel, 0);

    panel.clear();
    keystate::ScriptedEscapePoller escape;
    escape.pressAt(1 + 3);
    keystate::setEscapePoller(&escape);
    eval("Q^5");
    keystate::setEscapePoller(nullptr);
    EXPECT_EQ(state.evalErrorText, ComBas::resText(3956));
    EXPECT_EQ(panel, (QStringList{title + hint, percent("50%"), ""}));
    EXPECT_EQ(state.busyLevel, 0);

    state.progress = nullptr;
    keystate::setClock(nullptr);
}

TEST_F(OperatorsTest, NamedOperandsStayAndTemporariesAreReused)
{
    EXPECT_EQ(matrixResult("(Q+Q)*2"), (Columns{{4, 8}, {12, 16}}));
    EXPECT_EQ(state.matrices.tempFieldCounter(), 0); // the product went into the sum's slot
    EXPECT_EQ(rowsOf("Q"), (Columns{{1, 2}, {3, 4}}));
}

} // namespace
