/*
 * Table tests for the choice of platform and for what a platform can do with its windows. The
 * environment reaches the choice through a function, so each row supplies its own variables and
 * the variables of the test process play no part.
 */
#include "platform/ui/windowsystem.h"

#include <QMap>

#include <gtest/gtest.h>

namespace {

TEST(WindowSystem, AWaylandSessionRunsThroughXWaylandUnlessThePlatformWasChosen)
{
    struct Case {
        const char* what;
        QMap<QByteArray, QByteArray> env;
        QStringList arguments;
        // Empty where the choice is left to Qt.
        QByteArray platform;
    };
    const QByteArray x = "xcb;wayland";
    const Case cases[] = {
        {"Wayland session with X", {{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":0"}}, {}, x},
        {"Wayland socket with X", {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":1"}}, {}, x},
        {"session type in capitals", {{"XDG_SESSION_TYPE", "Wayland"}, {"DISPLAY", ":0"}}, {}, x},
        {"Wayland without X", {{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", "w"}}, {}, {}},
        {"X session", {{"XDG_SESSION_TYPE", "x11"}, {"DISPLAY", ":0"}}, {}, {}},
        {"chosen by QT_QPA_PLATFORM",
         {{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", "wayland"}}, {}, {}},
        {"chosen by -platform", {{"WAYLAND_DISPLAY", "w"}, {"DISPLAY", ":0"}},
         {"-platform", "wayland"}, {}},
        {"chosen by -platform=", {{"WAYLAND_DISPLAY", "w"}, {"DISPLAY", ":0"}},
         {"-platform=wayland"}, {}},
        {"nothing set", {}, {}, {}},
    };
    for (const Case& c : cases) {
        // A variable the row does not list reads as an empty array, which is also what qgetenv
        // gives for an unset one.
        const auto env = [&c](const char* name) { return c.env.value(name); };
        EXPECT_EQ(windowsystem::chosenPlatform(env, c.arguments), c.platform) << c.what;
    }
}

TEST(WindowSystem, OnlyPlatformsThatPlaceAndFadeWindowsAreAskedTo)
{
    struct Case {
        QString platform;
        bool places, opacity;
    };
    // "offscreen" and "minimal" keep the two answers apart: they place windows but show no
    // opacity. "wayland-egl" checks that a longer Wayland name is recognised too.
    const Case cases[] = {{"xcb", true, true},        {"wayland", false, false},
                          {"wayland-egl", false, false}, {"offscreen", true, false},
                          {"windows", true, true},    {"minimal", true, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(windowsystem::placesWindows(c.platform), c.places) << c.platform.toStdString();
        EXPECT_EQ(windowsystem::showsOpacity(c.platform), c.opacity) << c.platform.toStdString();
    }
}

} // namespace
