#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// The pictures of the main window's frame (resources/pictures/mainwindow): splash, logo, about
// box, adverts, toolbar and status-bar icons, each at 1x and 2x.
namespace mainwindow {

// By file name without ".png"; a null icon when there is none.
QIcon mainIcon(const QString& name);
// The picture at its own size (the 2x version on high-density screens); null when missing.
QPixmap mainPixmap(const QString& name);
// The advert picture with the resource number (20000 to 20043).
QPixmap advertPixmap(int number);
// The toolbar picture of a key ("open", "zIn", "DE", "+" ...), small (16) or large (24).
QIcon toolbarIcon(const QString& key, bool large);
// A menu picture by its resource number (130 open ... 181 clear); null for an unknown number.
QIcon menuPicture(int number);

} // namespace mainwindow
