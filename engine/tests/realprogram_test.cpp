#include "engine/tests/enginefixture.h"

#include "tests/support/qstringprinter.h"

#include <bit>
#include <cmath>

namespace {

// SIN with a shortcut that takes arguments up to 1 only: the rest goes to the full call.
class ShortcutFunctions : public FakeFunctions {
public:
    RealFunction realFunction(int functionId) const override
    {
        if (functionId != this->functionId(QStringLiteral("SIN")))
            return {};
        return {[](const EvalState&, int, double x, double& result) {
                    if (x > 1.0)
                        return false;
                    result = std::sin(x);
                    return true;
                },
                0};
    }
};

class RealProgramTest : public EngineTest {
protected:
    RealProgramTest() { state.dispatcher = &shortcuts; }

    // The formula as a loop's term (nested, the real program where it can) and as a worksheet
    // line (always the full evaluation), at x.
    std::pair<double, QString> nested(CParser& parser, double x, double* imag = nullptr)
    {
        parser.Variables().setValue(QStringLiteral("x"), x);
        state.evalErrorText.clear();
        double im = 0.0;
        const double value = parser.Execute(im);
        if (imag)
            *imag = im;
        return {value, state.evalErrorText};
    }
    std::pair<double, QString> full(const QString& formula, double x, double* imag = nullptr)
    {
        vars = {{QStringLiteral("x"), x}};
        const double value = eval(formula, imag);
        return {value, state.evalErrorText};
    }

