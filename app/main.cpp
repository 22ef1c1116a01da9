#include "mainwindow/frmsplash.h"
#include "mainwindow/frmzorv.h"
#include "mainwindow/mainpictures.h"
#include "mainwindow/programlock.h"
#include "mainwindow/version.h"
#include "platform/core/keystate.h"
#include "platform/core/programfolder.h"
#include "platform/core/runtime.h"
#include "platform/ui/escapepoller.h"
#include "platform/ui/termsignal.h"
#include "platform/ui/windowsystem.h"
#include "services/desktop.h"
#include "services/numberformat.h"
#include "services/ui/runtimeerrorbox.h"
#include "toolwindows/frmops.h"
#include "updater/instancelock.h"

#include <QApplication>
#include <QLockFile>

#include <memory>

int main(int argc, char* argv[])
{
    windowsystem::choosePlatform(argc, argv); // XWayland on a Wayland desktop, where it can
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zorvan"));
    QApplication::setApplicationVersion(program::versionNumber(
        program::versionMajor, program::versionMinor, program::versionRevision));
    QApplication::setWindowIcon(mainwindow::mainIcon(QStringLiteral("zorvan")));
    // The program ends through the main window's close command, not with its last window.
    app.setQuitOnLastWindowClosed(false);

    ComBas::MessageBoxDesktop desktop;
    ComBas::setDesktop(&desktop);

    // Held for the whole run: the update assistant waits until it can take it, and a second
    // program on the same folder ends before it could overwrite this one's autosave.
    QLockFile instanceLock(updater::instanceLockPath(programfolder::path()));
    if (!programlock::take(instanceLock, programfolder::path())) {
        ComBas::setDesktop(nullptr);
        return 0;
    }
    EventEscapePoller escapePoller;
    keystate::setEscapePoller(&escapePoller);
    ComBas::setSysDecimal(rt::decimalSeparator());
    frmOPs::installAsDialogRunner();

    std::unique_ptr<frmZorv> mainWindow;
    auto* splash = new frmSplash([&mainWindow] {
        mainWindow = std::make_unique<frmZorv>();
        frmOPs::setFieldEvaluator(frmOPs::engineEvaluator(mainWindow->evalState()));
        mainWindow->load();
    });
    splash->load();
    TerminationSignal termination;
    QObject::connect(&termination, &TerminationSignal::requested, &app, [&mainWindow] {
        if (mainWindow && !mainWindow->shutdownRan())
            mainWindow->endOnRequest();
        else
            QCoreApplication::exit(0);
    });
    const int result = app.exec();

    mainWindow.reset();
    keystate::setEscapePoller(nullptr);
    ComBas::setDesktop(nullptr);
    return result;
}
