#include "diagram/model/diagramslots.h"
#include "diagram/model/sampler.h"

#include "engine/parser.h"
#include "engine/variables.h"
#include "platform/core/keystate.h"
#include "services/progress.h"
#include "services/texts.h"
#include "tests/driver/evaldriver.h"
#include "tests/driver/tests/driverhome.h"
#include "worksheet/keywords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>

void PrintTo(const QString& text, std::ostream* os)
{
    *os << text.toStdString();
}

namespace {

// Records the progress calls of the sampler.
class RecordedProgress : public ProgressDisplay {
public:
    void showProgress(const QString& text, int, bool reset) override
    {
        if (!reset)
            texts.append(text);
    }
    void clearHint() override { ++cleared; }
    QStringList texts;
    int cleared = 0;
};

// A clock that reads 0 until a chosen read and then jumps ahead by two seconds.
class JumpingClock : public keystate::Clock {
public:
    explicit JumpingClock(int jumpAtRead) : jumpAt_(jumpAtRead) {}
    qint64 nowMs() const override { return ++reads_ >= jumpAt_ ? 2000 : 0; }

private:
    int jumpAt_;
    mutable int reads_ = 0;
};

// The Escape key held down.
class HeldEscape : public keystate::EscapePoller {
public:
    bool escapePressed() override { return true; }
};

class PlotCommands : public DriverHome {
protected:
    void TearDown() override
    {
        keystate::setClock(nullptr);
        keystate::setEscapePoller(nullptr);
        DriverHome::TearDown();
    }

    DiagramModel* diagram() { return driver.diagrams().current(); }
    int curves() { return diagram() ? diagram()->plotCount : 0; }
    const PlotData& curve(int n) { return diagram()->plots[size_t(n - 1)]; }

