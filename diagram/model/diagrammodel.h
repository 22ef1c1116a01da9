#pragma once

#include "diagram/model/plotdata.h"

#include "engine/diagramhost.h"

#include <QPointF>
#include <QSize>
#include <QString>
#include <QStringList>

#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

// What the window showing a diagram is told of its changes.
class DiagramView {
public:
    virtual ~DiagramView() = default;
    // drawGraph onto the window's own surface at scale 1.
    virtual void redraw() {}
    // Curve n (from 1) was added or its slot reused.
    virtual void curveAdded(int n) {}
    // All curves were removed.
    virtual void cleared() {}
    // The view undo or redo stack changed (the undo and redo buttons follow it).
    virtual void viewStacksChanged() {}
};

// The state of one diagram without its window: curves, ranges, labels, axes, legends, margins,
// view undo and redo, and the tasks that change them. The window draws and edits it.
class DiagramModel {
public:
    using View = std::pair<QString, QString>; // x range text, y range text
    static constexpr int maxCurveMenuItems = 21;
    static constexpr qsizetype maxUndoViews = 201;

    explicit DiagramModel(int diagIndex);

    int diagIndex() const { return diagIndex_; }
    void setView(DiagramView* view) { view_ = view; }

    // Stores a copy of the curve in the last free slot or a new one and redraws; returns the
    // curve number (slot + 1). solidPattern replaces a pattern without gaps.
    // markPoints: the curve's points are measured ones, each marked.
    int addNewPlot(const CurveRequest& curve, const QString& solidPattern,
                   bool markPoints = false);
    bool anyPlotVisible() const;
    // Whether any slot holds a curve, shown or hidden.
    bool holdsCurves() const;
    // The colour of a curve that left its colour out: wanted while the window holds no curve
    // (colour maps aside), else the palette's next colour after that of curve lastCurve (the
    // last added, 0 for the last slot in use) that no curve of the window has.
    qint32 nextCurveColour(qint32 wanted, int lastCurve, std::span<const qint32> palette) const;
    // "Curve n: " and the title with "*" shown as "·"; empty for curves without a menu item.
    QString curveMenuCaption(int n) const;

    // Task 10: no curves, labels, title or log axes; ranges, margins, legends and the view
    // stacks stay.
    void clear(bool noRedraw);
    // Tasks 14 and 15.
    void setLimits(DiagramAxis axis, double from, double to);
    // Task 16; any other kind still redraws.
    void setLabel(int which, const QString& text);
    // Task 20; lastPlotCurve stands for curve -1. A slot outside the curves throws a subscript
    // failure, the slots set before it keep their settings.
    void fillCurve(const FillRequest& request, int lastPlotCurve);
    // Tasks 33 and 34.
    void setLegendOptions(bool colorLegend, const QString& options);

    // View undo and redo: a push keeps at most maxUndoViews views and empties the redo
    // stack; undo and redo on an empty stack change nothing.
    void pushViewUndo();
    void undoView();
    void redoView();
    // Back to the default ranges, pushing the current view; when they are shown already, to
    // automatic ranges, which become the defaults.
    void standardZoom();
    // Centres the view on (x, y) at factor times its visible extent (0 stands for 0.5); the
    // point is in pixels of a surface of that size or in axis values.
    // A logarithmic axis zooms in decades about the point.
    void zoomAtPoint(double x, double y, double factor, bool inPixels, QSize surface);
    // The limits of one axis shown from low to high, zoomed about the value at by the factor.
    static std::pair<double, double> zoomedRange(double at, double low, double high,
                                                 double factor, bool log);
    // Both range texts as "from:to" pairs, each number at up to 15 digits; none for ranges
    // that such texts cannot hold: a limit beyond the number range, or both limits of an axis
    // written alike because the view is finer than 15 digits.
    static std::optional<View> viewRanges(double xFrom, double xTo, double yFrom, double yTo);
    // Sets both range texts from viewRanges; false, and the view unchanged, without them.
    bool setViewRanges(double xFrom, double xTo, double yFrom, double yTo);
    // The axis values of a pixel under the last drawing's transform.
    double pixelToX(double column) const;
    double pixelToY(double row, qint32 surfaceHeight) const;
    const std::deque<View>& undoViews() const { return viewUndo; }
    // The views pushed since the undo stack held depth views become one step: the first of
    // them, the view before them all.
    void joinViewUndo(size_t depth);
    // The view pushed since the undo stack held depth views shows x as xRange where it had an
    // automatic x axis (the extent of what it showed, which a cleared diagram no longer holds).
    void fixUndoneX(size_t depth, const QString& xRange);
    const std::deque<View>& redoViews() const { return viewRedo; }
    // The limits x min, x max, y min, y max that a drawing of the model shows; with it, undo
    // and redo pass over views that show what is on the screen already.
    using Limits = std::array<double, 4>;
    std::function<Limits(const DiagramModel&)> limitsOf;

    void redraw();

    // The window-state record.
    std::vector<PlotData> plots{1};
    qint32 plotCount = 0;
    double xPixelsPerUnit = 0;
    double yPixelsPerUnit = 0;
    double xOrigin = 0;
    double yOrigin = 0;
    QString yRangeText;
    QString xRangeText;
    QString diagTitle;
    QString xLabel;
    QString yLabel;
    QString xTickFormat;
    QString yTickFormat;
    bool logY = false;
    bool logX = false;
    QString yRangeDefault;
    QString xRangeDefault;
    // The y range as ylimit, the range dialog, the standard zoom or a plot command last set it
    // ("m~" automatic); a zoom or pan shows another one until the next plot command.
    QString yRangeSet;
    // The y range shown is a colour map's grid: not one the user set, so the next curve in the
    // cleared window goes back to yRangeSet.
    bool yRangeOfMap = false;
    // The x range ("from:to") a colour map alone in the diagram showed on an automatic x axis:
    // the view that the next curve, which clears the map, gives back on undo.
    QString xRangeOfMap;
    std::array<QString, 2> readoutFormats;
    PixelRect legendBox;
    QStringList curveLegendOpts;
    // Without a position word the curve legend sits in the plot area's top left corner, clear of
    // the tick labels, until it is dragged (a window without a stored place starts so).
    bool curveLegendAtDefault = false;
    // While the diagram is drawn onto a page: the curve legend's place as shares of the room the
    // plot area leaves beside it (0 flush with its left or top edge, 1 with its right or bottom
    // edge), so that it keeps its place in the plot area on every page shape.
    std::optional<QPointF> legendShare;
    PixelRect colorLegendBox;
    QStringList colorLegendOpts;
    // The right margin before the colour legend widened it and the width it gave it: a diagram
    // without the legend gets the margin back.
    std::optional<std::pair<qint32, qint32>> colorLegendMargin;
    PixelRect plotArea;
    PixelRect userMargins;
    // The command whose own drawing all the curves are (CurveRequest::drawnBy); empty when the
    // user's plots are among them.
    QString drawnBy;
    double shownXMin = 0, shownYMax = 0, shownXMax = 0, shownYMin = 0;

    // View and Diagram menu ticks, with the defaults of a fresh installation.
    bool showGrid = true;
    bool showScale = true;
    bool squareView = true;
    bool trace = false;
    bool crosshairs = false;
    bool showCurveLegend = true;
    bool showColorLegend = false;

private:
    // Undo (from the undo stack to the redo stack) or redo.
    void stepView(std::deque<View>& from, std::deque<View>& to);

    int diagIndex_;
    DiagramView* view_ = nullptr;
    std::deque<View> viewUndo;
    std::deque<View> viewRedo;
};
