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
    poller.pressAt(2 + 2 * 8); // after the start reads; the plot and the frame read once each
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
