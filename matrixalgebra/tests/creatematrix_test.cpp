/*
 * Evaluates create formulas and checks the matrix stored as "ans", the error texts, the progress
 * lines and the cancel by Escape. The first test reads its values back through matrixResult. The
 * second puts its own clock and then its own Escape poller into keystate, so the outcome depends
 * on neither real time nor a key.
 */
#include "matrixalgebra/tests/matrixfixture.h"

#include "services/progress.h"

namespace {

// Every query of the time moves it on by more than a second, so that every cell tests.
class SlowClock : public keystate::Clock {
public:
    qint64 nowMs() const override { return now_ += 1100; }

private:
    mutable qint64 now_ = 0;
};

class HeldEscape : public keystate::EscapePoller {
public:
    bool escapePressed() override { return true; }
};

using CreateMatrixTest = MatrixTest;

TEST_F(CreateMatrixTest, CellsFromColumnFormulas)
{
    struct Case {
        const char* formula;
        Columns re, im;
    };
    // Formulas split by | fill the columns from the left: with m|n over three columns the last one
    // also serves column 3, and with m|n|m*n over one column the surplus is dropped. Trailing
    // names such as r;c replace m and n.
    const Case cases[] = {
        {"create(3;2;m*10+n)", {{11, 12}, {21, 22}, {31, 32}}, {}},
        {"create(2;2;m*i)", {{0, 0}, {0, 0}}, {{1, 1}, {2, 2}}},
        {"create(2;3;m|n)", {{1, 2, 3}, {2, 2, 3}}, {}},
        {"create(2;1;m|n|m*n)", {{1}, {2}}, {}},
        {"create(2;2;r+c;r;c)", {{2, 3}, {3, 4}}, {}},
    };
    for (const Case& c : cases) {
        Columns im;
        EXPECT_EQ(matrixResult(c.formula, &im), c.re) << c.formula;
        EXPECT_EQ(im, c.im) << c.formula;
    }
    const Columns defaults = matrixResult("create()");
    ASSERT_EQ(defaults.size(), 100u);
    EXPECT_EQ(defaults[99], (std::vector<double>{100, 100}));
    EXPECT_EQ(rowsOf("ans").size(), 100u);

    // The cell variables hide a matrix of their name inside the cell formula, and only there.
    byRows("N", {{1}});
    EXPECT_EQ(matrixResult("create(2;2;m+n)"), (Columns{{2, 3}, {3, 4}}));
    EXPECT_EQ(rowsOf("N"), (Columns{{1}}));
    eval("create(2;2;m+nosuchname)");
    EXPECT_FALSE(state.evalErrorText.isEmpty());
    eval("create(0;2;m)");
    EXPECT_TRUE(state.evalErrorText.startsWith(ComBas::resText(3536, QStringLiteral("0"))));
}

TEST_F(CreateMatrixTest, ProgressAndEscapeOnceASecondHasPassed)
{
    SlowClock clock;
    QStringList panel; // the lines the status-bar panel showed
    ProgressText progress([&panel](const QString& line) { panel.append(line); });
    keystate::setClock(&clock);
    state.progress = &progress;
    matrixResult("create(2;2;m)");
    // The figures fit (3a + b) / 9 with a and b each running over 1 and 2: 4/9, 5/9, 7/9, 8/9.
    EXPECT_EQ(panel, (QStringList{"Create matrix % - press ESC to cancel",
                                  "Create matrix 44% - press ESC to cancel",
                                  "Create matrix 56% - press ESC to cancel",
                                  "Create matrix 78% - press ESC to cancel",
                                  "Create matrix 89% - press ESC to cancel", ""}));

    HeldEscape escape;
    keystate::setEscapePoller(&escape);
    eval("create(2;2;m)");
    EXPECT_EQ(state.evalErrorText, ComBas::resText(3956));
    // The clock is a local object, so keystate must drop its pointer before the test returns.
    keystate::setClock(nullptr);
}

} // namespace
