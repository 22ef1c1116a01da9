/*
 * Converts between twips and pixels through one ratio, 1440 over the logical dpi, looked up on
 * each call and not cached.
 */
#include "services/ui/twips.h"

#include <QGuiApplication>
#include <QPaintDevice>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace ComBas {

namespace {

double twipsAt(double dotsPerInch)
{
    return 1440.0 / (dotsPerInch > 0 ? dotsPerInch : 96.0);
}

} // namespace

double twipsPerPixel(const QWidget* w)
{
    const QScreen* screen = w ? w->screen() : QGuiApplication::primaryScreen();
    return twipsAt(screen ? screen->logicalDotsPerInchX() : 96.0);
}

double twipsPerPixel(const QPaintDevice& device)
{
    return twipsAt(device.logicalDpiY());
}

int toPixels(double twips, const QWidget* w)
{
    // Halves round away from zero: at 96 dpi, 22.5 twips are 1.5 pixels and give 2.
    return static_cast<int>(std::lround(twips / twipsPerPixel(w)));
}

double toTwips(double pixels, const QWidget* w)
{
    return pixels * twipsPerPixel(w);
}

} // namespace ComBas
