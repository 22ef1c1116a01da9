#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

class CVariables;
struct EvalState;

namespace modPlot {

// One plot command: term over a running variable, or two terms (x and y of plotxy, radius and
// angle of plotpolar, given as secondTerm and term).
struct PlotRequest {
    QString term;
    QString variable;
    double start = 0;
    double end = 0;
    int pointCount = 100; // steps; 1 or less means 100
    qint32 lineColor = 255;
    int lineWidth = 1;
    int plotType = 0;     // curve type
    QString secondTerm;
    QString yRange;
    QString lineStyle = QStringLiteral("-"); // dash pattern
};

// The largest point count the sampler accepts; more is reported as out of memory.
inline constexpr int maxPlotPoints = 10'000'000;

// Samples the term into a curve of the current diagram. Failures (formula errors, a bad y
// range, Escape) go to evalErrorText; the result is 0, or the data-set plotter's when a term's
// value is a data set. Nothing when that plotter is not part of this build.
std::optional<double> plotFunction(EvalState& state, CVariables& vars, const PlotRequest& plot);

// The comment left when complex values were plotted by their real parts.
QString complexPartsWarning();

} // namespace modPlot
