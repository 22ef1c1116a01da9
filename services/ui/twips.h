#pragma once

class QWidget;

// Window measures are kept in twips: 1440 per logical inch, so 15 per pixel at 96 dpi.
namespace ComBas {

// Twips per logical pixel of the widget's screen (the primary screen without a widget).
double twipsPerPixel(const QWidget* w = nullptr);

// Twips to whole pixels (rounded to nearest) and back.
int toPixels(double twips, const QWidget* w = nullptr);
double toTwips(double pixels, const QWidget* w = nullptr);

} // namespace ComBas