    EvalDriver driver{{"en", "rad", "point", ""}};
};

TEST_F(PlotCommands, PlotSamplesTheTermIntoACurve)
{
    EXPECT_EQ(driver.evaluateLine("plot(sin(x);x;0;1)"), "-"); // no result line
    ASSERT_EQ(curves(), 1);
    const PlotData& c = curve(1);
    ASSERT_EQ(c.pointUBound, 100);
    EXPECT_EQ(c.xValues[100], 1.0);
    EXPECT_NEAR(c.yValues[50], std::sin(0.5), 1e-12);
    EXPECT_EQ(c.title, "sin(x)");
    EXPECT_EQ(c.lineColor, 255);
    EXPECT_EQ(driver.state().lastPlotCurve, 1);
    EXPECT_EQ(driver.state().busyLevel, 0);

    struct Case {
        const char* line;
        int lastIndex;
    };
    const Case counts[] = {{"plot(x;x;0;1;m~;1)", 100},
                           {"plot(x;x;0;1;m~;0)", 100},
                           {"plot(x;x;0;1;m~;-5)", 100},
                           {"plot(x;x;0;1;m~;8)", 8}};
    for (const Case& k : counts) {
        driver.evaluateLine(k.line);
        EXPECT_EQ(curve(1).pointUBound, k.lastIndex) << k.line;
    }

    // Descending: refused (its two ends alone would be a straight line), the curve stays.
    EXPECT_TRUE(driver.evaluateLine("plot(x;x;5;1)").contains("runs backwards"));
    ASSERT_EQ(curve(1).pointUBound, 8);

    EXPECT_TRUE(driver.evaluateLine("plot(x;x;2;2)").startsWith("! ")); // one point: no curve
    EXPECT_EQ(curves(), 1);
    EXPECT_EQ(curve(1).title, "x");
}

// On a logarithmic x axis the points lie at even steps of log x, so the knee of an RC low-pass
// at 1.59 kHz is drawn from points on both sides of it; a linear or log-y axis keeps even steps
// of x, and a range that a log axis cannot show too.
TEST_F(PlotCommands, LogarithmicXIsSampledAtEvenStepsOfLogX)
{
    for (const char* command : {"plotlogx", "plotlogxy"}) {
        const QString out = driver.evaluateLine(QString::fromLatin1(command) +
                                                "(1/sqr(1+(x/1591.5)^2);x;10;100000)");
        ASSERT_EQ(curves(), 1) << command << ": " << out.toStdString();
        const PlotData& c = curve(1);
        ASSERT_EQ(c.pointUBound, 100) << command;
        for (int k = 0; k <= 100; ++k)
            ASSERT_NEAR(c.xValues[size_t(k)] / (10 * std::pow(10.0, k / 25.0)), 1, 1e-12)
                << command << " point " << k;
        EXPECT_EQ(c.xValues[100], 100000.0);
        const int below = 2 * 25 + 5; // 10 * 10^(55/25) = 1585 Hz, just below the knee
        EXPECT_LT(c.xValues[size_t(below)], 1591.5);
        EXPECT_GT(c.xValues[size_t(below) + 1], 1591.5);
        // A range whose end over its start is beyond the number range: 6 decades a step.
        const QString wide = driver.evaluateLine(QString::fromLatin1(command) + "(x;x;1e-300;1e300)");
        ASSERT_EQ(curves(), 1) << command << ": " << wide.toStdString();
        const PlotData& w = curve(1);
        ASSERT_EQ(w.pointUBound, 100) << command;
        for (int k = 0; k <= 100; ++k)
            ASSERT_NEAR(std::log10(w.xValues[size_t(k)]), -300 + 6 * k, 1e-9)
                << command << " point " << k;
    }
    struct Case {
        const char* line;
        double x1;
    };
    for (const Case& k : {Case{"plotlogy(x;x;10;1010)", 20}, Case{"plot(x;x;10;1010)", 20},
                          Case{"plotlogx(x;x;0;100)", 1}, Case{"plotlogx(x;x;-10;90)", -9}}) {
        const QString out = driver.evaluateLine(k.line);
        ASSERT_EQ(curves(), 1) << k.line << ": " << out.toStdString();
        EXPECT_DOUBLE_EQ(curve(1).xValues[1], k.x1) << k.line;
    }
}

TEST_F(PlotCommands, PolarAndParametricCurves)
{
    EvalDriver degrees({"en", "deg", "point", ""});
    degrees.evaluateLine("plotpolar(1;t;t;0;360)");
    const PlotData& circle = degrees.diagrams().current()->plots[0];
    EXPECT_EQ(circle.title, "(1; t)");
    for (int k = 0; k <= circle.pointUBound; ++k)
        ASSERT_NEAR(std::hypot(circle.xValues[size_t(k)], circle.yValues[size_t(k)]), 1, 1e-12);
    EXPECT_NEAR(circle.yValues[25], 1, 1e-12); // 90 degrees

    driver.evaluateLine("plotxy(cos(t);sin(t);t;0;6.3)");
    EXPECT_EQ(curve(1).title, "(cos(t); sin(t))");
    EXPECT_NEAR(curve(1).xValues[10], std::cos(0.63), 1e-12);
    EXPECT_NEAR(curve(1).yValues[10], std::sin(0.63), 1e-12);
}

TEST_F(PlotCommands, FailuresComplexValuesAndEscape)
{
    driver.evaluateLine("plot(sqr(x);x;-1;1)");
    EXPECT_EQ(driver.state().resultComment, modPlot::complexPartsWarning());
    EXPECT_EQ(modPlot::complexPartsWarning(), "' Warning: Complex numbers came up during "
                                              "computations, complex parts were neglected!");
    EXPECT_EQ(curves(), 1);

    // A term failing at x = 0.5 keeps the points before it, and the error shows.
    const QString failing = driver.evaluateLine("plot(1/(x-0.5);x;0;1;m~;10)");
    EXPECT_TRUE(failing.contains("Division by zero")) << failing.toStdString();
    EXPECT_EQ(curve(1).pointUBound, 4);

    // A y range that fails is reported once and adds no curve.
    EXPECT_TRUE(driver.evaluateLine("plot(x;x;0;1;1/0:2)").contains("Division by zero"));
    EXPECT_EQ(curve(1).pointUBound, 4);
    // A y range is m or from:to; anything else is refused, never read as automatic.
    EXPECT_TRUE(driver.evaluateLine("plot(x;x;0;1;5)").contains("5 is no value of argument 5"));
    driver.evaluateLine("plot(x;x;0;1;m)");
    EXPECT_EQ(curve(1).title, "x");

    const QString huge = driver.evaluateLine("plot(x;x;0;1;m~;1e9)");
    EXPECT_TRUE(huge.contains("Out of memory")) << huge.toStdString();
    EXPECT_TRUE(driver.evaluateLine("plot(x;x;0;1e999)").startsWith("! "));
    EXPECT_TRUE(driver.evaluateLine("plot(x;x;0;1;m~;1e300)").contains("Overflow"));

    JumpingClock clock(5);
    HeldEscape escape;
    keystate::setClock(&clock);
    keystate::setEscapePoller(&escape);
    driver.evaluateLine("cld()");
    EXPECT_TRUE(driver.evaluateLine("plot(x;x;0;1)").endsWith("! Evaluation canceled"));
    EXPECT_EQ(curves(), 0);
    EXPECT_EQ(driver.state().busyLevel, 0);
}

TEST_F(PlotCommands, ProgressOncePerSecond)
{
    ProgressDisplay* installed = driver.state().progress;
    RecordedProgress progress;
    driver.state().progress = &progress;
    JumpingClock clock(39); // the read of point 37
    keystate::setClock(&clock);
    modPlot::PlotRequest plot;
    plot.term = "x";
    plot.variable = "x";
    plot.end = 1;
    CVariables vars;
    modPlot::plotFunction(driver.state(), vars, plot);
    EXPECT_EQ(progress.texts, (QStringList{"DrawPraph %", "37"}));
    EXPECT_EQ(progress.cleared, 1);

    // The status bar's text.
    QStringList shown;
    ProgressText statusBar([&shown](const QString& text) { shown.append(text); });
    driver.state().progress = &statusBar;
    JumpingClock again(39);
    keystate::setClock(&again);
    modPlot::plotFunction(driver.state(), vars, plot);
    EXPECT_TRUE(shown.contains("DrawPraph 37%" + ComBas::resText(3342))) << shown.join('|').toStdString();
    EXPECT_EQ(shown.last(), ""); // emptied at the end
    driver.state().progress = installed;
}

// A term shows as typed, with its "e" or "E", in the legend and the formula display.
TEST_F(PlotCommands, TermsAreShownAsTyped)
{
    driver.evaluateLine("plot(x*2E3+1e-3;x;0;1)");
    ASSERT_EQ(curves(), 1);
    EXPECT_EQ(curve(1).title, "x*2E3+1e-3");
    EXPECT_EQ(driver.state().plotFormulaText, "plot: f(x) = x*2E3+1e-3");
    driver.evaluateLine("fixP(cos(x)*1E0;x)");
    ASSERT_EQ(curves(), 3); // the term, the line y = x and the cobweb
    EXPECT_EQ(curve(3).title, ComBas::resText(3750) + "cos(x)*1E0");

    // The comparisons and "^^" too, never the marks the compile writes for them.
    driver.evaluateLine("plot(x >= 1;x;0;2)");
    ASSERT_EQ(curves(), 1);
    EXPECT_EQ(curve(1).title, "x >= 1");
    EXPECT_EQ(driver.state().plotFormulaText, "plot: f(x) = x >= 1");
    driver.evaluateLine("hist((x<=1)^^(x=>2);x;0;3)");
    ASSERT_EQ(curves(), 1);
    EXPECT_EQ(curve(1).title, "(x<=1)^^(x>=2)");
    driver.evaluateLine("fixP(cos(x)+(x>=5);x)");
    ASSERT_EQ(curves(), 3);
    EXPECT_EQ(curve(3).title, ComBas::resText(3750) + "cos(x)+(x>=5)");
}

TEST_F(PlotCommands, HoldAndStatements)
{
    driver.evaluateLine("plot(x^2;x;0;1)+plot(x^3;x;0;1)");
    EXPECT_EQ(curves(), 2);
    // The statements of one line are one plot evaluation; the next line's first plot clears.
    driver.evaluateLine("plot(sin(x);x;-3;3);plot(cos(x);x;-3;3)");
    EXPECT_EQ(curves(), 2);
    EXPECT_EQ(curve(1).title, "sin(x)");
    EXPECT_EQ(curve(2).title, "cos(x)");
    driver.evaluateLine("plot(x^2;x;0;1); 1+1; plot(x^3;x;0;1)");
    EXPECT_EQ(curves(), 2);
    EXPECT_EQ(curve(1).title, "x^2");
    driver.evaluateLine("plot(x^3;x;0;1)");
    EXPECT_EQ(curves(), 1);
    EXPECT_EQ(curve(1).title, "x^3");

    driver.evaluateLine("hold(2)");
    EXPECT_TRUE(driver.state().holdFlags[0]);
    EXPECT_GT(driver.diagrams().holdStateShown, 0);
    driver.evaluateLine("plot(x;x;0;1)");
    EXPECT_EQ(curves(), 2);
    CParser hold(driver.state());
    hold.ParseInfix("hold(2)");
    EXPECT_EQ(hold.Execute(), 2);
    driver.evaluateLine("hold(1i)");
    EXPECT_FALSE(driver.state().holdFlags[0]);
    driver.evaluateLine("plot(x;x;0;1)");
    EXPECT_EQ(curves(), 1);
}

// A line style that is not a name of the table, also one in quotes, is refused with the names
// there are; letter case does not matter.
TEST_F(PlotCommands, UnknownLineStylesAreRefused)
{
    for (const char* line : {"plot(x;x;0;1;m~;100;255;1;wavy)",
                             "plot(x;x;0;1;m~;100;255;1;\"dash\")",
                             "plotxy(t;t^2;t;0;1;100;255;1;dots)"}) {
        const QString result = driver.evaluateLine(line);
        EXPECT_TRUE(result.startsWith("! ")) << line;
        EXPECT_TRUE(result.contains(" is unknown. Known styles: solid, dash, dot, dashdot, "
                                    "dashdotdot"))
            << line << ": " << result.toStdString();
        EXPECT_EQ(curves(), 0) << line;
    }
    driver.evaluateLine("plot(x;x;0;1;m~;100;255;1;DashDot)");
    ASSERT_EQ(curves(), 1);
    EXPECT_EQ(curve(1).dashPattern, "---..-..");
}

TEST_F(PlotCommands, DiagramCommands)
{
    DiagramStore& store = driver.diagrams();
    for (const char* line : {"cld()", "ylabel(a)", "viewCurveLegend(hide)"})
        EXPECT_EQ(driver.evaluateLine(line), "-") << line; // no diagram: nothing happens
    EXPECT_TRUE(driver.evaluateLine("diag(1)").contains(" - Diagram 1 does not exist!"));
    EXPECT_EQ(store.current(), nullptr);

    driver.evaluateLine("xlimit(0;10)"); // opens a diagram
    ASSERT_NE(diagram(), nullptr);
    EXPECT_EQ(diagram()->xRangeText, "0:10");
    driver.evaluateLine("xlimit(5;5)");
    EXPECT_EQ(diagram()->xRangeText, "m~");
    EXPECT_TRUE(driver.evaluateLine("xlimit(1;3+1i)").contains("complex numbers"));
    EXPECT_TRUE(driver.evaluateLine("ylimit(1-2i;3)").contains("complex numbers"));
    driver.evaluateLine("ylimit(1;3)");
    EXPECT_EQ(diagram()->yRangeText, "1:3");

    driver.evaluateLine("ylabel( volts )");
    driver.evaluateLine("xlabel(time)");
    driver.evaluateLine("diagtitle(T)");
    EXPECT_EQ(diagram()->yLabel, "volts");
    EXPECT_EQ(diagram()->xLabel, "time");
    EXPECT_EQ(diagram()->diagTitle, "T");
    driver.evaluateLine("viewCurveLegend(hide;x)");
    EXPECT_FALSE(diagram()->showCurveLegend);
    EXPECT_EQ(diagram()->curveLegendOpts, (QStringList{"hide", "x"}));
    driver.evaluateLine("viewColorLegend(right;20)");
    EXPECT_TRUE(diagram()->showColorLegend);

    driver.evaluateLine("plot(x;x;0;1;m~;100;65280)");
    driver.evaluateLine("fillCurve()");
    EXPECT_TRUE(curve(1).fillOn);
    EXPECT_EQ(curve(1).fillColor, 65280);
    driver.evaluateLine("fillCurve(all;0)");
    EXPECT_FALSE(curve(1).fillOn);
    driver.evaluateLine("fillCurve(last;1;255;0.5)");
    EXPECT_EQ(curve(1).fillColor, 255);
    EXPECT_TRUE(driver.evaluateLine("fillCurve(7)").startsWith("! "));

    driver.evaluateLine("newdiag()");
    EXPECT_EQ(store.currentSlot(), 1);
    EXPECT_TRUE(driver.evaluateLine("diag(7)").contains(" - Diagram 7 does not exist!"));
    driver.evaluateLine("diag(1)");
    EXPECT_EQ(store.currentSlot(), 0);
    driver.evaluateLine("cld()");
    EXPECT_EQ(diagram()->plotCount, 0);
    EXPECT_EQ(diagram()->yLabel, "");

    // A closed current diagram: the next plot opens a new one in its slot.
    store.closeDiagram(0);
    driver.evaluateLine("plot(x;x;0;1)");
    EXPECT_EQ(store.currentSlot(), 0);
    EXPECT_EQ(curves(), 1);
}

// diag(n) with the current diagram closed selects the open diagram n, or says why not; the
// next plot goes into the one selected and opens no window.
TEST_F(PlotCommands, DiagSelectsAnOpenDiagramAfterTheCurrentOneClosed)
{
    DiagramStore& store = driver.diagrams();
    driver.evaluateLine("plot(x;x;0;1)");
    driver.evaluateLine("newdiag()");
    driver.evaluateLine("plot(x^2;x;0;1)");
    driver.evaluateLine("newdiag()");
    ASSERT_EQ(store.currentSlot(), 2);
    store.closeDiagram(2);
    const struct {
        const char* line;
        const char* error; // nullptr: selected
        int slot;
    } cases[] = {
        {"diag(3)", "Diagram 3 does not exist!", 2},
        {"diag(0)", "Diagram 0 does not exist!", 2},
        {"diag(9)", "Diagram 9 does not exist!", 2},
        {"diag(1)", nullptr, 0},
        {"diag(2)", nullptr, 1},
        {"diag(1)", nullptr, 0},
    };
    for (const auto& c : cases) {
        const QString line = driver.evaluateLine(c.line);
        if (c.error)
            EXPECT_TRUE(line.contains(c.error)) << c.line << ": " << line.toStdString();
        else
            EXPECT_EQ(line, "-") << c.line;
        EXPECT_EQ(store.currentSlot(), c.slot) << c.line;
    }
    driver.evaluateLine("plot(tan(x);x;0;1)");
    EXPECT_EQ(store.currentSlot(), 0);
    EXPECT_EQ(store.diagramAt(2), nullptr); // no new window
    ASSERT_EQ(curves(), 1);
    EXPECT_EQ(curve(1).title, "tan(x)");
    EXPECT_EQ(store.diagramAt(1)->plots[0].title, "x^2");
}

TEST_F(PlotCommands, ColourMapsSampleTheTermOverAGrid)
{
    EXPECT_EQ(driver.evaluateLine("plotPC(x*y;x;y)"), "-");
    ASSERT_EQ(curves(), 1);
    const PlotData& map = curve(1);
    EXPECT_EQ(map.curveType, CurveType::ColorMap);
    EXPECT_EQ(map.title, "x*y"); // its legend entry
    // Point i lies at i*0.1 (no piled-up additions): 101 points, the last on 10 itself.
    EXPECT_EQ(map.gridLastX, 100);
    EXPECT_EQ(map.gridLastY, 100);
    EXPECT_EQ(map.xValues.size(), 101u * 101u);
    EXPECT_EQ(map.gridValue(100, 100), 100.0);
    EXPECT_EQ(map.gridValue(100, 1), 1.0);
    EXPECT_EQ(map.gridValue(30, 70), 0.1 * 30 * (0.1 * 70));
    EXPECT_NEAR(map.gridValue(3, 2), 0.06, 1e-15);
    EXPECT_EQ(map.xRange[1], 10.0);
    EXPECT_EQ(map.yStep, 0.1);
    EXPECT_EQ(diagram()->yRangeText, "0:0.1:10");
    EXPECT_EQ(driver.state().busyLevel, 0);

    // Complex values are mapped by their real parts, with the warning.
    driver.evaluateLine("plotPC(sqr(x-y);x;y;0:1;0:1)");
    EXPECT_EQ(driver.state().resultComment, modPlot::complexPartsWarning());
    EXPECT_EQ(curve(1).gridValue(0, 1), 0.0);

    // Accumulated steps; a two-part range steps by 1.
    driver.evaluateLine("plotPC(x+10*y;x;y;0:0.3:1;0:1)");
    ASSERT_EQ(curves(), 1);
    EXPECT_EQ(curve(1).gridLastX, 4);
    EXPECT_EQ(curve(1).gridLastY, 1);
    EXPECT_EQ(curve(1).gridValue(3, 0), 0.8999999999999999);
    EXPECT_EQ(curve(1).gridValue(3, 1), 0.8999999999999999 + 10);
    EXPECT_EQ(curve(1).gridValue(4, 0), 1.0);

    // A failing point: the rows so far, the columns before it.
    driver.evaluateLine("cld()");
    EXPECT_TRUE(driver.evaluateLine("plotPC(1/(x*y-0.5);x;y;0:0.25:1;0:1)").startsWith("! "));
    ASSERT_EQ(curves(), 1);
    EXPECT_EQ(curve(1).gridLastX, 1);
    EXPECT_EQ(curve(1).gridLastY, 1);
    EXPECT_EQ(curve(1).gridValue(1, 1), -4.0);
}

TEST_F(PlotCommands, ColourMapRangesThatCannotBeSampledAreRefused)
{
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"plotPC(x;x;y;1:1;0:1)", "has no width"}, // one point across
        {"plotPC(x;x;y;0:1;5:5)", "has no width"},
        {"plotPC(x;x;y;0:0:1;0:1)", "step of the range"},
        {"plotPC(x;x;y;0:-1:5;0:1)", "step of the range"},
        {"plotPC(x;x;y;0:1;0:1/0:1)", "Division by zero"},
        {"plotPC(x;x;y;abc;0:1)", "must have the form"},
        {"plotPC(x;x;y;0:1e-300:1;0:1)", "memory"},
        {"plotPC(x;x;y;0:1e-4:1;0:1e-4:1)", "memory"},
        {"plotPC(x+;x;y)", "! "},
    };
    for (const auto& c : cases) {
        const QString result = driver.evaluateLine(c.line);
        if (c.message)
            EXPECT_TRUE(result.contains(c.message)) << c.line << ": " << result.toStdString();
        else
            EXPECT_EQ(result, "-") << c.line;
        EXPECT_EQ(curves(), 0) << c.line;
        EXPECT_EQ(driver.state().busyLevel, 0) << c.line;
    }
    // A range that runs downwards with a negative step draws no grid upside down.
    EXPECT_TRUE(driver.evaluateLine("plotPC(x;x;y;1:-0.5:0;0:1)").contains("runs backwards"));
    EXPECT_EQ(curves(), 0);
}

