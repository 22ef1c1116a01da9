/*
 * Starts the update assistant: fills the form's environment with the program folder, the servers
 * and working ways to start a program and to wait, then passes on the command line and enters the
 * event loop.
 */
#include "updater/commandline.h"
#include "updater/form1.h"
#include "updater/servers.h"

#include "platform/core/programfolder.h"
#include "resources/texttable.h"

#include <QApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("lx_update"));
    texttable::setFolder(QStringLiteral(":/updater-texts"));

    Form1::Environment environment;
    environment.programFolder = programfolder::path();
    environment.mainProgram = QCoreApplication::applicationDirPath() + QStringLiteral("/Zorvan");
    environment.servers = updater::serversFromSettings();
    environment.startProgram = [](const QString& program, const QString& folder) {
        // Detached, so the started program does not end with the assistant.
        return QProcess::startDetached(program, {}, folder);
    };
    environment.pause = [](int ms) {
        // The nested loop keeps the window responsive, so other handlers may run before this
        // returns.
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };

    Form1 form(std::move(environment));
    form.load(updater::commandLineText(QCoreApplication::arguments()));
    form.show();
    return app.exec();
}
