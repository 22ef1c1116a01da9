// The update assistant as a process of its own, against local servers that serve the installer
// given: tests end this process while the installer runs.
//   zv_updater_assistanthost <program folder> <installer file>
#include "updater/form1.h"
#include "updater/tests/servers.h"

#include "platform/core/keystate.h"
#include "resources/texttable.h"
#include "services/settings.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>

// Runs a single update directly and then exits. The result is 2 for a wrong argument count or an
// unreadable installer file, otherwise 0, however the update went.
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc != 3)
        return 2;
    texttable::setFolder(QStringLiteral(":/updater-texts"));
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    const QByteArray script = file.readAll();

    // The responder and the form's environment share this pair, so the login matches.
    const QByteArray user = "zvupdate", password = "tovaqe53";
    LocalHttpServer http;
    LocalFtpResponder ftp(user, password);
    const QString path = QStringLiteral("/lx/zvUpdate/ZVUD_204014.exe");
    http.files[path] = script;
    // The digest comes from the very bytes served, written as hex, two spaces and the file name.
    http.files[path + QStringLiteral(".sha256")] =
        QCryptographicHash::hash(script, QCryptographicHash::Sha256).toHex() + "  ZVUD_204014.exe\n";
    // Answers each question that reaches the hook with index 1, the second button: "No" for "Yes",
    // "No". It has to stay alive until runUpdate() returns.
    const modal::ScopedHook answers([](const modal::Question&) { return std::optional<int>(1); });

    Form1::Environment env;
    env.programFolder = folder;
    env.mainProgram = folder + QStringLiteral("/Zorvan");
    env.servers.webHost = QUrl(http.base());
    env.servers.ftpHost = QStringLiteral("127.0.0.1");
    env.servers.ftpPort = ftp.port();
    env.servers.ftpUser = QString::fromLatin1(user);
    env.servers.ftpPassword = QString::fromLatin1(password);
    // Reports success without starting anything.
    env.startProgram = [](const QString&, const QString&) { return true; };
    // Returns at once, so repeated connection attempts follow without a wait.
    env.pause = [](int) {};
    Form1 form(std::move(env));
    // The fifth field has to agree with the served path: for 204014, installerUrl() builds
    // /lx/zvUpdate/ZVUD_204014.exe, the key set in http.files above.
    const QString order = QStringList{QStringLiteral("2.04.013 BETA"), QStringLiteral("Zorvan Pro"),
                                      QString(), QStringLiteral("0"), QStringLiteral("204014"),
                                      QStringLiteral("0")}
                              .join(ComBas::fieldSep);
    form.load(order);
    form.runUpdate();
    return 0;
}