TEST_F(PlotCommands, ColourMapsOfDataSets)
{
    driver.evaluateLine("a := matrix(1:2:3:4; 5:6:7:8; 9:10:11:12)");
    driver.evaluateLine("plotPC(a)");
    ASSERT_EQ(curves(), 1);
    const PlotData& map = curve(1);
    EXPECT_EQ(map.gridLastX, 2); // rows
    EXPECT_EQ(map.gridLastY, 3); // columns
    EXPECT_EQ(map.gridValue(1, 2), 7.0);
    EXPECT_EQ(map.title, "a");
    EXPECT_EQ(map.xRange[1], 4.0); // "1:1:4": rows + 1
    EXPECT_EQ(map.yRange[1], 5.0); // "1:1:5": columns + 1
    EXPECT_EQ(diagram()->yRangeText, "1:4"); // the y axis ends at the last column drawn

    driver.evaluateLine("b := matrix(1:2; 3:4; 5:6; 7:8)");
    driver.evaluateLine("plotPC(b;x;y;0:6)");
    EXPECT_EQ(curve(1).xStep, 1.5); // "0:1.5:6"
    EXPECT_EQ(curve(1).xRange[1], 6.0);

    driver.evaluateLine("cld()");
    driver.evaluateLine("c := matrix(1:2:3)");
    driver.evaluateLine("plotPC(c)");
    EXPECT_EQ(curves(), 0); // one row
    EXPECT_EQ(driver.state().busyLevel, 0);
}

