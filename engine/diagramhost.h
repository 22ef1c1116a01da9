#pragma once

#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>
#include <span>
#include <vector>

class CVariables;
struct EvalState;

// A colour map's grid in one direction, as read from its range text.
struct GridRange {
    double start = 0;
    double step = 1;
    double end = 0;
};

// A value of a loop's running variable around a plot command, and whether the curve's terms
// read it.
struct RunningValue {
    QString name;
    double value = 0;
    bool read = false;
};

// One curve handed to the current diagram. The receiver copies the points it keeps.

struct CurveRequest {
    std::span<const double> x; // type 30: the grid of values
    std::span<const double> y;
    int lastIndex = -1;       // upper index of the points; type 30: last x index of the grid
    qint32 lineColor = 255;   // type 30: last y index of the grid
    // The colour was left out: in a window that already holds curves the next colour of the
    // palette that none of them has, after the colour of the last one.
    bool nextColour = false;
    int lineWidth = 1;
    QString yRange;           // "from:to" or "m~"; type 30: the x grid "start:step:end"
    int plotType = 0;         // curve type: 0 curve ... 6 parametric, 10 filled, 30 colour map
    QString title;
    QString lineStyle = QStringLiteral("-"); // dash pattern
    qint32 fillColor = 0;     // type 10
    double fillOpacity = 1.0; // type 10
    QString gridYRange;       // type 30: the y grid "start:step:end"
    GridRange gridX;          // type 30: yRange read
    GridRange gridY;          // type 30: gridYRange read
    // The command whose own drawing this is (the cobweb of fixP, the area of int); empty for
    // a plot command's curve.
    QString drawnBy;
    // The first curve of a plot command that gave its own range of the variable into a diagram
    // it clears: the x axis shows the curve, not a range kept from an earlier plot or zoom.
    bool ownXRange = false;
    // A curve of a family (a plot command in the term of a loop): the running values it was
    // drawn with, outermost first, and its variable's start, end and steps. Its title names
    // those values that change the curve, through its terms or its range and steps.
    std::vector<RunningValue> running;
    std::array<double, 3> drawnWith{};
};

// A term whose value is a data set, handed to the data-set plotter.
struct DataSetPlot {
    QString dataSet;       // name or number of the data set
    QString rowText;
    double firstRow = 0;
    double lastRow = 0;
    int pointCount = 100;
    qint32 lineColor = 255;
    int lineWidth = 1;
    int plotType = 0;
    QString columnPattern;
    QString yRange;
    QString lineStyle;
    bool hasFill = false;  // the integration's fill settings
    qint32 fillColor = 0;
    double fillOpacity = 1.0;
};

// Which range or label of the current diagram a command sets.
enum class DiagramAxis { X, Y };
enum class DiagramLabel { Y = 1, X = 2, Title = 3 };

// A fill request of fillCurve: curve -1 the last curve added, below -1 every curve; a negative
// colour takes the curve's line colour.
struct FillRequest {
    double curve = -1;
    double fillOn = 1;
    double fillColor = -1;
    double opacity = 1;
};

// The diagram windows as the engine's plotting reaches them: the current diagram (curDiag), its
// curves and its commands, and the main window's commands that open and select diagrams. The
// default does nothing, so an engine without windows plots into nowhere.
class DiagramHost {
public:
    virtual ~DiagramHost() = default;

    // Makes sure the current slot holds a diagram (a new one in an empty slot) and clears it
    // before the first curve of a top-level evaluation unless hold is on.
    virtual void ensureDiagram(EvalState& state) {}
    // Adds a curve to the current diagram, redraws and shows it; sets lastPlotDiag and
    // lastPlotCurve.
    virtual void addNewPlot(EvalState& state, const CurveRequest& curve) {}
    // Task 10: removes all curves, labels and the title of the current diagram, redrawing it
    // unless noRedraw. False when the current slot holds no diagram (its window was closed).
    virtual bool clearDiagram(bool noRedraw) { return false; }
    // The data-set plotter; nothing while this build has none.
    virtual std::optional<double> plotDataSet(EvalState& state, CVariables& vars,
                                              const DataSetPlot& plot)
    {
        return std::nullopt;
    }

    // Whether the current slot holds a diagram.
    virtual bool currentLoaded() const { return false; }
    // Tasks 14 and 15: the range from:to of an axis (automatic when equal); a new diagram
    // opens when the current slot holds none.
    virtual void setAxisLimits(DiagramAxis axis, double from, double to) {}
    // Task 16: the trimmed text becomes the label or the title.
    virtual void setLabel(DiagramLabel which, const QString& text) {}
    // Task 20 on the diagram that got the last curve (lastDiagram) or on the current one.
    virtual void fillCurve(EvalState& state, bool lastDiagram, const FillRequest& request) {}
    // Tasks 33 and 34: "|"-separated legend options; "hide" first hides the legend.
    virtual void setLegendOptions(bool colorLegend, const QString& options) {}
    // The main window's command 27: a new diagram in the first free slot becomes current.
    virtual void newDiagram() {}
    // The main window's command 28: diagram number (from 1) becomes current; a missing one sets
    // text 3970.
    virtual void selectDiagram(EvalState& state, int number) {}
    // The hold switch changed: every diagram shows it.
    virtual void showHoldState() {}
    // The colour of the curve added last, when it is in the current diagram.
    virtual std::optional<qint32> lastCurveColour(const EvalState& state) const
    {
        return std::nullopt;
    }
    // Before a command's own drawing (drawer, as in CurveRequest::drawnBy): where its first
    // curve would clear a diagram that holds curves the command did not draw, a new diagram
    // becomes current instead, so that nothing the user built is lost.
    virtual void keepOthersCurves(EvalState& state, const QString& drawer) {}
};
