#pragma once

#include "diagram/model/plotdata.h"

#include <QRectF>
#include <QString>

#include <functional>
#include <vector>

class QFontMetricsF;
class QPaintDevice;
class QPainter;

// Axis numbers, tick steps, the axes with their grid, and rotated text.
namespace modPlot {

// The round tick step for a smallest step d that leaves room for one label.
struct TickStep {
    double step = 1;
    double minor = 0.2;
    double u = 1; // 10^-ord(d), normalised
    double factor = 1; // step = factor / 10^power
    int power = 0;     // u = 10^power
    // The k-th multiple of the step, as the decimal number it stands for (the nearest double),
    // not a sum of steps that drifts off it.
    double multiple(double k) const;
};
TickStep tickStep(double d);

// m * 10^k for a whole k, the nearest double to the decimal number: 10000, not 10^4 computed
// from a logarithm.
double decimalValue(double m, int k);

// The labelled ticks of a logarithmic axis from lo to hi (world values): on every step-th decade,
// and at 2 and 5 (or at 2 to 9) times each decade where pixelsPerDecade leaves minDistance
// between neighbours; an axis of less than two such ticks is labelled at round multiples that
// keep that distance. Values in ascending order, each the decimal number it stands for.
std::vector<double> logTickValues(double lo, double hi, double decadeStep,
                                  double pixelsPerDecade, double minDistance);

// The reference decade of formatAxisNumber; it carries over between calls and drawings.
double& axisDecade();
// The text of one axis number. A set-up call only stores the reference decade of value. With
// zero snapping, a long value within rounding noise of 0 at the span of the last set-up call
// (below 10 ulps of it) prints as "0".
QString formatAxisNumber(double value, bool setUp, const QString& format,
                         QString* formatUsed = nullptr, bool plain = false, bool zeroSnap = true);

// Each value times the factor, to the nearest whole number (halves to even).
PixelRect scaleRect(const PixelRect& rect, double factor);

// A font size in points as whole pixels of the device, at the device's own resolution (a
// printer's, not the screen's).
int fontPixels(double points, const QPaintDevice& device);

// Alignment of drawRotatedText: 1 right-aligned and vertically centred, 2 centred with its top
// at y, 3 turned to read upwards and centred on y, anything else top-left at (x, y).
void drawRotatedText(QPainter& painter, const QString& text, double x, double y, int alignment,
                     bool useSurfaceFont, double angle, const QString& fontName, int fontSize,
                     bool bold);

// What the axes are drawn from.
struct AxesInput {
    double yMin = 0, yMax = 0, xMin = 0, xMax = 0; // world values
    PixelRect plotArea;
    double xPixelsPerUnit = 1, yPixelsPerUnit = -1, xOrigin = 0, yOrigin = 0;
    bool gridPass = false;
    double xLabelWidth = 40;
    QString xTickFormat, yTickFormat;
    bool logX = false, logY = false;
    bool gridOn = true, scaleOn = true;
    double scale = 1;
    int width = 0, height = 0; // the surface in pixels
    // The widest x label the axis writes, in pixels (0 unknown): its labels stand at least that
    // far apart.
    double xLabelSpan = 0;
    // The room is short: an axis writes its labels in the exponent form where that is shorter.
    bool shortXLabels = false, shortYLabels = false;
    // Told of every label and minor tick drawn (tests).
    std::function<void(bool xAxis, const QString& label, double pos)> onLabel;
    std::function<void(bool xAxis, const QString& label, const QRectF& box)> onLabelBox;
    // Told of every label left out for want of room.
    std::function<void(bool xAxis, const QString& label)> onLabelLeftOut;
    std::function<void(bool xAxis, double pos)> onMinorTick;
};
// The grid pass draws grid lines; the other pass ticks, labels and (with the grid on) minor
// ticks. A label that would reach past the picture or into the label before it is left out, and
// so is a y label that would run into an x label where the axes meet.
// Every loop is bounded.
void drawAxes(QPainter& painter, const AxesInput& in);

// One label of an axis: its value, the tick's pixel, its text and its box on the surface.
struct AxisLabel {
    double value = 0;
    double pos = 0;
    QString text;
    QRectF box;
};
// Two labels of an axis that would read as one: their boxes meet, or on the x axis stand
// closer than half a digit's width ("1E+1001E+120").
bool labelsMeet(const QFontMetricsF& metrics, const QRectF& a, const QRectF& b, bool xAxis);

// The labels drawAxes would write on one axis, in the font of the metrics, drawing nothing.
std::vector<AxisLabel> axisLabels(const QFontMetricsF& metrics, const AxesInput& in, bool xAxis);

} // namespace modPlot