// Escape held from the given poll on.
class EscapeFrom : public keystate::EscapePoller {
public:
    explicit EscapeFrom(int poll) : poll_(poll) {}
    bool escapePressed() override { return ++polls_ >= poll_; }

private:
    int poll_;
    int polls_ = 0;
};

// Escape in a term with an inner sum stops the sampling part way: the points so far are no
// curve, nothing new is drawn, and the line says that it was stopped.
TEST_F(PlotCommands, AStoppedPlotDrawsNothingNew)
{
    driver.evaluateLine("cld()");
    driver.evaluateLine("plot(x;x;0;1)");
    driver.evaluateLine("hold(1)");
    ASSERT_EQ(curves(), 1);
    for (const char* line : {"plot(sum(k*x;k;1;3);x;0;1)", "plotPC(sum(k*x*y;k;1;3);x;y)"}) {
        EscapeFrom escape(60); // some dozen points in
        keystate::setEscapePoller(&escape);
        EXPECT_TRUE(driver.evaluateLine(line).endsWith("! Evaluation canceled")) << line;
        keystate::setEscapePoller(nullptr);
        EXPECT_EQ(curves(), 1) << line;
        EXPECT_EQ(driver.state().busyLevel, 0) << line;
    }
}

TEST_F(PlotCommands, EscapeCancelsAColourMap)
{
    HeldEscape escape;
    JumpingClock clock(3);
    keystate::setEscapePoller(&escape);
    keystate::setClock(&clock);
    EXPECT_TRUE(driver.evaluateLine("plotPC(x*y;x;y)").endsWith("! Evaluation canceled"));
    EXPECT_EQ(curves(), 0);
    EXPECT_EQ(driver.state().busyLevel, 0);
}

} // namespace

