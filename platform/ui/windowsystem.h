#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// What the window system lets the program do with its windows. Under a Wayland session a
// window cannot place itself and has no opacity, so where an X display (XWayland) is there and
// the user chose no platform, the program runs through it; otherwise it asks the platform and
// leaves out, quietly, what the platform cannot do.
namespace windowsystem {

// The platform to ask Qt for: "xcb;wayland" (X first, Wayland when X cannot be had) when the
// session is Wayland, an X display is named and neither QT_QPA_PLATFORM nor a -platform
// argument chose one; empty for Qt's own choice. env reads an environment variable.
QByteArray chosenPlatform(const std::function<QByteArray(const char* name)>& env,
                          const QStringList& arguments);

// Applies the choice before the application object exists (main).
void choosePlatform(int argc, char** argv);

// Whether a platform plugin of this name moves windows where the program puts them, and shows
// window opacity (the others warn and do nothing).
bool placesWindows(const QString& platformName);
bool showsOpacity(const QString& platformName);

// The same for the running platform.
bool placesWindows();
bool showsOpacity();

} // namespace windowsystem
