#pragma once

#include "diagram/model/diagrammodel.h"

#include <QList>
#include <QPoint>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <functional>
#include <vector>

class QPaintDevice;
class QPainter;

// The limits of a drawing: x min, x max, y min, y max.
struct DiagramLimits {
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
};

// Width and height in pixels of a text in the surface font.
using TextMeasure = std::function<QSizeF(const QString&)>;

// drawGraph of a diagram: ranges, plot area, grid, curves, axes, frame, title, labels and the
// range text, onto any painter at a scale factor (1 on the screen).
class DiagramRenderer {
public:
    DiagramRenderer();

    // The legends, drawn when their View ticks are set. The colour legend is laid out first on
    // a surface that keeps nothing, where it widens the right margin it needs (answering true),
    // and drawn last. The curve legend is curvelegend::drawPlotLegend and the colour legend
    // modPlot::drawColorLegend unless replaced.
    std::function<void(QPainter&, DiagramModel&, double scale, QSize size)> curveLegend;
    std::function<bool(QPainter&, DiagramModel&, double scale, QSize size)> colorLegend;

    // Told of every tick label of the axes pass: its axis, text and pixel position (tests).
    std::function<void(bool xAxis, const QString& label, double pos)> onAxisLabel;
    // ... and the box it was written in.
    std::function<void(bool xAxis, const QString& label, const QRectF& box)> onAxisBox;

    // ownSurface: the window's own picture, whose range text is then written.
    void drawGraph(DiagramModel& model, QPainter& painter, QSize size, double scale = 1.0,
                   bool ownSurface = true);

    // "Diag.: x=..; y=.." of the last drawing on the window's own picture.
    const QString& statusText() const { return statusText_; }

    // What the last drawing sent to the painter, for tests and benchmarks.
    struct Stats {
        int polylines = 0;
        int polylinePoints = 0;
        int pointMarks = 0; // measured points marked
        int labelsLeftOut = 0; // tick labels without room

    };
    const Stats& stats() const { return stats_; }

private:
    void drawCurve(QPainter& painter, const DiagramModel& model, const PlotData& curve,
                   QSize size, double scale);
    void drawBarsOnTheFrame(QPainter& painter, const DiagramModel& model, QSize size,
                            double scale, int left, int right);
    void drawColorMapCurve(QPainter& painter, const DiagramModel& model, const PlotData& map,
                           QSize size);

    std::vector<QPoint> pointBuffer_ = std::vector<QPoint>(1001);
    QString statusText_;
    Stats stats_;
};

// Steps of the drawing, open to tests.
namespace diagramdraw {

// Whether the colour legend has a place: the diagram holds a colour map (shown or hidden), or no
// curve at all. Beside curves alone it would explain colours that are not there.
bool colorLegendExplains(const DiagramModel& model);
// The automatic limits of the visible curves (all 0 without one).
DiagramLimits automaticLimits(const DiagramModel& model);
// The limits with the range texts and the automatic widening, before the log corrections.
DiagramLimits drawingLimits(const DiagramModel& model);
// The numbers (from 1) of the visible curves that lie wholly outside the limits shown.
QList<int> curvesOutside(const DiagramModel& model, const DiagramLimits& shown);
// The numbers of the visible curves (colour maps aside) that the limits shown cut short: more
// than half of their points lie outside, though not all.
QList<int> curvesMostlyOutside(const DiagramModel& model, const DiagramLimits& shown);
// The numbers of the visible curves (colour maps aside) drawn in a y range their command did not
// give, kept from before (not a zoom), that hides some of their points.
QList<int> curvesPartlyOutside(const DiagramModel& model, const DiagramLimits& shown);
// The log corrections of the bounds: a bound of 0 or less on a log axis.
void logBounds(const DiagramModel& model, DiagramLimits& limits);
// The padded width of the wider x sample label of an axis from xMin to xMax, and the tick
// format the two samples need. On a logarithmic axis each end is rounded at its own decade, so
// that the labels of its small decades are measured.
double measureXSamples(double xMin, double xMax, bool log, const TextMeasure& measure,
                       QString& format);
// Writes plotArea, the tick and readout formats; returns the padded x sample label width.
double computePlotArea(DiagramModel& model, double yMax, double yMin, double xMax, double xMin,
                       const TextMeasure& measure);
// Equal scales apply to two linear axes that both have an extent; a logarithmic axis has no
// length to equalise.
bool equalScales(const DiagramModel& model, const DiagramLimits& limits);
// Pixels per unit and origins from the plot area and the limits (after the log corrections);
// returns the limits shown, which equal scales widen about the middle of the data.
DiagramLimits setScales(DiagramModel& model, const DiagramLimits& limits, QSize surface);
// The pen width of a curve: ((scale - 1) * 0.7 + 1) * line width, at least 1.
double curvePenWidth(int lineWidth, double scale);
// The mark of a measured point: a square in the curve's colour, a little wider than its line.
void drawPointMark(QPainter& painter, QPointF at, qint32 colour, double lineWidth, double scale);
// The surface font's size in the device's points: 9 screen points at scale 1, growing with the
// scale, so that text keeps its size against the drawing on the screen, the preview and paper.
double surfaceFontPoints(double scale, const QPaintDevice& device);

} // namespace diagramdraw