namespace {

// A plot command without a range (start and end both 0 by default) says so instead of
// drawing nothing without a word; a data set's default rows and a real range still plot.
TEST_F(PlotCommands, ARangeWithoutWidthIsNamed)
{
    for (const char* line : {"plot(sin(x))", "plot(x;x;2;2)", "plotxy(t;t^2;t)"}) {
        const QString result = driver.evaluateLine(line);
        EXPECT_TRUE(result.startsWith("! ")) << line;
        EXPECT_TRUE(result.contains("has no width")) << line << ": " << result.toStdString();
        EXPECT_FALSE(result.contains(" .")) << result.toStdString(); // no blank before the stop
        EXPECT_EQ(curves(), 0) << line;
    }
    // ... and one whose width lies beyond the number range says that.
    for (const char* line : {"plot(sin(x);x;-1e308;1e308)", "plotxy(t;t;t;-1e308;1e308)",
                             "hist(x;x;-1.5e308;1e308)"}) {
        const QString result = driver.evaluateLine(line);
        EXPECT_TRUE(result.contains("is too wide")) << line << ": " << result.toStdString();
        EXPECT_EQ(curves(), 0) << line;
    }
    driver.evaluateLine("plot(sin(x);x;-1e300;1e300)");
    EXPECT_EQ(curves(), 1);
    driver.evaluateLine("plot(sin(x);x;-10;10)");
    EXPECT_EQ(curves(), 1);
}

} // namespace

