#include "functions/tests/functionsfixture.h"

#include "engine/diagramhost.h"

namespace {

// Keeps the first y value of every curve and counts the frames (task 10); "closes" the
// diagram after a chosen number of frames.
class RecordingDiagrams : public DiagramHost {
public:
    bool currentLoaded() const override { return true; }
    bool clearDiagram(bool noRedraw) override
    {
        if (frames == closeAfter) return false;
        ++frames;
        noRedraws += noRedraw;
        return true;
    }
    void addNewPlot(EvalState&, const CurveRequest& curve) override
    {
        firstValues.push_back(curve.y.empty() ? 0.0 : curve.y[0]);
        types.push_back(curve.plotType);
        titles.append(curve.title);
    }
    std::vector<int> types;
    QStringList titles;
    int frames = 0;
    int noRedraws = 0;
    int closeAfter = -1;
    std::vector<double> firstValues;
};

// Every read moves the clock on.
class SteppingClock : public keystate::Clock {
public:
    explicit SteppingClock(qint64 stepMs) : step_(stepMs) {}
    qint64 nowMs() const override { return now_ += step_; }

private:
    qint64 step_;
    mutable qint64 now_ = 0;
};

class AnimateTest : public FunctionsTest {
protected:
    AnimateTest() { state.diagrams = &diagrams; }
    ~AnimateTest() override
    {
        state.diagrams = nullptr;
        keystate::setClock(nullptr);
    }

    RecordingDiagrams diagrams;
};

TEST_F(AnimateTest, EveryRunningValueIsAFrameOfAtLeastTheWaitingTime)
{
    SteppingClock clock(30);
    keystate::setClock(&clock);
    eval("animate(plot(sin(x+t);x;0;6);t;0;6;0,5;0,1)");
    EXPECT_EQ(state.evalErrorText, QString());
    EXPECT_EQ(diagrams.frames, 13);
    EXPECT_EQ(diagrams.noRedraws, 13);
    ASSERT_EQ(diagrams.firstValues.size(), 13u);
    EXPECT_NEAR(diagrams.firstValues[1], std::sin(0.5), 1e-12);
    EXPECT_EQ(state.busyLevel, 0);
}

TEST_F(AnimateTest, RestartTwoRunsBackAndForthUntilEscape)
{
    keystate::ManualClock clock;
    keystate::setClock(&clock);
    keystate::ScriptedEscapePoller poller;
    keystate::setEscapePoller(&poller);
    poller.pressAt(1 + 2 * 8); // after the start read; the plot and the frame read once each
    eval("animate(plot(t+0*x;x;0;1);t;0;2;1;0;2)");
    EXPECT_EQ(state.evalErrorText, "Evaluation canceled");
    EXPECT_EQ(diagrams.firstValues, (std::vector<double>{0, 1, 2, 2, 1, 0, 0, 1}));
    EXPECT_EQ(state.busyLevel, 0);
}

TEST_F(AnimateTest, AClosedDiagramEndsItQuietly)
{
    keystate::ManualClock clock;
    keystate::setClock(&clock);
    diagrams.closeAfter = 3;
    eval("animate(plot(t+0*x;x;0;1);t;0;9;1;0;1)"); // restart 1 would run forever
    EXPECT_EQ(state.evalErrorText, QString());
    EXPECT_EQ(diagrams.firstValues, (std::vector<double>{0, 1, 2}));
}

// A loop whose range its step never covers is refused before the first frame; one that runs
// for ever polls Escape on every pass, whether or not its term draws, and stops at the press.
TEST_F(AnimateTest, RangesAgainstTheirStepsAreRefusedOrStoppedByEscape)
{
    keystate::ManualClock clock;
    keystate::setClock(&clock);
    const auto backwards = [](const char* from, const char* to) {
        return ComBas::resText(3354, QStringList{from, to});
    };
    const QString canceled = "Evaluation canceled";
    const struct {
        const char* line;
        QString error;
    } cases[] = {
        {"animate(plot(sin(a*x);x;0;1);a;5;1;1;0,01;1)", backwards("5", "1")},
        {"animate(sin(x*t);t;1;0;1;0;2)", backwards("1", "0")},
        {"animate(2;t;2;0;2;2;2)", backwards("2", "0")},
        {"animate(2;t;2;;2;2;2)", backwards("2", "0")},
        {"animate(plot(t+0*x;x;0;1);t;6;0;1;0;0)", backwards("6", "0")},
        {"animate(plot(t+0*x;x;0;1);t;0;6;-1;0;1)",
         ComBas::resText(3347, QStringList{"-1", "t", "0", "6"})},
        {"animate(t;t;0;6;-0,5;0;2)", ComBas::resText(3347, QStringList{"-0.5", "t", "0", "6"})},
        // one value again and again, a term that draws nothing, back and forth downwards
        {"animate(plot(t+0*x;x;0;1);t;0;0;1;0;1)", canceled},
        {"animate(2;t;0;3;1;0;1)", canceled},
        {"animate(t;t;6;0;-1;0;2)", canceled},
        {"animate(t;t;0;0;0;0;2)", canceled},
        {"animate(t;t;0;1e15;1;0;0)", canceled},
        {"animate(t;t;0;1;1;1e300;0)", canceled}, // a frame as long as it gets
        {"sum(k;k;1;1e15)", canceled},
        {"prod(1;k;1e15;1;-1)", canceled},
    };
    for (const auto& c : cases) {
        keystate::ScriptedEscapePoller poller;
        keystate::setEscapePoller(&poller);
        poller.pressAt(40);
        diagrams.frames = 0;
        eval(c.line);
        EXPECT_EQ(state.evalErrorText, c.error) << c.line;
        if (c.error == canceled)
            EXPECT_EQ(poller.polls(), 40) << c.line;
        else
            EXPECT_EQ(diagrams.frames, 0) << c.line;
        EXPECT_EQ(state.busyLevel, 0) << c.line;
        keystate::setEscapePoller(nullptr);
    }
}

// A diagram closed during a long run ends it at once, not after the remaining values.
TEST_F(AnimateTest, AClosedDiagramEndsALongRunAtOnce)
{
    keystate::ManualClock clock;
    keystate::setClock(&clock);
    keystate::ScriptedEscapePoller poller;
    keystate::setEscapePoller(&poller);
    diagrams.closeAfter = 3;
    eval("animate(t;t;0;1e15;1;0;0)");
    EXPECT_EQ(state.evalErrorText, QString());
    EXPECT_EQ(diagrams.frames, 3);
    EXPECT_LT(poller.polls(), 10);
}

TEST_F(AnimateTest, FixedPointCobwebAndFilledIntegral)
{
    eval("fixP(cos(x);x)");
    EXPECT_EQ(state.evalErrorText, QString());
    ASSERT_EQ(diagrams.types.size(), 3u); // cos, the line y = x, the cobweb
    EXPECT_EQ(diagrams.titles[2], ComBas::resText(3750) + "cos(x)");
    EXPECT_EQ(state.resultComment.left(1), "'");

    diagrams.types.clear();
    EXPECT_NEAR(eval("int(sin(x);x;0;3;8;1)"), 1 - std::cos(3.0), 1e-7);
    EXPECT_EQ(diagrams.types, std::vector<int>{10});
    EXPECT_FALSE(state.holdFlags[1]);
}

} // namespace
