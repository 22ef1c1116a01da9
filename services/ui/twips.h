#pragma once

class QPaintDevice;
class QWidget;

// Window measures are kept in twips: 1440 per logical inch, so 15 per pixel at 96 dpi.
namespace ComBas {

// Twips per logical pixel of the widget's screen (the primary screen without a widget).
double twipsPerPixel(const QWidget* w = nullptr);
// Twips per pixel of a paint device at its own resolution: a printer's pixels, an image's
// dots per inch, a widget's screen.
double twipsPerPixel(const QPaintDevice& device);

// Twips to whole pixels (rounded to nearest) and back.
int toPixels(double twips, const QWidget* w = nullptr);
double toTwips(double pixels, const QWidget* w = nullptr);

} // namespace ComBas