namespace {

// A further curve in a window takes the palette's next colour where its command left the colour
// out, so that the legend tells the curves apart; a colour given stays, and a cleared window
// starts with the default colour again.
TEST_F(PlotCommands, AFurtherCurveTakesTheNextColour)
{
    KeywordTables keywords; // the colour menus fill the palette, as the main window's start does
    buildKeywordTables(driver.state(), keywords);
    const std::vector<qint32>& palette = driver.state().plotPalette;
    ASSERT_GE(palette.size(), 4u);
    const auto after = [&palette](qint32 colour) {
        const auto at = std::find(palette.begin(), palette.end(), colour);
        return at == palette.end() || at + 1 == palette.end() ? palette.front() : *(at + 1);
    };
    const qint32 red = 255;

    driver.evaluateLine("plot(x^2;x;0;1);plot(x^3;x;0;1)");
    ASSERT_EQ(curves(), 2);
    EXPECT_EQ(curve(1).lineColor, red);
    EXPECT_EQ(curve(2).lineColor, after(red));

    driver.evaluateLine("plotlogy(2500*1.035^t; t; 0; 50)");
    driver.evaluateLine("hold(1)");
    driver.evaluateLine("plotlogy(2500*1.05^t; t; 0; 50)");
    driver.evaluateLine("plotxy(t;t^2;t;0;1)");
    ASSERT_EQ(curves(), 3);
    EXPECT_EQ(curve(1).lineColor, red);
    EXPECT_EQ(curve(2).lineColor, after(red));
    EXPECT_EQ(curve(3).lineColor, after(after(red)));

    driver.evaluateLine("plot(x;x;0;1;m~;100;255)"); // red as typed, though a curve has it
    EXPECT_EQ(curve(4).lineColor, red);
    driver.evaluateLine("hold(0)");
    driver.evaluateLine("plot(x;x;0;1)");
    ASSERT_EQ(curves(), 1);
    EXPECT_EQ(curve(1).lineColor, red);
}

// A range that runs backwards is refused with a message that names it, by xlimit and ylimit and
// by a plot command's y range; the range shown stays as it was. Equal bounds still mean the
// automatic range.
TEST_F(PlotCommands, ARangeThatRunsBackwardsIsRefused)
{
    driver.evaluateLine("xlimit(0;5)");
    ASSERT_NE(diagram(), nullptr);
    for (const char* line : {"xlimit(10;1)", "ylimit(5;1)", "plot(x;x;0;1;5:1)"}) {
        const QString result = driver.evaluateLine(line);
        EXPECT_TRUE(result.startsWith("! ")) << line;
        EXPECT_TRUE(result.contains("runs backwards")) << line << ": " << result.toStdString();
        EXPECT_EQ(diagram()->xRangeText, "0:5") << line;
        EXPECT_EQ(diagram()->yRangeText, "") << line;
    }
    EXPECT_EQ(curves(), 0);
    // ... and so is a range of the variable that runs backwards, in every plot command: its
    // two ends alone would draw a straight line under the term's name.
    for (const char* line :
         {"plot(sin(x);x;10;1)", "plotxy(t;t^2;t;1;0)", "hist(x;x;5;1)", "plotlogx(x;x;100;1)",
          "plotlogy(x;x;100;1)", "plotlogxy(x;x;100;1)", "plotpolar(1;t;t;6;0)",
          "plotPC(x*y;x;y;0:1;1:-0.1:0)", "plotPC(x*y;x;y;1:0.1:0;0:1)"}) {
        const QString result = driver.evaluateLine(line);
        EXPECT_TRUE(result.contains("runs backwards")) << line << ": " << result.toStdString();
        EXPECT_EQ(curves(), 0) << line;
    }
    // A step that leads away from the end, and a grid range without width.
    for (const auto& [line, text] :
         {std::pair{"plotPC(x*y;x;y;0:1;0:-0.1:1)", "finite number other than 0"},
          std::pair{"plot(x;x;0;1;0:-1:5)", "is negative"},
          std::pair{"plotPC(x*y;x;y;0:1;1:1)", "has no width"}}) {
        const QString result = driver.evaluateLine(line);
        EXPECT_TRUE(result.contains(text)) << line << ": " << result.toStdString();
        EXPECT_EQ(curves(), 0) << line;
    }
    driver.evaluateLine("ylimit(1;5)");
    EXPECT_EQ(diagram()->yRangeText, "1:5");
    driver.evaluateLine("xlimit(3;3)");
    EXPECT_EQ(diagram()->xRangeText, "m~");
}

} // namespace

