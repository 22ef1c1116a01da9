#include "mainwindow/programrun.h"

#include "mainwindow/frmsplash.h"
#include "mainwindow/frmzorv.h"
#include "mainwindow/mainpictures.h"
#include "mainwindow/programlock.h"
#include "mainwindow/version.h"
#include "platform/core/endwatch.h"
#include "platform/core/keystate.h"
#include "platform/core/programfolder.h"
#include "platform/core/runtime.h"
#include "platform/ui/displaywatch.h"
#include "platform/ui/escapepoller.h"
#include "platform/ui/keyboardfocus.h"
#include "platform/ui/keytrace.h"
#include "platform/ui/termsignal.h"
#include "services/ui/altletters.h"
#include "services/ui/onscreen.h"
#include "services/ui/runtimeerrorbox.h"
#include "services/numberformat.h"
#include "toolwindows/frmops.h"
#include "updater/instancelock.h"

#include <QApplication>
#include <QLockFile>
#include <QPointer>

#include <memory>

namespace program {

int run(QApplication& app, const RunOptions& options)
{
    const auto reached = [&options](StartStep step) {
        if (options.reached)
            options.reached(step);
    };
    std::unique_ptr<frmZorv> mainWindow;
    bool endRequested = false;
    // First of all: a request to end is never the default death that leaves the lock behind.
    TerminationSignal termination;
    const int signalsBefore = TerminationSignal::received(); // of an earlier run (tests)
    QObject::connect(&termination, &TerminationSignal::requested, &app, [&] {
        endRequested = true;
        if (mainWindow && mainWindow->loadBegun() && !mainWindow->shutdownRan()) {
            mainWindow->endOnRequest();
            return;
        }
        // No main window yet, or its end has run: no question waits for the user, and every
        // event loop ends.
        modal::setProgramEnding(true);
        QCoreApplication::exit(0);
    });

    QApplication::setApplicationName(QStringLiteral("Zorvan"));
    QApplication::setApplicationVersion(
        versionNumber(versionMajor, versionMinor, versionRevision));
    QApplication::setWindowIcon(mainwindow::mainIcon(QStringLiteral("zorvan")));
    // The program ends through the main window's close command, not with its last window.
    app.setQuitOnLastWindowClosed(false);
    ComBas::keepShownWindowsOnScreen();
    windowsystem::traceKeys();
    keyboardfocus::keepInputMethodWithKeyboard();
    ComBas::keepAltLettersOutOfLineEdits();

    ComBas::MessageBoxDesktop desktop;
    ComBas::setDesktop(&desktop);
    EventEscapePoller escapePoller;
    QPointer<frmSplash> splash;
    const auto end = [&](int result) {
        if (splash) // the program ended while it stood
            splash->close();
        frmOPs::setFieldEvaluator(nullptr); // it evaluates in the main window's state
        mainWindow.reset();
        keystate::setEscapePoller(nullptr);
        ComBas::setDesktop(nullptr);
        displaywatch::setEnd({});
        return result;
    };

    // A new or emptied program folder starts as after an installation.
    programfolder::fillFromInstallation();
    // Held for the whole run: the update assistant waits until it can take it, and a second
    // program on the same folder ends before it could overwrite this one's autosave.
    QLockFile instanceLock(updater::instanceLockPath(programfolder::path()));
    if (!programlock::take(instanceLock, programfolder::path()) || endRequested)
        return end(0);
    // At a logout the X server ends: the program ends as at an end request, its lock removed
    // (the main window writes its sheet first).
    displaywatch::start();
    displaywatch::setEnd(
        [lock = updater::instanceLockPath(programfolder::path()), endAtOnce = options.endAtOnce] {
            if (endAtOnce)
                endAtOnce(lock);
            else
                endwatch::endAndRemoveLock(lock);
        });
    reached(StartStep::Locked);
    keystate::setEscapePoller(&escapePoller);
    ComBas::setSysDecimal(rt::decimalSeparator());
    frmOPs::installAsDialogRunner();

    splash = new frmSplash(
        [&] {
            if (endRequested)
                return;
            if (!mainWindow)
                mainWindow = std::make_unique<frmZorv>();
            // Until the start-up is over nothing the user made is unsaved, and some of its steps
            // cannot look at an end request for seconds (the layout of a line of megabytes): an
            // end request that its own end path has not taken up in time ends the program here,
            // the lock removed and the files as they are. A request before the main window
            // ended the program without it: any signal counted is one not taken up yet.
            endwatch::Watch::Options watching;
            watching.requested = [signalsBefore] {
                return TerminationSignal::received() > signalsBefore;
            };
            watching.endNow = [lock = updater::instanceLockPath(programfolder::path()),
                               endAtOnce = options.endAtOnce] {
                if (endAtOnce)
                    endAtOnce(lock);
                else
                    endwatch::endAndRemoveLock(lock);
            };
            endwatch::Watch watch(std::move(watching));
            reached(StartStep::MainWindowMade);
            frmOPs::setFieldEvaluator(frmOPs::engineEvaluator(mainWindow->evalState()));
            const QMetaObject::Connection ending =
                QObject::connect(mainWindow.get(), &frmZorv::shutdownBegins, mainWindow.get(),
                                 [&watch] { watch.standDown(); }, Qt::DirectConnection);
            mainWindow->load();
            watch.standDown();
            QObject::disconnect(ending);
        },
        options.splashMs,
        [&]() -> QWidget* {
            mainWindow = std::make_unique<frmZorv>();
            mainWindow->showForTyping([&] {
                if (splash)
                    splash->timer1Timer();
            });
            return mainWindow.get();
        });
    splash->load();
    reached(StartStep::SplashShown);
    // A request taken while the splash came up ended no event loop, for none ran yet.
    if (endRequested && (!mainWindow || !mainWindow->loadBegun() || mainWindow->shutdownRan()))
        return end(0);
    reached(StartStep::EventLoop);
    return end(app.exec());
}

} // namespace program
