#include "services/ui/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace ComBas {

double twipsPerPixel(const QWidget* w)
{
    const QScreen* screen = w ? w->screen() : QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchX() : 96.0;
    return 1440.0 / (dpi > 0 ? dpi : 96.0);
}

int toPixels(double twips, const QWidget* w)
{
    return static_cast<int>(std::lround(twips / twipsPerPixel(w)));
}

double toTwips(double pixels, const QWidget* w)
{
    return pixels * twipsPerPixel(w);
}

} // namespace ComBas
