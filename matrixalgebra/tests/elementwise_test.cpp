/*
 * Applies scalar functions to whole matrices and checks values, error kinds, progress, cancelling
 * and the reuse of temporaries. The fixture connects a stepping clock and a recording panel before
 * each test. Formulas then run through matrixResult when they should succeed and through failureOf
 * when they should not.
 */
#include "matrixalgebra/tests/matrixfixture.h"

#include "services/progress.h"

namespace {

using Kind = checked::ArithmeticError::Kind;

class ElementwiseTest : public MatrixTest {
protected:
    ElementwiseTest()
    {
        keystate::setClock(&clock);
        state.progress = &progress;
    }
    // Runs before the members are destroyed, so keystate lets go of the clock while it still
    // exists.
    ~ElementwiseTest() override { keystate::setClock(nullptr); }

    QString failureOf(const QString& formula)
    {
        eval(formula);
        return state.evalErrorText;
    }

    SteppingClock clock;
    QStringList panel; // the lines the status-bar panel showed
    ProgressText progress{[this](const QString& line) { panel.append(line); }};
};

TEST_F(ElementwiseTest, RealAndComplexPathsFollowTheScalarFunctions)
{
    byRows("H", {{100}});
    byRows("F", {{4, -4}});
    byRows("Z", {{3}}, {{4}});
    byRows("D", {{1}, {-1}});
    byRows("P", {{2}, {0.5}});
    // The same values as P, but stored with an imaginary part of zeros, which selects the complex
    // path: ARCOSH(0.5) fails for P and gives i*pi/3 here.
    byRows("PC", {{2}, {0.5}}, {{0}, {0}});
    byRows("Q", {{4, 0}});

    EXPECT_EQ(matrixResult("LOG(H)"), (Columns{{2}})); // exactly, as LOG(100)
    Columns im;
    EXPECT_EQ(matrixResult("SQR(F)", &im), (Columns{{2, 0}}));
    EXPECT_EQ(im, (Columns{{0, 2}}));
    EXPECT_EQ(matrixResult("SQR(Q)", &im), (Columns{{2, 0}}));
    EXPECT_EQ(im, Columns{}); // a smallest element of 0 stays real
    EXPECT_EQ(matrixResult("ABS(Z)", &im), (Columns{{5}}));
    EXPECT_EQ(im, Columns{});
    expectNear(matrixResult("ARCOSH(PC)", &im), {{1.31695789692482}, {0}}, 1e-14);
    expectNear(im, {{0}, {1.0471975511966}}, 1e-13);
    degrees();
    expectNear(matrixResult("ARCCOT(D)"), {{45}, {-45}}, 1e-13);
    EXPECT_EQ(matrixResult("COS(D*90)"), (Columns{{0}, {0}})); // degrees: zeroed cosine
    // The complex path reads radians even in degree mode: PC*180 is 360 and 90, and the sines
    // expected are those of 360 and 90 radians.
    expectNear(matrixResult("SIN(PC*180)", &im), {{std::sin(360.0)}, {std::sin(90.0)}}, 1e-12);
    EXPECT_EQ(rowsOf("H"), (Columns{{100}})); // named arguments stay
    EXPECT_EQ(matrixResult("SECH(H*8)"), (Columns{{0}})); // below the range, no overflow

    struct Case {
        const char* formula;
        Kind kind;
    };
    // H*8 is 800, and e^800 lies beyond the largest double, about e^709.8.
    const Case failures[] = {
        {"SINH(H*8)", Kind::Overflow},   {"COTH(Q)", Kind::DivisionByZero},
        {"ARCOSH(P)", Kind::InvalidArgument}, {"LN(Q)", Kind::InvalidArgument},
        {"ARCCOT(Z-(3+4i))", Kind::DivisionByZero}, {"EXP(H*8)", Kind::Overflow},
    };
    for (const Case& c : failures) {
        const QString text = failureOf(c.formula);
        EXPECT_TRUE(text.startsWith(platformText(c.kind))) << c.formula << " " << text.toStdString();
    }
}

TEST_F(ElementwiseTest, ProgressAfterSlowColumnsAndEscape)
{
    // Five columns at 300 ms each: every second one passes the half second, giving 2/5 and 4/5.
    byRows("M", {{1, 2, 3, 4, 5}});
    matrixResult("SIN(M)");
    EXPECT_EQ(panel, (QStringList{"Evaluate SIN % - press ESC to cancel",
                                  "Evaluate SIN 40% - press ESC to cancel",
                                  "Evaluate SIN 80% - press ESC to cancel"}));

    keystate::ScriptedEscapePoller escape;
    // The evaluation itself polls once first, so the second poll is the first one inside ARCTAN.
    escape.pressAt(2);
    keystate::setEscapePoller(&escape);
    EXPECT_EQ(failureOf("ARCTAN(M)"), ComBas::resText(3956));
    EXPECT_EQ(escape.polls(), 2);
    EXPECT_EQ(state.matrices.tempFieldCounter(), -1); // nothing stored
}

TEST_F(ElementwiseTest, TemporaryArgumentsAreReused)
{
    byRows("A", {{1, 2}, {3, 4}});
    expectNear(matrixResult("SIN(A*A)"), {{std::sin(7.0), std::sin(10.0)}, {std::sin(15.0), std::sin(22.0)}}, 1e-15);
    // The counter is the index of the newest temporary: 0 means SIN wrote into the slot of A*A.
    EXPECT_EQ(state.matrices.tempFieldCounter(), 0);
}

} // namespace