namespace {

// A command's own drawing (the cobweb of fixP, the area of int) goes into a new diagram when the
// current one holds curves the user drew; run again, it replaces its own drawing there.
TEST_F(PlotCommands, OwnDrawingsKeepTheUsersDiagram)
{
    driver.evaluateLine("plot(sin(x);x;0;1)");
    driver.evaluateLine("xlabel(f / Hz)");
    DiagramModel* users = diagram();
    ASSERT_NE(users, nullptr);
    driver.evaluateLine("fixP(cos(x);x;1)");
    ASSERT_NE(diagram(), users);
    EXPECT_EQ(curves(), 3); // the term, y = x and the cobweb
    EXPECT_EQ(users->plotCount, 1);
    EXPECT_EQ(users->xLabel, "f / Hz");
    DiagramModel* cobweb = diagram();
    driver.evaluateLine("fixP(cos(x)/2;x;1)");
    EXPECT_EQ(diagram(), cobweb);
    EXPECT_EQ(curves(), 3);
    driver.evaluateLine("int(x;x;0;1;8;1)");
    EXPECT_NE(diagram(), cobweb);
    EXPECT_EQ(cobweb->plotCount, 3);
    // With hold on the drawing joins the curves, and nothing is lost either.
    driver.evaluateLine("hold(1)");
    DiagramModel* area = diagram();
    driver.evaluateLine("fixP(cos(x);x;1)");
    EXPECT_EQ(diagram(), area);
    EXPECT_EQ(curves(), 4);
}

// A plot command with its own range shows it, whatever range a zoom or an earlier plot left
// (view undo brings that back); a range kept for y that hides most of the new curve is said.
TEST_F(PlotCommands, APlotShowsItsOwnXRange)
{
    driver.evaluateLine("plot(x;x;0;1)");
    ASSERT_NE(diagram(), nullptr);
    diagram()->setViewRanges(1e-5, 10, 0, 1);
    driver.evaluateLine("plotlogxy(x;x;1;100)");
    EXPECT_EQ(diagram()->xRangeText, "m~");
    diagram()->undoView();
    EXPECT_EQ(diagram()->xRangeText, "1E-05:10");
    driver.evaluateLine("hold(1)");
    diagram()->setViewRanges(2, 3, 1, 2);
    driver.evaluateLine("plotlogxy(x;x;1;100)"); // with hold on the view stays
    EXPECT_EQ(diagram()->xRangeText, "2:3");
}

// A point whose value is 0/0 has none: the curve gets a gap there instead of a point at 0, in
// the one term and in the other, and the plot's line says nothing of a 0/0.
TEST_F(PlotCommands, APointWithoutAValueIsAGap)
{
    EXPECT_EQ(driver.evaluateLine("plot(sin(x)/x;x;-20;20)"), "-");
    ASSERT_EQ(curves(), 1);
    ASSERT_EQ(curve(1).pointUBound, 100);
    EXPECT_EQ(curve(1).xValues[50], 0.0);
    EXPECT_TRUE(std::isnan(curve(1).yValues[50]));
    EXPECT_DOUBLE_EQ(curve(1).yValues[51], std::sin(0.4) / 0.4);
    EXPECT_FALSE(driver.state().zeroByZero);

    driver.evaluateLine("plotxy(t/t;t^2;t;-1;1;2)");
    ASSERT_EQ(curves(), 1);
    ASSERT_EQ(curve(1).pointUBound, 2);
    EXPECT_TRUE(std::isnan(curve(1).xValues[1]));
    EXPECT_EQ(curve(1).xValues[2], 1.0);
    // The number 0/0 gives on a result line keeps its note.
    driver.evaluateLine("0/0");
    EXPECT_TRUE(driver.state().zeroByZero);
}

} // namespace