    ShortcutFunctions shortcuts;
};

TEST_F(RealProgramTest, NestedRunsGiveWhatTheFullEvaluationGives)
{
    // With operations on constants alone (done once when the program is built, or left to the
    // run where they fail) and complex constants, compared in both parts and bit for bit.
    const char* formulas[] = {"x+1",        "x^3-2*x/(x+1)", "2^x",     "x^0.5",   "1/x",
                              "x^-1",       "(x-1)^1.5",     "-x*x",    "x/0",     "1e200*x*x*x",
                              "sin(x)*2+x", "sin(sin(x))",   "x^2^0.5", "0^x",     "(x*x)^(1/3)",
                              "x*(2+3)/7",  "(1/3)*x-0.1*3", "x/(1-1)", "2^1024*x", "x+2^0.5*3^x",
                              "2*x-3*(0.1+x)/(0.7*x)", "0.1+x*(0.2+x)",
                              "x-0.5",      "3*x",           "x/7",     "1e300*x", "x/1e-300",
                              "(x+2*i)*(x-i)/(x+3*i)", "x*i*i",  "(1+i)^2*x", "x/(i-i)",
                              "sin(x)*(2-i)+x^2/(x-3*i)", "(x-0.5*i)^2", "1e300*(x+i)*x*x",
                              // a complex constant on the stack's value, a real one on a
                              // value that is not real, and two values that may be real
                              "(x+i)*2",    "(x+i)/3",       "(x+i)^2", "(x+i)-0.5", "(x*i)*2",
                              "(x*i)/0",    "(x*i)^0.5",     "x*i+1",   "(x*i)*(x*i)",
                              "(x*i)/(x*i)", "(x*i)^(x*i)",  "(x+i)/(x-i)", "(x+i)^(x-i)",
                              "(x+i)*(x*i)", "x*x+i",        "x/2+i",   "(x+1)*(x-1)-i",
                              "sin(x)+i",   "sin(x*i*i)",    "sin(x/(x*i))", "2*i*x+x/i",
                              "x^i",        "sin(x)+(x+i)",  "x*x-(x-2*i)", "(x*i)*(x+0.5*i)",
                              // values beyond the range on the way, real or not
                              "1/((x+i)*(x-i))", "sin((x+i)*(x-i))", "((x+i)*(x-i))^0.5",
                              "((x+i)*(x-i))^2", "2^((x+i)*(x-i))", "(x+i)*(x-i)*0",
                              "(x+1e300*i)*(x+1e300*i)+1", "(x*1e300+i)*1e300/(x+i)",
                              "((x+i)*1e300*1e300)^i", "i^((x+i)*1e300*1e300)"};
    for (const char* f : formulas) {
        const QString formula = modParser::normalizeFormula(QString::fromLatin1(f), true);
        CParser parser(state);
        parser.Variables().Add(QStringLiteral("x"), 0);
        state.evalErrorText.clear();
        parser.ParseInfix(formula, QStringLiteral("x"), -10, 0, QString(), true);
        ASSERT_EQ(state.evalErrorText, QString()) << f;
        for (double x : {0.0, -0.0, -2.0, 0.5, 3.0, 1e100, 1e200}) {
            double im = 0.0, expectedIm = 0.0;
            const auto [value, error] = nested(parser, x, &im);
            const auto [expected, expectedError] = full(QString::fromLatin1(f), x, &expectedIm);
            EXPECT_EQ(std::bit_cast<quint64>(value), std::bit_cast<quint64>(expected))
                << f << " at " << x << ": " << value << " against " << expected;
            // At x = -0 the sign of a zero imaginary part, which is not shown, may differ.
            if (std::signbit(x))
                EXPECT_EQ(im, expectedIm) << f << " at " << x;
            else
                EXPECT_EQ(std::bit_cast<quint64>(im), std::bit_cast<quint64>(expectedIm))
                    << f << " at " << x << ": " << im << " against " << expectedIm;
            EXPECT_EQ(error, expectedError) << f << " at " << x;
        }
    }
}

TEST_F(RealProgramTest, FunctionsAndNamesAreLeftToTheFullCallWhenTheShortcutCannot)
{
    CParser parser(state);
    parser.Variables().Add(QStringLiteral("x"), 0);
    parser.ParseInfix(QStringLiteral("SIN(x)+x"), QStringLiteral("x"), -10, 0, QString(), true);
    functions.calls = shortcuts.calls = 0;
    EXPECT_DOUBLE_EQ(nested(parser, 0.5).first, std::sin(0.5) + 0.5);
    EXPECT_EQ(shortcuts.calls, 0);
    EXPECT_DOUBLE_EQ(nested(parser, 2.0).first, std::sin(2.0) + 2.0);
    EXPECT_EQ(shortcuts.calls, 1);

    // A variable that leaves the table fails as in the full evaluation; back again, it counts.
    parser.Variables().Remove(QStringLiteral("x"));
    state.evalErrorText.clear();
    EXPECT_EQ(parser.Execute(), 0.0);
    EXPECT_EQ(state.evalErrorText, text(3943, {QStringLiteral("x")}));
    EXPECT_DOUBLE_EQ(nested(parser, 0.25).first, std::sin(0.25) + 0.25);
}

} // namespace

namespace {

// A local hides a matrix of its name in the real program as in the full evaluation, however
// often the store changes; a plot variable that is no local gives way to the matrix.
TEST_F(RealProgramTest, ALocalHidesAMatrixOfItsName)
{
    CParser parser(state);
    parser.Variables().Add(QStringLiteral("x"), 0);
    parser.ParseInfix(QStringLiteral("x*2+1"), QStringLiteral("x"), -10, 0, QString(), true);
    EXPECT_EQ(nested(parser, 3).first, 7.0);
    MatrixField m;
    m.columns.push_back(FieldColumn{QString(), {1, 2}});
    state.matrices.storeMatrix(state.matrices.getFreeDataSlot(0), m, true, QStringLiteral("X"));
    for (const double x : {3.0, 0.5}) {
        const auto [value, error] = nested(parser, x);
        EXPECT_EQ(value, 2 * x + 1);
        EXPECT_EQ(error, QString());
    }
    state.matrices.deleteMatrix(QStringLiteral("X"));
    EXPECT_EQ(nested(parser, 4).first, 9.0);
}

} // namespace
