/*
 * Runs the special functions and compares them with reference values, coefficient columns and
 * error texts. Most cases go through eval() as a typed formula. The others use call(), which hands
 * over the arguments directly and leaves the result on the stack, so that matrix ids and stack
 * counts can be checked too. Both ways leave a failure in state.evalErrorText, which is why the
 * value tests compare that text as well as the number. A named matrix has to be stored before the
 * formula that uses it.
 */
#include "functions/tests/functionsfixture.h"

#include <cmath>

namespace {

using SpecialFunctionsTest = FunctionsTest;

constexpr double kPi = 3.14159265358979323846;

// The numbers pin down which variant the arguments select. Y_lm gives the squared modulus: for m=0
// at theta=0 it is (2l+1)/(4*pi), so 5/(4*pi) = 0.39789 for l=2. A third argument of 2 makes
// chebyshev the second kind, 4x^2-1 = 0 at x=0.5, where the first kind gives 2x^2-1 = -0.5. An
// imaginary x leads bessel to the modified functions: order 1 at 2i is I_1(2), or K_1(2) when a 2
// follows.
TEST_F(SpecialFunctionsTest, PolynomialsBesselAiryAndFieldFormulas)
{
    const struct {
        const char* formula;
        double value, tolerance;
    } cases[] = {
        {"Y_lm(2;0;0;0)", 0.397887357729738, 1e-15},
        {"Y_lm(1;0;0;0)", 0.238732414637843, 1e-15},
        {"Y_lm(0;0;0;0)", 0.0795774715459477, 1e-16},
        {"Y_lm(1;-1;5;pi/2)", 3 / (8 * kPi), 1e-15}, // phi does not count, |m| does
        {"chebyshev(0.5;2)", -0.5, 1e-15},
        {"chebyshev(0.5;2;2)", 0, 1e-15},
        {"chebyshev(0.3;2.5;999)", std::cos(2.5 * std::acos(0.3)), 1e-15},
        {"Laguerre(0.5;2;999;0)", 0.125, 1e-15},
        {"Laguerre(0.5;2;1;0)", 0.125, 1e-15},
        {"hermite(0.5;3)", -5, 1e-14},
        {"hermite(0.5;3;999)", -5, 1e-14},
        {"legendre(0.5;2)", -0.125, 1e-15},
        {"LaguerreG(0.5;2;1)", 1.625, 1e-15},
        {"R_Hnl(1;0;0;1;1)", std::sqrt(std::pow(3.7773950352835626, 3) / 2), 1e-12},
        {"DipolX(1;0;0;0;0;0;1;0;0)", 2 / 12.56637061435916, 1e-15},
        {"DipolZ(0;0;2;0;0;0;0;0;1)", 2 / (8 * 12.56637061435916), 1e-15},
        {"Airy(0)", 0.35502805388781724, 1e-15},
        {"Airy(0;3)", 0.61492662744600073, 1e-15},
        {"Airy(1;2)", -0.15914744129679328, 1e-15},
        {"bessel(2;0)", 0.22389077914123567, 1e-15},
        {"bessel(2;0;2)", 0.51037567264974512, 1e-15},
        {"bessel(2i;1)", 1.5906368546373291, 1e-15},
        {"bessel(2i;1;2)", 0.13986588181652243, 1e-15},
        {"bessel(3;5;4)", 0.937773602386808, 1e-14}, // K_5(3) to full accuracy
        {"Besself(2;0.5)", 0.51301613656182721, 1e-15},
        {"Besself(2;1)", 0.57672480775687339, 1e-15},
        {"Besself(2;0.5;4)", 0.11993777196806144, 1e-15},
        {"Besself(3i;1.5)", 3.09948345672564, 1e-13}, // I
        {"BesselJ(2;3)", 0.12894324947440206, 1e-8},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(eval(c.formula), c.value, c.tolerance) << c.formula;
        EXPECT_EQ(state.evalErrorText, QString()) << c.formula;
    }
}

TEST_F(SpecialFunctionsTest, CoefficientsAndSums)
{
    const int named = namedMatrix("C", {{1, 1, 1}});
    // Coefficients stand in rising powers: Laguerre of order 3 is 1 - 3x + 1.5x^2 - x^3/6. The
    // third argument asks for them, with 2 in three of the functions but 3 in CHEBYSHEV, where 2
    // selects the second kind.
    const struct {
        const char* formula;
        std::initializer_list<StackValue> args;
        std::vector<double> column;
    } outputs[] = {
        {"LAGUERRE", {num(0.5), num(3), num(2), num(0)}, {1, -3, 1.5, -1.0 / 6}},
        {"CHEBYSHEV", {num(0.5), num(3), num(3), num(0)}, {0, -3, 0, 4}},
        {"LEGENDRE", {num(0.5), num(2), num(2), num(0)}, {-0.5, 0, 1.5}},
        {"HERMITE", {num(0.5), num(2), num(2), num(named)}, {-2, 0, 4}}, // C stays as it is
    };
    for (const auto& c : outputs) {
        stack.clear();
        const StackValue r = call(c.formula, c.args);
        const double id = r.item;
        ASSERT_EQ(state.evalErrorText, QString()) << c.formula;
        EXPECT_TRUE(r.isMatrix);
        // For a matrix result the item is its id. A lower id would mean a named matrix came back,
        // such as the C passed to HERMITE, instead of a temporary one.
        ASSERT_GE(id, MatrixStore::kFirstTempId) << c.formula;
        const auto values = valuesOf(int(id));
        ASSERT_EQ(values.size(), 1u) << c.formula;
        for (size_t i = 0; i < c.column.size(); ++i)
            EXPECT_NEAR(values[0][i], c.column[i], 1e-15) << c.formula << " " << i;
    }
    EXPECT_EQ(valuesOf(named), (std::vector<std::vector<double>>{{1, 1, 1}}));
    // The coefficients in C weight orders 0 to 2: H_0 + H_1 + H_2 = 1 + 1 - 1 at x = 0.5.
    EXPECT_NEAR(eval("hermite(0.5;2;1;C)"), 1, 1e-15);
    EXPECT_NEAR(eval("chebyshev(0.5;2;2;C)"), 1 + 1 + 0, 1e-15);
    eval("hermite(0.5;3;1;C)"); // four coefficients asked of three
    EXPECT_EQ(state.evalErrorText.left(ComBas::resText(3453).size()), ComBas::resText(3453));
}

TEST_F(SpecialFunctionsTest, ErfcKeepsItsTailOnNumbersAndMatrices)
{
    const int m = namedMatrix("E", {{10, 26, -3}});
    // At 10 and 26 erf rounds to 1 in a double, so computing 1 - erf(x) would lose these tails and
    // give 0.
    const double expected[] = {2.08848758376254476e-45, 5.66319240885613829e-296,
                               1.99997790950300141};
    const auto values = valuesOf(int(call("ERFC", {mat(m)}).item));
    for (int i = 0; i < 3; ++i) {
        // The tolerance scales with the value, because a fixed 1e-15 would accept 0 for both
        // tails.
        EXPECT_NEAR(values[0][size_t(i)], expected[i], 1e-14 * expected[i]) << i;
        EXPECT_NEAR(eval(i == 0   ? "erfc(10)"
                         : i == 1 ? "erfc(26)"
                                  : "erfc(-3)"),
                    expected[i], 1e-14 * expected[i])
            << i;
    }
}

TEST_F(SpecialFunctionsTest, FailuresOfTheBranches)
{
    const struct {
        const char* formula;
        QString start;
    } cases[] = {
        {"Y_lm(1;2;0;0)", " \\par\\b\\cf2 Y_LM(l=1;m=2;phi=0;theta=0) \\b0\\cf0\\Par\\par Square"},
        {"Y_lm(11;0;0;0)", " \\par\\b\\cf2 Y_LM(l=11;m=0;phi=0;theta=0)"},
        {"Y_lm(1.5;0;0;0)", " \\par\\b\\cf2 Y_LM(l=1.5;m=0;phi=0;theta=0)"},
        {"bessel(2i;2)", "Bessel function I_n(x) for n > 1 not supported."},
        {"Besself(1+1i;0.5)", "BESSELF: This function supports either pure imaginary or pure"},
        {"Besself(-1;0.5;3)", ComBas::resText(3487)},
        {"Besself(-800;0.5;3)", ComBas::resText(3487)},
        {"Besself(0;-0.5;3)", ComBas::resText(3488)},
        {"hermite(0.5;-1)", ComBas::resText(3486)},
        {"legendre(0.5;-2;999)", ComBas::resText(3486)},
        {"Laguerre(0.5;-1;2;0)", ComBas::resText(3486)},
        {"chebyshev(0.5;-1;1;C)", ComBas::resText(3486)},
        {"LaguerreG(0.5;-1;1)", ComBas::resText(3486)},
        {"hermite(0.5-1i;2)", refusal(3973, "HERMITE")},
        {"Airy(1i)", refusal(3973, "AIRY")},
        {"BesselJ(2;1i)", refusal(3973, "BESSELJ")},
        {"DipolX(0;0;0;0;0;0;1;0;0)", ComBas::resText(3451)},
    };
    // C has to exist so that the chebyshev row meets its order of -1 and not an unknown name.
    namedMatrix("C", {{1, 1, 1}});
    for (const auto& c : cases) {
        eval(c.formula);
        EXPECT_TRUE(state.evalErrorText.startsWith(c.start))
            << c.formula << ": " << state.evalErrorText.toStdString();
    }
    // Y_lm leaves 0 with its text.
    const int before = stack.Count();
    // Here m exceeds l. A count up by exactly one shows that the failed call left a single result
    // and none of its four arguments.
    call("Y_LM", {num(1), num(2), num(0), num(0)});
    EXPECT_EQ(stack.Count(), before + 1);
    EXPECT_EQ(top().item, 0.0);
}

} // namespace
