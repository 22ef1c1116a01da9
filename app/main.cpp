#include "denselinalg/lapackroutines.h"
#include "mainwindow/programrun.h"
#include "platform/ui/windowsystem.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    lapackroutines::startWithFittingThreads(argv);
    windowsystem::choosePlatform(argc, argv); // XWayland on a Wayland desktop, where it can
    QApplication app(argc, argv);
    return program::run(app);
}
