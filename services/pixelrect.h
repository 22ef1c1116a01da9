#pragma once

#include <QtGlobal>

// A rectangle as four whole pixel values; for plot areas and margins the insets from the
// surface's edges (right and bottom measured from the right and bottom edge).
struct PixelRect {
    qint32 left = 0;
    qint32 top = 0;
    qint32 right = 0;
    qint32 bottom = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};
