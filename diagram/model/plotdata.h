#pragma once

#include "services/pixelrect.h"

#include <QString>
#include <QtGlobal>

#include <vector>

// Curve types of PlotData::curveType.
namespace CurveType {
inline constexpr int Curve = 0;
inline constexpr int Histogram = 1;
inline constexpr int LogY = 2;
inline constexpr int LogX = 3;
inline constexpr int LogXY = 4;
inline constexpr int Polar = 5;
inline constexpr int Parametric = 6;
inline constexpr int Filled = 10;
inline constexpr int ColorMap = 30;
} // namespace CurveType

// One curve of a diagram. The arrays may be longer than pointUBound + 1; for a colour map
// xValues holds the grid of values, x index first (see gridValue).
struct PlotData {
    std::vector<double> xValues;
    std::vector<double> yValues;
    qint32 pointUBound = 0;  // -1 once the curve is deleted: the slot is free
    qint32 lineWidth = 0;    // pixels at scale 1, at least 1 once in use
    qint32 lineColor = 0;    // RGB, red in the low byte
    QString dashPattern;     // "-" dash unit, "." gap unit
    qint32 fillColor = 0;
    float fillOpacity = 0;   // above 1 opaque, 0..1 blended
    quint8 curveType = 0;
    QString title;
    bool fillOn = false;
    PixelRect legendBox;     // the title's box in the curve legend, as last drawn
    double xRange[2] = {0, 0}; // colour map grid
    double xStep = 0;
    double yRange[2] = {0, 0};
    double yStep = 0;
    qint32 gridLastX = 0;
    qint32 gridLastY = 0;
    bool inLegend = false;
    bool visible = false;
    // The curve's command gave the y range it was drawn in.
    bool ownYRange = false;
    // Measured points: each is marked, not only joined by the line.
    bool markPoints = false;

    bool isFree() const { return pointUBound < 0; }
    // A colour map's value at x index c and y index i.
    double gridValue(qint32 c, qint32 i) const
    {
        return xValues[size_t(c) * size_t(gridLastY + 1) + size_t(i)];
    }
};
