#pragma once

#include <QCursor>
#include <QPixmap>

// The pointer pictures of the diagram picture, 32 x 32, by their position in the main
// window's pointer list: 5 thin crosshair, 11 magnifying glass, 15 crosshair with a small
// glass, 17 open hand, 18 grabbing hand, 19 glass with plus, 20 glass with minus.
namespace diagrampointers {

inline constexpr int Crosshair = 5;
inline constexpr int Glass = 11;
inline constexpr int BoxCrosshair = 15;
inline constexpr int Hand = 17;
inline constexpr int HandHold = 18;
inline constexpr int ZoomIn = 19;
inline constexpr int ZoomOut = 20;

// The picture at a position; a null pixmap for positions without one.
QPixmap picture(int position);
// The picture as a pointer with its hot spot.
QCursor pointer(int position);

} // namespace diagrampointers
