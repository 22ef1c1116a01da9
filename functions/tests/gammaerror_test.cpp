/*
 * Calls special functions by name through the dispatcher and checks the value, the error text and
 * what stays on the stack. Tables of plain numbers come first: call() empties the error text,
 * pushes a row's arguments and returns the top of the stack. The later tests pass matrices and
 * follow the loops over their values: where the results are stored, what progress is shown and
 * what Escape leaves behind.
 */
#include "functions/tests/functionsfixture.h"

#include <cmath>

namespace {

using GammaErrorTest = FunctionsTest;

TEST_F(GammaErrorTest, CombinatoricsGammaAndErrorFunctions)
{
    // A tolerance of 0 demands the exact double. BINCOEFF takes 2.5 as 2, and where it gives 0, as
    // for 2 over 5, LBINCOEFF gives the finite -1e150 instead of failing. The tolerance for 200
    // over 100 is relative, since neighbouring doubles near 9e58 lie about 1e43 apart.
    const struct {
        const char* name;
        std::initializer_list<StackValue> args;
        double value;
        double tolerance;
    } cases[] = {
        {"BINCOEFF", {num(5), num(2)}, 10, 0},
        {"BINCOEFF", {num(2), num(5)}, 0, 0},
        {"BINCOEFF", {num(-1), num(2)}, 0, 0},
        {"BINCOEFF", {num(2.5), num(1)}, 2, 0},
        {"BINCOEFF", {num(200), num(100)}, 9.0548514656103281e58, 9.06e58 * 1e-12},
        {"LBINCOEFF", {num(5), num(2)}, std::log(10.0), 1e-15},
        {"LBINCOEFF", {num(2), num(5)}, -1e150, 0},
        {"LFAC", {num(150)}, 605.02010584942, 1e-11},
        {"GAMMA", {num(5)}, 24, 1e-14},
        {"GAMMA", {num(0.5)}, std::sqrt(3.14159265358979323846), 1e-15},
        {"ORD", {num(0.05)}, -2, 0},
        {"ZETA", {num(-1)}, -1.0 / 12.0, 1e-16},
        {"ERF", {num(0)}, 0, 0},
        {"ERFC", {num(0)}, 1, 0},
        {"ERF", {num(1)}, 0.8427007929497149, 1e-16},
        {"ERF", {num(3)}, 0.9999779095030014, 1e-15},
        {"ERFC", {num(7)}, 4.1838256077794144e-23, 1e-37},
        {"BETA", {num(2), num(3)}, 1.0 / 12.0, 1e-16},
        {"PSIF", {num(1)}, -0.5772156649015329, 1e-15},
        {"DAWSON", {num(1)}, 0.5380795069127684, 1e-15},
        {"F_FD", {num(0.1), num(0), num(0), num(0)}, 0, 0},
        {"F_FD", {num(-0.1), num(0), num(0), num(0)}, 1, 0},
        {"F_FD", {num(0.05), num(0.05), num(300), num(0)}, 0.5, 0},
        {"F_BE", {num(0), num(300), num(0)}, 1e50, 0},
    };
    for (const auto& c : cases) {
        const StackValue v = call(c.name, c.args);
        EXPECT_EQ(state.evalErrorText, QString()) << c.name;
        EXPECT_NEAR(v.item, c.value, c.tolerance) << c.name;
        EXPECT_FALSE(v.isMatrix);
        // call() also returns zeros for an empty stack, which would satisfy ERF(0). The count
        // shows that the arguments were taken off and one result pushed, which holds because the
        // stack is cleared after each row.
        EXPECT_EQ(stack.Count(), 1) << c.name;
        stack.clear();
    }
}

TEST_F(GammaErrorTest, PolesAndOverflowsFailInsteadOfGivingInfinity)
{
    // A pole reports the division text, a result beyond the double range the overflow text:
    // GAMMA(172) is 171!, about 1.2e309, while the largest double is about 1.8e308.
    constexpr int division = 3450, overflow = 3451;
    const struct {
        const char* name;
        std::initializer_list<StackValue> args;
        int text;
        const char* arguments;
    } cases[] = {
        {"GAMMA", {num(0)}, division, "0"},
        {"GAMMA", {num(-3)}, division, "-3"},
        {"GAMMA", {num(172)}, overflow, "172"},
        {"ZETA", {num(1)}, division, "1"},
        {"BINCOEFF", {num(1100), num(550)}, overflow, "1100;550"},
        {"LFAC", {num(1e307)}, overflow, "1E+307"},
        {"F_BE", {num(1e-300), num(1e20), num(0)}, overflow, "1E-300;1E+20;0"},
        {"PSIF", {num(-2)}, division, "-2"},
    };
    for (const auto& c : cases) {
        call(c.name, c.args);
        EXPECT_EQ(state.evalErrorText, failure(ComBas::resText(c.text), c.name, c.arguments))
            << c.name;
    }
}

// An argument such as mat(m, 3) is both a matrix and complex, so the text tells which test ran
// first: 3974 refuses a matrix, 3973 a complex value.
TEST_F(GammaErrorTest, RefusalsComeInTheOrderOfEachName)
{
    const int m = namedMatrix("M", {{1, 2}}); // a 1 x 1 matrix would count as a number
    const struct {
        const char* name;
        std::initializer_list<StackValue> args;
        int text;
        QString arguments;
    } cases[] = {
        {"BINCOEFF", {num(5), mat(m, 3)}, 3974, "5;M"}, // matrix before complex
        {"GAMMA", {mat(m, 3)}, 3973, "M"},              // complex before matrix
        {"GAMMA", {num(2, -3)}, 3973, QStringLiteral("2 - i\u00B73")},
        {"BETA", {num(1), mat(m)}, 3974, "1;M"},
        {"DAWSON", {num(1, 1)}, 3973, QStringLiteral("1 + i\u00B71")},
        {"F_FD", {num(1), num(0), num(300), num(0, 1)}, 3973, QStringLiteral("1;0;300;0 + i\u00B71")},
        {"F_BE", {num(1), num(300), mat(m)}, 3974, "1;300;M"},
        // Any argument, not only the last.
        {"BINCOEFF", {num(5, 1), num(2)}, 3973, QStringLiteral("5 + i\u00B71;2")},
        {"BETA", {mat(m), num(2)}, 3974, "M;2"},
        {"ZETA", {num(2, 1)}, 3973, QStringLiteral("2 + i\u00B71")},
        {"F_FD", {num(1), num(2), num(3), mat(m)}, 3974, "1;2;3;M"},
    };
    for (const auto& c : cases) {
        stack.clear();
        call(c.name, c.args);
        EXPECT_EQ(state.evalErrorText, failure(refusal(c.text, c.name), c.name, c.arguments))
            << c.name;
    }
}

class ElementWise : public FunctionsTest {
protected:
    // namedMatrix takes columns: M has two of three values, L two of 21, and R two of one value,
    // hence a single row. The base destructor takes the poller off again.
    ElementWise()
    {
        m = namedMatrix("M", {{1, 2, 3}, {4, 5, 6}});
        long1 = namedMatrix("L", {std::vector<double>(21, 2.0), std::vector<double>(21, 3.0)});
        row = namedMatrix("R", {{3}, {4}});
        keystate::setEscapePoller(&poller);
    }
    int m = 0, long1 = 0, row = 0;
    keystate::ScriptedEscapePoller poller;
};

TEST_F(ElementWise, EveryValueOfACopyIsReplaced)
{
    const StackValue r = call("LFAC", {mat(m)});
    ASSERT_TRUE(r.isMatrix);
    EXPECT_GE(r.item, MatrixStore::kFirstTempId);
    const auto values = valuesOf(int(r.item));
    const std::vector<double> expected[] = {{0, std::log(2.0), std::log(6.0)},
                                            {std::log(24.0), std::log(120.0), std::log(720.0)}};
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(values[size_t(c)][size_t(i)], expected[c][size_t(i)], 1e-14);
    EXPECT_EQ(valuesOf(m), (std::vector<std::vector<double>>{{1, 2, 3}, {4, 5, 6}}));

    // A temporary is replaced in place.
    const int t = int(r.item);
    // The same id comes back, so the logarithms stored by LFAC are overwritten.
    EXPECT_EQ(call("ORD", {mat(t)}).item, double(t));
    // The orders expected are log10 rounded away from zero: ln 2 has -0.16 and gives -1, ln 6 has
    // 0.25 and gives 1. A value of 0 stays 0.
    EXPECT_EQ(valuesOf(t), (std::vector<std::vector<double>>{{0, -1, 1}, {1, 1, 1}}));
    // zeta takes a complex matrix, and its result is real.
    const StackValue z = call("ZETA", {mat(row, m)});
    EXPECT_EQ(z.complexPart, 0.0);
    // The first cell is 3 + i·1, yet the result is zeta(3): the imaginary part does not enter.
    EXPECT_NEAR(valuesOf(int(z.item))[0][0], 1.2020569031595942, 1e-15);
}

TEST_F(ElementWise, ProgressCountsWithinEachColumn)
{
    call("ERF", {mat(long1)});
    EXPECT_EQ(hints.texts, (QStringList{"ERF: 0%", "ERF: 50%", "ERF: 100%", "ERF: 0%", "ERF: 50%",
                                        "ERF: 100%"}));
    EXPECT_EQ(poller.polls(), 6);
    // A column of one value reports that it is done; ord shows nothing and polls nothing.
    hints.texts.clear();
    call("GAMMA", {mat(row)});
    EXPECT_EQ(hints.texts, (QStringList{"GAMMA: 100%", "GAMMA: 100%"}));
    hints.texts.clear();
    call("ORD", {mat(long1)});
    EXPECT_TRUE(hints.texts.isEmpty());
    // The poller keeps counting through the test: 6 polls from ERF, 2 from GAMMA, none from ORD.
    EXPECT_EQ(poller.polls(), 8);
}

TEST_F(ElementWise, EscapeCancelsAndKeepsTheArgument)
{
    // A temporary is the critical argument here, because its values are replaced in place when the
    // call succeeds.
    const int t = state.matrices.storeMatrix(state.matrices.createNewTempMatrix(),
                                             state.matrices.getMatrix(long1), false, QString());
    poller.pressAt(2);
    // The 9 lies below LFAC's single argument as a marker. Finding it on top shows that the matrix
    // was taken off and no result put in its place.
    const StackValue below = call("LFAC", {num(9), mat(t)});
    EXPECT_EQ(state.evalErrorText, "Evaluation canceled");
    EXPECT_EQ(below.item, 9.0); // nothing pushed
    EXPECT_EQ(valuesOf(t)[0], std::vector<double>(21, 2.0));
}

} // namespace
