// Usage: zv-dialogsoak options|constants|message [count]
// Opens the dialog `count` times with the window effects on. Each opening waits up to three
// seconds for the dialog's window to be exposed, then closes it. Prints how many never were.
#include "mainwindow/frmzorv.h"
#include "platform/core/keystate.h"
#include "platform/ui/escapepoller.h"
#include "services/desktop.h"
#include "services/ui/fading.h"
#include "services/ui/msgdialog.h"
#include "services/ui/runtimeerrorbox.h"
#include "toolwindows/frmops.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    const QString which = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("options");
    const int count = argc > 2 ? QByteArray(argv[2]).toInt() : 100;

    ComBas::MessageBoxDesktop desktop;
    ComBas::setDesktop(&desktop);
    EventEscapePoller escapePoller;
    keystate::setEscapePoller(&escapePoller);
    frmOPs::installAsDialogRunner();
    int exposed = 0, missing = 0;
    QPointer<QDialog> current;
    QDeadlineTimer deadline;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        if (dialog != current) {
            current = dialog;
            deadline.setRemainingTime(3000);
        }
        // Closed once it has faded in: a close request during a fade waits for its end.
        const bool faded = dialog->windowOpacity() >= modSpecialEffects::fadeLevel() / 255.0 - 1e-3;
        const bool seen = dialog->windowHandle() && dialog->windowHandle()->isExposed();
        if (!(seen && faded) && !deadline.hasExpired())
            return;
        ++(seen ? exposed : missing);
        current = nullptr;
        dialog->reject();
    });
    watch.start();

    // The questions of a first start are answered by the watch too; they are not counted.
    frmZorv window;
    frmOPs::setFieldEvaluator(frmOPs::engineEvaluator(window.evalState()));
    window.load();
    window.show();
    modSpecialEffects::effectsOn = true;
    exposed = missing = 0;

    for (int i = 0; i < count; ++i) {
        if (which == u"options")
            window.pkEinst_Click();
        else if (which == u"constants")
            window.pkConstEdit_Click();
        else
            ComBas::showMsg(QStringLiteral("Test %1").arg(i), QStringLiteral("OO"), {}, {},
                            QStringLiteral("Fehler"), 0, {}, 1);
    }
    std::printf("%s: %d openings, %d shown, %d never shown\n", qPrintable(which), count, exposed,
                missing);
    window.hide();
    keystate::setEscapePoller(nullptr);
    ComBas::setDesktop(nullptr);
    return 0;
}
