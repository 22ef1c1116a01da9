/*
 * Picks the Qt platform before start-up and tells from a platform's name whether windows can be
 * placed and faded. choosePlatform gathers the arguments and the environment, chosenPlatform
 * decides from these alone, and a non-empty answer is handed on in QT_QPA_PLATFORM, which Qt reads
 * when the application object is built.
 */
#include "platform/ui/windowsystem.h"

#include <QGuiApplication>

namespace windowsystem {
namespace {

bool isWayland(const QString& platformName)
{
    // A prefix match, so "wayland-egl" counts as well.
    return platformName.startsWith(u"wayland", Qt::CaseInsensitive);
}

} // namespace

QByteArray chosenPlatform(const std::function<QByteArray(const char* name)>& env,
                          const QStringList& arguments)
{
    if (!env("QT_QPA_PLATFORM").isEmpty())
        return {};
    for (const QString& argument : arguments)
        if (argument == u"-platform" || argument.startsWith(u"-platform="))
            return {};
    const bool waylandSession = env("XDG_SESSION_TYPE").compare("wayland", Qt::CaseInsensitive) == 0
                                || !env("WAYLAND_DISPLAY").isEmpty();
    if (!waylandSession || env("DISPLAY").isEmpty())
        return {};
    return QByteArrayLiteral("xcb;wayland");
}

void choosePlatform(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const QByteArray platform =
        chosenPlatform([](const char* name) { return qgetenv(name); }, arguments);
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
}

bool placesWindows(const QString& platformName)
{
    return !isWayland(platformName);
}

bool showsOpacity(const QString& platformName)
{
    // A list of the able ones: an unknown name counts as unable to fade, while placesWindows takes
    // it as able to place.
    return platformName == u"xcb" || platformName == u"windows" || platformName == u"cocoa";
}

bool placesWindows()
{
    return placesWindows(QGuiApplication::platformName());
}

bool showsOpacity()
{
    return showsOpacity(QGuiApplication::platformName());
}

} // namespace windowsystem
