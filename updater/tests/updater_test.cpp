#include "updater/commandline.h"
#include "updater/download.h"
#include "updater/form1.h"
#include "updater/installerrun.h"
#include "updater/instancelock.h"
#include "updater/messagebox.h"
#include "updater/tests/servers.h"

#include "platform/core/keystate.h"
#include "resources/texttable.h"
#include "services/serviceaddress.h"
#include "services/settings.h"
#include "tests/support/testprogramfolder.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLockFile>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTimer>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QSysInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testing::ElementsAre;

QString line(const QStringList& fields)
{
    return fields.join(ComBas::fieldSep);
}

const QString kOrder = line({"2.04.013 BETA", "Zorvan Pro", "", "0", "204014", "0"});

TEST(UpdaterCommandLine, OrdersWithoutAValidUpdateNumberCountAsNone)
{
    struct Case {
        QString text;
        bool valid;
        QString number;
        int offset;
    };
    const Case cases[] = {
        {"", false, "", 0},
        {"   ", false, "", 0},
        {line({"2.04.013", "Zorvan Pro", "", "0", "204014", "0"}), true, "204014", 0},
        {line({"2.04.013", "Zorvan Pro", "", "0", " 204014 ", "3000"}), true, "204014", 3000},
        {line({"2.04.013", "Zorvan Pro", "", "0", "204014"}), true, "204014", 0},
        {line({"2.04.013", "Zorvan Pro", "", "0", "204014", "abc"}), true, "204014", 0},
        {line({"2.04.013", "Zorvan Pro", "", "0", "2147483647", "0"}), true, "2147483647", 0},
        {line({"2.04.013", "Zorvan Pro", "", "0", "0002", "0"}), true, "2", 0},
        {line({"2.04.013", "Zorvan Pro", "", "0"}), false, "", 0},
        {line({"2.04.013", "Zorvan Pro", "", "0", "2147483648", "0"}), false, "", 0},
        {line({"2.04.013", "Zorvan Pro", "", "0", "0", "0"}), false, "", 0},
        {line({"2.04.013", "Zorvan Pro", "", "0", "-5", "0"}), false, "", 0},
        {line({"2.04.013", "Zorvan Pro", "", "0", "20/../x", "0"}), false, "", 0},
        {line({"2.04.013", "Zorvan Pro", "", "0", "1e5", "0"}), false, "", 0},
    };
    for (const Case& c : cases) {
        const auto order = updater::parseOrder(c.text);
        ASSERT_EQ(order.has_value(), c.valid) << c.text.toStdString();
        if (order) {
            EXPECT_EQ(order->updateNumber, c.number) << c.text.toStdString();
            EXPECT_EQ(order->textOffset, c.offset) << c.text.toStdString();
            EXPECT_EQ(order->productName, "Zorvan Pro");
        }
    }
    EXPECT_EQ(updater::commandLineText({"lx_update", "  a_#§&_b  "}), "a_#§&_b");
    EXPECT_EQ(updater::commandLineText({"lx_update"}), "");
}

TEST(UpdaterCommandLine, RandomNamesAreFifteenLettersAndDigits)
{
    const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9]{15}$"));
    const QString first = updater::randomName(15);
    EXPECT_TRUE(pattern.match(first).hasMatch()) << first.toStdString();
    EXPECT_NE(updater::randomName(15), first);
}

TEST(UpdaterDownload, ChecksumsAndAddresses)
{
    const QByteArray hex(64, 'a');
    const QByteArray digest = QByteArray::fromHex(hex);
    struct Case {
        QByteArray text;
        bool valid;
    };
    const Case cases[] = {{hex, true},
                          {hex + "\n", true},
                          {hex + "  ZVUD_204014.exe\n", true},
                          {"  " + hex.toUpper() + "\tname", true},
                          {hex.left(63), false},
                          {hex + "a", false},
                          {QByteArray(63, 'a') + "g", false},
                          {"", false}};
    for (const Case& c : cases) {
        const auto parsed = updater::parseChecksum(c.text);
        EXPECT_EQ(parsed.has_value(), c.valid) << c.text.toStdString();
        if (parsed) {
            EXPECT_EQ(*parsed, digest);
        }
    }
    EXPECT_TRUE(updater::allowedUrl(QUrl("https://www.example.org/lx/x.exe")));
    EXPECT_TRUE(updater::allowedUrl(QUrl("http://127.0.0.1:8080/lx/x.exe")));
    EXPECT_FALSE(updater::allowedUrl(QUrl("http://www.example.org/lx/x.exe")));
    EXPECT_FALSE(updater::allowedUrl(QUrl("ftp://www.example.org/lx/x.exe")));
}

const QByteArray kUser = "zvupdate";
const QByteArray kPassword = "tovaqe53";

// The assistant in a program folder of its own, against local servers; questions are answered
// by a table and recorded.
class UpdaterTest : public testing::Test {
protected:
    void SetUp() override
    {
        texttable::setFolder(QStringLiteral(":/updater-texts"));
        ASSERT_TRUE(folder.isValid());
        hook = std::make_unique<modal::ScopedHook>([this](const modal::Question& q) {
            questions.push_back(q);
            return std::optional<int>(answer ? answer(q) : 0);
        });
    }

    Form1::Environment environment(const QByteArray& password = kPassword)
    {
        Form1::Environment env;
        env.programFolder = folder.path();
        env.mainProgram = folder.path() + "/Zorvan";
        env.servers.webHost = QUrl(http.base());
        env.servers.ftpHost = "127.0.0.1";
        env.servers.ftpPort = ftp.port();
        env.servers.ftpUser = kUser;
        env.servers.ftpPassword = password;
        env.startProgram = [this](const QString& program, const QString&) {
            started << program;
            return true;
        };
        env.pause = [this](int ms) { pauses.push_back(ms); };
        return env;
    }

    void serveInstaller(const QByteArray& script, const QByteArray& checksum = {})
    {
        const QString path = "/lx/zvUpdate/ZVUD_204014.exe";
        http.files[path] = script;
        http.files[path + ".sha256"] =
            checksum.isEmpty()
                ? QCryptographicHash::hash(script, QCryptographicHash::Sha256).toHex()
                      + "  ZVUD_204014.exe\n"
                : checksum;
    }

    // The folder's files beside the assistant's lock and its installer's log.
    QStringList folderFiles() const
    {
        QStringList files = QDir(folder.path()).entryList(QDir::Files);
        files.removeAll(QStringLiteral("lx_update.lock"));
        files.removeAll(QStringLiteral("lx_update.log"));
        return files;
    }

    QStringList texts() const
    {
        QStringList out;
        for (const modal::Question& q : questions)
            out << q.text;
        return out;
    }

    QTemporaryDir folder;
    LocalHttpServer http;
    LocalFtpResponder ftp{kUser, kPassword};
    std::unique_ptr<modal::ScopedHook> hook;
    std::function<int(const modal::Question&)> answer;
    std::vector<modal::Question> questions;
    QStringList started;
    std::vector<int> pauses;
};

// Points the update service of files/services.ini in the folder at address.
void setServiceAddressIn(const TestProgramFolder& home, const QString& address)
{
    QDir().mkpath(home.filePath("files"));
    QSettings(home.filePath("files/services.ini"), QSettings::IniFormat)
        .setValue("services/update", address);
}

// Writes a marker into the folder it runs in and ends with the given code.
QByteArray installerScript(int exitCode)
{
    return "#!/bin/sh\necho installed > installed.txt\nexit " + QByteArray::number(exitCode)
           + "\n";
}

TEST_F(UpdaterTest, WithoutAnOrderItOnlyAsksToStartFromTheMainProgram)
{
    for (const QString& commandLine :
         {QString(), line({"2.04.013", "Zorvan Pro", "", "0", "x", "3000"})}) {
        questions.clear();
        Form1 form(environment());
        form.load(commandLine);
        EXPECT_TRUE(form.tmrU().isActive());
        EXPECT_EQ(form.tmrU().interval(), 300);
        EXPECT_TRUE(form.tmrU().isSingleShot());
        form.runUpdate();
        EXPECT_FALSE(form.tmrU().isActive());
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0].title, "Update-Assistent");
        EXPECT_EQ(questions[0].text,
                  "Bitte führen Sie den Update-Assistent aus dem Menü von Zorvan Pro auf!");
        EXPECT_EQ(questions[0].buttons, QStringList{"OK"});
        EXPECT_EQ(form.lblProductName->text(), "Zorvan Pro");
        EXPECT_EQ(form.lblVersion->text(), "Version");
        EXPECT_TRUE(form.ended());
        EXPECT_TRUE(folderFiles().isEmpty());
        EXPECT_TRUE(http.requested.isEmpty());
        EXPECT_EQ(ftp.logins(), 0);
    }
}

TEST_F(UpdaterTest, TheOrderFillsTheLabelsAndChoosesTheLanguage)
{
    Form1 german(environment());
    german.load(kOrder);
    EXPECT_EQ(german.lblVersion->text(), "Version  2.04.013 BETA");
    EXPECT_EQ(german.windowTitle(), "Zorvan Pro - Update-Assistent");
    EXPECT_EQ(german.resText(1201), "Überprüfe geöffnete Instanzen");

    Form1 english(environment());
    english.load(line({"2.04.013", "Zorvan Pro", "", "0", "204014", "3000"}));
    EXPECT_EQ(english.resText(1201), "Check opened instances");
    EXPECT_EQ(english.resText(1208, "Zorvan Pro"),
              "Please close all instances of Zorvan Pro before you continue!");
    EXPECT_EQ(english.resText(1203, "www.example.org"), "Loading update from www.example.org:");
    EXPECT_EQ(english.resText(1199), "");
}

// The boxes' buttons speak the assistant's language and show their letters; Alt with a letter
// presses its button.
TEST_F(UpdaterTest, TheBoxesButtonsShowTheirLettersInTheAssistantsLanguage)
{
    // The assistants only lend their language: no update run of their own during the test.
    Form1 german(environment());
    german.load(kOrder);
    german.tmrU().stop();
    Form1 english(environment());
    english.load(line({"2.04.013", "Zorvan Pro", "", "0", "204014", "3000"}));
    english.tmrU().stop();
    EXPECT_EQ(german.buttonCaptions({"Yes", "No"}), (QStringList{"&Ja", "&Nein"}));
    EXPECT_EQ(english.buttonCaptions({"Retry", "Cancel", "OK"}),
              (QStringList{"&Retry", "Cancel", "OK"}));

    hook.reset(); // the real box
    QStringList shown;
    // Once the box is up and active: Alt+A. Every wait has a limit far below the suite's, and
    // every other modal window that comes up meanwhile is closed, so that the test ends however
    // slowly the machine runs.
    constexpr int kLimitMs = 60000;
    QElapsedTimer waited;
    waited.start();
    QTimer act;
    QPointer<QMessageBox> asked;
    bool answering = false, late = false;
    QObject::connect(&act, &QTimer::timeout, [&] {
        if (answering)
            return;
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && asked && modal != asked) {
            ADD_FAILURE() << "another box came up: " << modal->windowTitle().toStdString();
            modal->close();
            return;
        }
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box || asked) {
            if (waited.elapsed() > kLimitMs && !late && !asked) {
                ADD_FAILURE() << "no box came up";
                late = true;
            }
            if (late && modal)
                modal->close();
            return;
        }
        asked = box;
        answering = true;
        for (QAbstractButton* button : box->buttons())
            shown << button->text();
        if (QTest::qWaitFor([box] { return box->isActiveWindow(); }, kLimitMs)) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
            // The button answers as a click does, a moment later.
            static_cast<void>(QTest::qWaitFor([box] { return !box->isVisible(); }, kLimitMs));
        }
        if (box->isVisible()) { // the letter did nothing: the other button, so that the test ends
            ADD_FAILURE() << "Alt+A did not answer the box";
            box->defaultButton()->click();
        }
        answering = false;
    });
    act.start(20);
    const QStringList buttons{"Retry", "Cancel"};
    EXPECT_EQ(updater::ask(&german, german.resText(1207), german.windowTitle(), buttons,
                           german.buttonCaptions(buttons)),
              1);
    act.stop();
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"&Abbrechen", "&Wiederholen"}));
}

TEST_F(UpdaterTest, ProgressShowsWholeKilobytesAndMovesTheBarOnlyWithATotal)
{
    Form1 form(environment());
    form.load(kOrder);
    struct Case {
        qint64 received, total;
        QString text;
        int bar;
    };
    const Case cases[] = {{150000, 300000, "Status: 150kB von 300kB empfangen", 50},
                          {999, 300000, "Status: 0kB von 300kB empfangen", 0},
                          {300000, 300000, "Status: 300kB von 300kB empfangen", 100},
                          {5000, 0, "Status: 5kB von 0kB empfangen", 100}};
    for (const Case& c : cases) {
        form.onProgress(c.received, c.total);
        EXPECT_EQ(form.Label3->text(), c.text);
        EXPECT_EQ(form.progBar->value(), c.bar) << c.text.toStdString();
    }
}

TEST_F(UpdaterTest, AVerifiedInstallerRunsIsDeletedAndTheRestartIsOffered)
{
    serveInstaller(installerScript(0));
    answer = [](const modal::Question&) { return 0; }; // Yes
    Form1 form(environment());
    form.load(kOrder);
    form.runUpdate();

    EXPECT_THAT(http.requested, ElementsAre("/lx/zvUpdate/ZVUD_204014.exe",
                                            "/lx/zvUpdate/ZVUD_204014.exe.sha256"));
    EXPECT_TRUE(QRegularExpression("/[A-Za-z0-9]{15}\\.exe$").match(form.installerPath()).hasMatch());
    EXPECT_EQ(folderFiles(), QStringList{"installed.txt"}); // ran and was deleted
    EXPECT_EQ(ftp.logins(), 1);
    EXPECT_EQ(form.Label2->text(), "Update installieren... fertig");
    EXPECT_EQ(form.Label3->text(), "");
    EXPECT_FALSE(form.progBar->isVisible());
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].title, "lx_update");
    EXPECT_EQ(questions[0].text,
              "Update wurde erfolgreich installiert! Wollen Sie Zorvan Pro jetzt neu starten?");
    EXPECT_EQ(questions[0].buttons, (QStringList{"Yes", "No"}));
    EXPECT_EQ(started, QStringList{folder.path() + "/Zorvan"});
    EXPECT_TRUE(form.ended());
}

TEST_F(UpdaterTest, NoRestartWhenTheAnswerIsNo)
{
    serveInstaller(installerScript(0));
    answer = [](const modal::Question&) { return 1; };
    Form1 form(environment());
    form.load(kOrder);
    form.runUpdate();
    EXPECT_EQ(folderFiles(), QStringList{"installed.txt"});
    EXPECT_TRUE(started.isEmpty());
}

TEST_F(UpdaterTest, AWrongOrMissingChecksumRunsNothing)
{
    const QByteArray script = installerScript(0);
    const QByteArray other = QCryptographicHash::hash("other", QCryptographicHash::Sha256).toHex();
    for (const QByteArray& checksum : {other, QByteArray("not a checksum")}) {
        questions.clear();
        http.requested.clear();
        serveInstaller(script, checksum);
        answer = [](const modal::Question&) { return 1; }; // Cancel
        Form1 form(environment());
        form.load(kOrder);
        form.runUpdate();
        ASSERT_EQ(questions.size(), 1u);
        // A file that does not match its checksum is said to be so, with nothing to retry.
        if (checksum == other) {
            EXPECT_EQ(questions[0].text, form.resText(1220));
            EXPECT_TRUE(questions[0].text.contains("does not match its published checksum") ||
                        questions[0].text.contains("Prüfsumme"));
            EXPECT_EQ(questions[0].buttons, QStringList{"OK"});
        } else {
            EXPECT_EQ(questions[0].text, form.resText(1207));
            EXPECT_EQ(questions[0].buttons, (QStringList{"Retry", "Cancel"}));
        }
        EXPECT_TRUE(folderFiles().isEmpty());
        EXPECT_TRUE(started.isEmpty());
        EXPECT_TRUE(form.ended());
    }
}

TEST_F(UpdaterTest, ADownloadRetryStartsOverWithTheSamePath)
{
    // The first attempt finds no installer; Retry after the host has it succeeds.
    Form1 form(environment());
    QString pathAtRetry;
    answer = [&](const modal::Question& q) {
        if (q.text.startsWith("Es ist ein Fehler")) {
            pathAtRetry = form.installerPath();
            serveInstaller(installerScript(0));
        }
        return 0;
    };
    form.load(kOrder);
    form.runUpdate();
    EXPECT_EQ(texts(), (QStringList{
                           "Es ist ein Fehler beim Herunterladen des Updates aufgetretten. Wollen "
                           "Sie den Download erneut starten?",
                           "Update wurde erfolgreich installiert! Wollen Sie Zorvan Pro jetzt "
                           "neu starten?"}));
    EXPECT_EQ(ftp.logins(), 2);
    EXPECT_EQ(form.installerPath(), pathAtRetry);
    EXPECT_EQ(folderFiles(), QStringList{"installed.txt"});
}

TEST_F(UpdaterTest, AFailedInstallerIsReportedNotCalledASuccess)
{
    struct Case {
        QByteArray script;
        QString name;
    };
    const Case cases[] = {{installerScript(3), "exits with a failure"},
                          {"not a program", "cannot be started"}};
    for (const Case& c : cases) {
        questions.clear();
        started.clear();
        serveInstaller(c.script);
        answer = [](const modal::Question&) { return 0; };
        Form1 form(environment());
        form.load(kOrder);
        form.runUpdate();
        ASSERT_EQ(questions.size(), 1u) << c.name.toStdString();
        EXPECT_EQ(questions[0].text, form.resText(1212)) << c.name.toStdString();
        EXPECT_NE(form.Label2->text(), form.resText(1205));
        EXPECT_FALSE(folderFiles().contains(QFileInfo(form.installerPath()).fileName()));
        EXPECT_EQ(started.size(), 1); // the main program may still be started again
        QFile::remove(folder.path() + "/installed.txt");
    }
}

TEST_F(UpdaterTest, ItWaitsWhileTheMainProgramHoldsItsLock)
{
    serveInstaller(installerScript(0));
    auto running = std::make_unique<QLockFile>(updater::instanceLockPath(folder.path()));
    ASSERT_TRUE(running->tryLock(0));
    int asked = 0;
    answer = [&](const modal::Question& q) {
        if (q.text.startsWith("Bitte schließen") && ++asked == 2)
            running.reset(); // the main program ends while the question is open
        return 0;
    };
    Form1 form(environment());
    form.load(kOrder);
    form.runUpdate();
    ASSERT_GE(texts().size(), 3);
    EXPECT_EQ(texts()[0], "Bitte schließen Sie alle Instanzen von Zorvan Pro bevor Sie fortfahren!");
    EXPECT_EQ(questions[0].buttons, (QStringList{"Retry", "Cancel"}));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(folderFiles(), QStringList{"installed.txt"});

    // Cancel while it runs ends the assistant before any connection.
    QLockFile again(updater::instanceLockPath(folder.path()));
    ASSERT_TRUE(again.tryLock(0));
    questions.clear();
    http.requested.clear();
    answer = [](const modal::Question&) { return 1; };
    Form1 cancelled(environment());
    cancelled.load(kOrder);
    cancelled.runUpdate();
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_TRUE(cancelled.ended());
    EXPECT_TRUE(http.requested.isEmpty());
}

TEST_F(UpdaterTest, ALockLeftByAnEndedMainProgramDoesNotHoldItUp)
{
    QProcess ended;
    ended.start("true");
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 pid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    QFile lock(updater::instanceLockPath(folder.path()));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write(QByteArray::number(pid) + "\nZorvan\n" + QSysInfo::machineHostName().toUtf8()
               + "\n");
    lock.close();
    serveInstaller(installerScript(0));
    answer = [](const modal::Question&) { return 1; };
    Form1 form(environment());
    form.load(kOrder);
    form.runUpdate();
    EXPECT_EQ(texts(), QStringList{form.resText(1206)});
}

TEST_F(UpdaterTest, AFailedLoginOffersARetryAfterAPause)
{
    serveInstaller(installerScript(0));
    int asked = 0;
    answer = [&](const modal::Question&) { return ++asked == 1 ? 0 : 1; };
    Form1 form(environment("wrong"));
    form.load(kOrder);
    form.runUpdate();
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0].text, "Keine Internetverbindung! (67)\n\nWollen Sie es erneut versuchen?");
    EXPECT_EQ(questions[0].title, "Zorvan Pro - Update-Assistent");
    EXPECT_FALSE(questions[0].text.contains("wrong"));
    EXPECT_EQ(pauses, std::vector<int>{5000});
    EXPECT_TRUE(form.ended());
    EXPECT_TRUE(http.requested.isEmpty());
    EXPECT_TRUE(folderFiles().isEmpty());
}

// An installer that runs until the test lets it end. Closing the window meanwhile, by the close
// box's event, is refused: the installer is not killed and writes its last line, runs in a
// session of its own (no hang-up of the assistant reaches it), is deleted afterwards, and the
// restart is offered as usual.
TEST_F(UpdaterTest, ClosingTheWindowWhileItInstallsStopsNeitherTheInstallerNorTheAssistant)
{
    serveInstaller("#!/bin/sh\n"
                   "echo \"started $$ $(cut -d' ' -f6 /proc/$$/stat)\" > log.txt\n"
                   "while [ ! -e go ]; do sleep 0.05; done\n"
                   "echo finished >> log.txt\n");
    answer = [](const modal::Question&) { return 0; }; // Yes, restart
    Form1 form(environment());
    form.load(kOrder);
    form.show();
    const QString log = folder.filePath("log.txt");
    int refused = 0;
    QElapsedTimer waited;
    waited.start();
    QTimer act;
    QObject::connect(&act, &QTimer::timeout, [&] {
        if (waited.elapsed() > 120000) { // far below the suite's bound: let the installer end
            ADD_FAILURE() << "the installer was not seen running";
            QFile(folder.filePath("go")).open(QIODevice::WriteOnly);
            act.stop();
            return;
        }
        if (!form.installing() || !QFile::exists(log))
            return;
        QCloseEvent close; // what the close box and Alt+F4 send
        QCoreApplication::sendEvent(form.windowHandle(), &close);
        if (form.isVisible() && !form.ended() && form.installing())
            ++refused;
        QFile(folder.filePath("go")).open(QIODevice::WriteOnly);
        act.stop();
    });
    act.start(20);
    form.runUpdate();
    EXPECT_EQ(refused, 1);
    QFile written(log);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(written.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << lines.join('|').toStdString();
    const QStringList ids = lines[0].split(' ');
    ASSERT_EQ(ids.size(), 3);
    EXPECT_EQ(ids[1], ids[2]) << "the installer leads a session of its own";
    EXPECT_EQ(lines[1], "finished");
    EXPECT_EQ(texts(), QStringList{form.resText(1206)});
    EXPECT_EQ(started, QStringList{folder.path() + "/Zorvan"});
    EXPECT_FALSE(QFile::exists(form.installerPath()));
    EXPECT_TRUE(form.ended());
    EXPECT_FALSE(form.isVisible());
}

// The assistant ends 3 s into the installation, by SIGTERM or SIGKILL as a logout or a crash
// would: the installer, which writes to its output and its errors, runs to its end, its output
// is in the log in the program folder, and while it runs a second assistant says that one
// already runs and starts nothing.
TEST_F(UpdaterTest, AnInstallerThatWritesOutlivesTheAssistantAndKeepsASecondOneOut)
{
    const QByteArray script = "#!/bin/sh\n"
                              "echo started > started.txt\n"
                              "while [ ! -e go ]; do sleep 0.05; done\n"
                              "for i in 1 2 3; do echo \"line $i\"; echo \"error $i\" >&2; done\n"
                              "echo finished > finished.txt\n";
    for (const int signal : {SIGTERM, SIGKILL}) {
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        const auto file = [&](const char* name) { return home.filePath(QLatin1String(name)); };
        QFile installer(file("installer.sh"));
        ASSERT_TRUE(installer.open(QIODevice::WriteOnly));
        installer.write(script);
        installer.close();

        QProcess assistant;
        assistant.start(QStringLiteral(ZV_ASSISTANT_HOST), {home.path(), installer.fileName()});
        ASSERT_TRUE(assistant.waitForStarted());
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(file("started.txt")); }, 120000))
            << assistant.readAllStandardError().toStdString();
        ::kill(pid_t(assistant.processId()), signal);
        ASSERT_TRUE(assistant.waitForFinished(60000));

        // A second assistant, with the installer still running.
        Form1::Environment env = environment();
        env.programFolder = home.path();
        Form1 second(std::move(env));
        second.load(kOrder);
        second.runUpdate();
        EXPECT_EQ(texts(), QStringList{second.resText(1221)});
        EXPECT_EQ(ftp.logins(), 0);
        EXPECT_TRUE(second.ended());
        questions.clear();

        QFile(file("go")).open(QIODevice::WriteOnly);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(file("finished.txt")); }, 60000))
            << "signal " << signal;
        QFile log(updater::installerLogPath(home.path()));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << "signal " << signal;
        EXPECT_EQ(log.readAll(), "line 1\nerror 1\nline 2\nerror 2\nline 3\nerror 3\n");
        // Once the installer has ended, the folder is free for the next assistant.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return updater::AssistantLock(home.path()).held(); }, 60000));
    }
}

// Two assistants on one folder: the one that holds the lock goes on; the second says so, asks
// nothing else, contacts nothing and deletes nothing.
TEST_F(UpdaterTest, ASecondAssistantSaysThatOneAlreadyRuns)
{
    serveInstaller(installerScript(0));
    for (const int textOffset : {0, 3000}) {
        updater::AssistantLock first(folder.path());
        ASSERT_TRUE(first.held());
        Form1 form(environment());
        form.load(textOffset == 0 ? kOrder : line({"2.04.013", "Zorvan Pro", "", "0", "204014", "3000"}));
        form.runUpdate();
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0].text, texttable::text(1221 + textOffset));
        EXPECT_EQ(questions[0].buttons, QStringList{"OK"});
        EXPECT_FALSE(questions[0].text.isEmpty());
        EXPECT_EQ(ftp.logins(), 0);
        EXPECT_TRUE(http.requested.isEmpty());
        EXPECT_TRUE(form.ended());
        questions.clear();
    }
    // Once the first has ended, the next one runs the update.
    answer = [](const modal::Question&) { return 1; }; // no restart
    Form1 form(environment());
    form.load(kOrder);
    form.runUpdate();
    EXPECT_EQ(ftp.logins(), 1);
    EXPECT_EQ(folderFiles(), QStringList{"installed.txt"});
    EXPECT_TRUE(QFile::exists(updater::installerLogPath(folder.path())));
}

// The second assistant's box stays above every other window, so that the first assistant's
// window, which may have the focus, cannot hide it: the real box, closed with its button.
TEST_F(UpdaterTest, TheSecondAssistantsBoxStaysAboveTheFirstsWindow)
{
    updater::AssistantLock first(folder.path());
    ASSERT_TRUE(first.held());
    hook.reset(); // no answer: the box itself shows
    Form1 form(environment());
    form.load(kOrder);
    bool seen = false, onTop = false;
    QTimer look;
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box->buttons().isEmpty())
            return;
        look.stop();
        seen = true;
        onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        QTest::mouseClick(box->buttons().constFirst(), Qt::LeftButton);
    });
    look.start();
    form.runUpdate();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(onTop);
    EXPECT_TRUE(form.ended());
    EXPECT_EQ(ftp.logins(), 0);
}

// A program folder the assistant may not write to (a read-only file system; a folder without
// write rights where the tests do not run as root): the assistant names the folder and the
// system's reason, not another assistant that does not run, and contacts nothing.
TEST_F(UpdaterTest, AReadOnlyProgramFolderIsNamedAsTheReason)
{
    serveInstaller(installerScript(0));
    const QByteArray path = QFile::encodeName(folder.path());
    bool mounted = false;
    if (::geteuid() == 0) {
        mounted = ::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) == 0;
        if (!mounted || ::mount(nullptr, path.constData(), nullptr,
                                MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
            if (mounted)
                ::umount(path.constData());
            GTEST_SKIP() << "no read-only mount can be made here";
        }
    } else {
        ASSERT_EQ(::chmod(path.constData(), 0555), 0);
    }
    const int expected = ::geteuid() == 0 ? EROFS : EACCES;
    EXPECT_FALSE(updater::AssistantLock(folder.path()).held());
    EXPECT_EQ(updater::AssistantLock(folder.path()).failure(), expected);
    Form1 form(environment());
    form.load(kOrder);
    form.runUpdate();
    if (mounted)
        ::umount(path.constData());
    else
        ::chmod(path.constData(), 0755);
    EXPECT_EQ(texts(), QStringList{form.resText(1222, QDir::toNativeSeparators(folder.path()),
                                                QString::fromLocal8Bit(std::strerror(expected)))});
    EXPECT_NE(texts(), QStringList{form.resText(1221)});
    EXPECT_EQ(ftp.logins(), 0);
    EXPECT_TRUE(form.ended());
}

// Before the update has begun, the close box simply ends the assistant: no login, no download.
TEST_F(UpdaterTest, ClosedBeforeItsTimerTheAssistantDoesNothing)
{
    serveInstaller(installerScript(0));
    Form1 form(environment());
    form.load(kOrder);
    form.show();
    QCloseEvent close;
    QCoreApplication::sendEvent(form.windowHandle(), &close);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.tmrU().isActive());
    EXPECT_TRUE(form.ended());
    EXPECT_EQ(ftp.logins(), 0);
}

// A server that takes the connection and never greets: the login waits with the window painting
// and Cancel shown, and Escape, the close box and Cancel each end the wait, and the assistant,
// at once, with no question of a failed login and nothing downloaded.
TEST_F(UpdaterTest, ALoginThatHangsAnswersEscapeTheCloseBoxAndCancel)
{
    QTcpServer silent; // accepts and never says a word
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    serveInstaller(installerScript(0));
    enum class Way { Escape, CloseBox, Cancel };
    for (const Way way : {Way::Escape, Way::CloseBox, Way::Cancel}) {
        SCOPED_TRACE(int(way));
        questions.clear();
        Form1::Environment env = environment();
        env.servers.ftpPort = silent.serverPort();
        Form1 form(std::move(env));
        form.load(kOrder);
        form.show();
        int paints = 0;
        struct PaintCounter : QObject {
            int* count;
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::Paint)
                    ++*count;
                return false;
            }
        } counter;
        counter.count = &paints;
        form.Label2->installEventFilter(&counter);
        form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        QElapsedTimer waited;
        waited.start();
        int stage = 0, paintsBefore = 0;
        bool acted = false;
        QTimer act;
        QObject::connect(&act, &QTimer::timeout, [&] {
            if (waited.elapsed() > 120000) {
                ADD_FAILURE() << "the login was not seen waiting";
                modal::setProgramEnding(true);
                act.stop();
                return;
            }
            if (!form.cmdCancel->isVisible() || !silent.hasPendingConnections())
                return;
            if (stage == 0) { // the window still paints while the login waits
                paintsBefore = paints;
                form.Label2->update();
                stage = 1;
                return;
            }
            if (paints == paintsBefore)
                return;
            act.stop();
            acted = true;
            switch (way) {
            case Way::Escape: {
                QWidget* focus = QApplication::focusWidget();
                EXPECT_EQ(focus, form.cmdCancel);
                QTest::keyClick(focus ? focus : form.cmdCancel, Qt::Key_Escape);
                break;
            }
            case Way::CloseBox: {
                QCloseEvent close;
                QCoreApplication::sendEvent(form.windowHandle(), &close);
                break;
            }
            case Way::Cancel: QTest::mouseClick(form.cmdCancel, Qt::LeftButton); break;
            }
        });
        act.start(20);
        form.runUpdate();
        act.stop();
        modal::setProgramEnding(false);
        EXPECT_TRUE(acted);
        EXPECT_EQ(form.Label2->text(), form.resText(1202));
        EXPECT_TRUE(questions.empty()) << texts().join('|').toStdString();
        EXPECT_TRUE(form.ended());
        EXPECT_FALSE(form.isVisible());
        EXPECT_TRUE(http.requested.isEmpty());
        EXPECT_TRUE(folderFiles().isEmpty());
        while (QTcpSocket* socket = silent.nextPendingConnection())
            delete socket;
    }
}

// A download that would fill the disk or never end fails like any other: the partial file is
// deleted and the user is asked whether to try again.
TEST_F(UpdaterTest, TheDownloadHasASizeBoundAndAnOverallDeadline)
{
    keystate::ManualClock clock;
    keystate::setClock(&clock);
    const QString path = "/lx/zvUpdate/ZVUD_204014.exe";
    struct Case {
        const char* what;
        TrickleReply reply;
        updater::DownloadLimits limits;
    };
    const QByteArray body(5000, 'x');
    const Case cases[] = {
        {"no length, more than the bound", {body, -1, {}}, {.maxBytes = 100, .deadlineMs = 60000}},
        {"a length beyond the bound", {body, 5000, {}}, {.maxBytes = 100, .deadlineMs = 60000}},
        {"a byte every second", {body, 5000, [&](int) { clock.advance(1000); }},
         {.maxBytes = 1000, .deadlineMs = 60000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        questions.clear();
        http.trickled = 0;
        http.trickles[path] = c.reply;
        answer = [](const modal::Question&) { return 1; }; // Cancel
        Form1::Environment env = environment();
        env.downloadLimits = c.limits;
        Form1 form(std::move(env));
        form.load(kOrder);
        form.runUpdate();
        EXPECT_EQ(texts(), QStringList{form.resText(1207)});
        EXPECT_LT(http.trickled, body.size()); // it gave up long before the end
        EXPECT_TRUE(folderFiles().isEmpty());
        EXPECT_TRUE(started.isEmpty());
    }
    keystate::setClock(nullptr);
}

// A server that sends without end, faster than the data can be written: the data wait in the
// network, what the download holds stays within its read buffer until the size bound ends it,
// and nothing is kept.
TEST(UpdaterDownload, AnEndlessReplyKeepsMemoryFlat)
{
    LocalEndlessServer flood(LocalEndlessServer::Mode::Flood);
    QTemporaryDir folder;
    const QString path = folder.filePath("ZVUD_204014.exe");
    QNetworkAccessManager network;
    const qint64 bound = qint64(64) << 20;
    const updater::Download got = updater::downloadChecked(
        network, QUrl(flood.base() + "/lx/zvUpdate/ZVUD_204014.exe"), path, {},
        {.maxBytes = bound, .deadlineMs = 10 * 60 * 1000});
    EXPECT_FALSE(got.ok);
    EXPECT_GT(flood.sent(), bound); // it ran to the size bound
    // At most the read buffer of 1 MiB was held at once, however much came; the network layer
    // fills that buffer in socket chunks, so it may pass it by the last chunk (64 KiB) taken.
    EXPECT_GT(got.mostHeldBytes, 0);
    EXPECT_LE(got.mostHeldBytes, (qint64(1) << 20) + (qint64(128) << 10)) << got.mostHeldBytes;
    EXPECT_FALSE(QFile::exists(path));
}

// A download whose server falls silent ends by its stall window long before its deadline, and the
// Cancel beside the progress bar ends it at once; meanwhile no other input comes through.
TEST_F(UpdaterTest, AStalledDownloadEndsByItsStallWindowAndCancelEndsItAtOnce)
{
    keystate::ManualClock clock;
    keystate::setClock(&clock);
    enum class End { Stall, Cancel };
    for (const End end : {End::Stall, End::Cancel}) {
        SCOPED_TRACE(int(end));
        LocalEndlessServer stall(LocalEndlessServer::Mode::Stall);
        questions.clear();
        answer = [](const modal::Question&) { return 1; }; // Cancel
        Form1::Environment env = environment();
        env.servers.webHost = QUrl(stall.base());
        env.downloadLimits.deadlineMs = qint64(1) << 50; // only the stall or Cancel ends it
        Form1 form(std::move(env));
        QPushButton other(&form);
        int otherClicks = 0;
        QObject::connect(&other, &QPushButton::clicked, [&] { ++otherClicks; });
        form.load(kOrder);
        form.show();
        // Once the server has sent its five bytes, the clock moves past the stall window, or
        // Cancel is clicked; only the injected clock moves the stall window. An outer bound on
        // the wall clock, far below the suite's, keeps a wait that does not end from hanging
        // the test, however slowly the machine runs.
        QElapsedTimer waited;
        waited.start();
        QTimer act;
        QObject::connect(&act, &QTimer::timeout, [&] {
            if (waited.elapsed() > 120000) {
                ADD_FAILURE() << "the download did not end: " << stall.sent() << " bytes sent, "
                              << form.Label2->text().toStdString();
                modal::setProgramEnding(true);
                act.stop();
            }
            if (!form.cmdCancel->isVisible() || stall.sent() == 0)
                return;
            if (end == End::Stall) {
                clock.advance(30000);
                return;
            }
            QTest::mouseClick(&other, Qt::LeftButton);
            QTest::mouseClick(form.cmdCancel, Qt::LeftButton);
        });
        act.start(20);
        form.runUpdate();
        act.stop();
        modal::setProgramEnding(false);
        EXPECT_TRUE(form.ended());
        EXPECT_FALSE(form.cmdCancel->isVisible());
        EXPECT_EQ(otherClicks, 0);
        // A stalled download failed and may be tried again; a cancelled one ends the assistant.
        EXPECT_EQ(texts(), end == End::Stall ? QStringList{form.resText(1207)} : QStringList{})
            << texts().join("|").toStdString();
        EXPECT_TRUE(folderFiles().isEmpty());
        EXPECT_TRUE(started.isEmpty());
    }
    keystate::setClock(nullptr);
}

// The update service is the one set up in files/services.ini; the settings store's placeholder
// address is never used, and without a service nothing is contacted.
TEST_F(UpdaterTest, ItUsesTheConfiguredUpdateServiceOrSaysItIsNotSetUp)
{
    TestProgramFolder home;
    ComBas::writeSetting(90, QStringLiteral("https://www.example.org"));
    QDir().mkpath(home.filePath("files"));
    const QString ini = home.filePath("files/services.ini");
    QSettings(ini, QSettings::IniFormat).setValue("services/update", http.base() + "/");
    const updater::Servers configured = updater::serversFromSettings();
    EXPECT_EQ(configured.webHost, QUrl(http.base()));
    EXPECT_EQ(configured.ftpHost, "127.0.0.1");
    EXPECT_EQ(configured.ftpUser, "zvupdate");

    for (const QString& off : {QString(), QStringLiteral("ftp://127.0.0.1")}) {
        QSettings(ini, QSettings::IniFormat).setValue("services/update", off);
        questions.clear();
        Form1::Environment env = environment();
        env.servers = updater::serversFromSettings();
        EXPECT_TRUE(env.servers.webHost.isEmpty());
        Form1 form(std::move(env));
        form.load(kOrder);
        form.runUpdate();
        EXPECT_EQ(texts(), QStringList{form.resText(1213)});
        EXPECT_TRUE(form.ended());
    }
    EXPECT_EQ(ftp.logins(), 0);
    EXPECT_TRUE(http.requested.isEmpty());
}

// One rule for the address of the update: what the check takes from files/services.ini is what
// the assistant downloads from, and nothing else. localhost and loopback addresses count as this
// computer; plain http from another is refused on both sides.
TEST_F(UpdaterTest, TheCheckAndTheDownloadShareOneRuleForTheAddress)
{
    TestProgramFolder home;
    struct Case {
        QString address;
        bool used;
    };
    const Case cases[] = {
        {"https://www.example.org", true},  {"https://www.example.org:8443/", true},
        {"http://localhost:8089", true},    {"http://LOCALHOST", true},
        {"http://127.0.0.1:9", true},       {"http://127.7.0.1", true},
        {"http://[::1]:8089", true},        {"http://www.example.org", false},
        {"http://10.0.0.1", false},         {"http://localhost.example.org", false},
        {"ftp://localhost", false},         {"https://www.example.org/lx", false},
        {"https://user:pw@www.example.org", false}, {"localhost:8089", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        setServiceAddressIn(home, c.address);
        const ComBas::ServiceAddress checked = ComBas::checkServiceAddress("update");
        EXPECT_EQ(!checked.base.isEmpty(), c.used);
        const updater::Servers servers = updater::serversFromSettings();
        EXPECT_EQ(!servers.webHost.isEmpty(), c.used);
        if (!checked.base.isEmpty()) {
            EXPECT_TRUE(updater::allowedUrl(updater::installerUrl(servers.webHost, "204014")));
        }
        // An address given, but refused, says why.
        if (!c.used && !c.address.isEmpty()) {
            EXPECT_NE(checked.refusal, ComBas::AddressRefusal::Missing);
        }
    }
    EXPECT_EQ(ComBas::checkServiceAddress("update").refusal, ComBas::AddressRefusal::Missing);
    setServiceAddressIn(home, "http://www.example.org");
    EXPECT_EQ(ComBas::checkServiceAddress("update").refusal, ComBas::AddressRefusal::Insecure);
    EXPECT_EQ(ComBas::checkServiceAddress("update").written, "http://www.example.org");
    // Plain http stays allowed for the services that run nothing.
    QSettings(home.filePath("files/services.ini"), QSettings::IniFormat)
        .setValue("services/relay", "http://www.example.org");
    EXPECT_EQ(ComBas::serviceAddress("relay"), "http://www.example.org");
}

// The case of the report: update=http://localhost:<port>. The assistant logs in and downloads
// from it, and the update is installed.
TEST_F(UpdaterTest, AnUpdateFromLocalhostIsDownloaded)
{
    TestProgramFolder home;
    serveInstaller(installerScript(0));
    setServiceAddressIn(home, QString(http.base()).replace("127.0.0.1", "localhost"));
    Form1::Environment env = environment();
    env.servers.webHost = updater::serversFromSettings().webHost;
    ASSERT_EQ(env.servers.webHost.host(), "localhost");
    answer = [](const modal::Question&) { return 1; }; // no restart
    Form1 form(std::move(env));
    form.load(kOrder);
    form.runUpdate();
    EXPECT_EQ(texts(), QStringList{form.resText(1206)});
    EXPECT_EQ(http.requested.size(), 2);
    EXPECT_EQ(folderFiles(), QStringList{"installed.txt"});
}

// A redirect to another host, scheme or port is refused with a message, even with a matching
// checksum on the first host; one within the host is followed.
TEST_F(UpdaterTest, ADownloadIsTakenOnlyFromTheConfiguredHost)
{
    const QString path = "/lx/zvUpdate/ZVUD_204014.exe";
    const QByteArray script = installerScript(0);
    LocalHttpServer other;
    other.files[path] = script;
    serveInstaller(script);
    http.files.remove(path);
    http.redirects[path] = (other.base() + path).toLatin1();
    answer = [](const modal::Question&) { return 1; }; // OK, then Cancel
    Form1 form(environment());
    form.load(kOrder);
    form.runUpdate();
    EXPECT_EQ(texts(), (QStringList{form.resText(1214, other.base()), form.resText(1207)}));
    EXPECT_TRUE(other.requested.isEmpty());
    EXPECT_TRUE(folderFiles().isEmpty());
    EXPECT_TRUE(started.isEmpty());

    questions.clear();
    http.files["/lx/zvUpdate/moved.exe"] = script;
    http.redirects[path] = "/lx/zvUpdate/moved.exe";
    answer = [](const modal::Question&) { return 0; };
    Form1 again(environment());
    again.load(kOrder);
    again.runUpdate();
    EXPECT_EQ(folderFiles(), QStringList{"installed.txt"});
}

// The assistant's own message boxes speak its language, buttons included, each with its letter.
TEST_F(UpdaterTest, MessageBoxButtonsFollowTheLanguageOfTheOrder)
{
    hook.reset(); // the real message box
    struct Case {
        QString offset;
        QStringList buttons;
    };
    const Case cases[] = {{"0", {"&Wiederholen", "&Abbrechen"}}, {"3000", {"&Retry", "&Cancel"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset.toStdString());
        Form1 form(environment("wrong"));
        form.load(line({"2.04.013", "Zorvan Pro", "", "0", "204014", c.offset}));
        QStringList shown;
        int width = 0, titleWidth = 0;
        QTimer user; // looks until the box is up, then reads and cancels it
        QObject::connect(&user, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            user.stop();
            width = box->width();
            titleWidth = QFontMetrics(QApplication::font()).horizontalAdvance(box->windowTitle());
            for (QAbstractButton* button : box->buttons())
                shown << button->text();
            box->escapeButton()->click();
        });
        user.start(0);
        form.runUpdate(); // the login fails: Retry or Cancel
        shown.sort();
        QStringList expected = c.buttons;
        expected.sort();
        EXPECT_EQ(shown, expected);
        EXPECT_GT(width, titleWidth); // the title is not cut
        EXPECT_TRUE(form.ended());
    }
}


// Two real assistants in real windows under a window manager: the second's "already running"
// box shows above the first's windows, stays there when the user clicks the first's window, and
// a key to it ends the second process. Needs the X server, xprop and xdotool.
class AssistantWindowsX11 : public testing::Test {
protected:
    static QString run(const QString& program, const QStringList& arguments)
    {
        QProcess p;
        p.start(program, arguments);
        if (!p.waitForFinished(10000))
            return {};
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // The managed windows from bottom to top.
    static QStringList stacking()
    {
        const QString text = run("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
        const qsizetype hash = text.indexOf(u'#');
        if (hash < 0)
            return {};
        QStringList ids = text.mid(hash + 1).split(u',', Qt::SkipEmptyParts);
        for (QString& id : ids)
            id = id.trimmed();
        return ids;
    }
    static QString active()
    {
        const QString text = run("xprop", {"-root", "_NET_ACTIVE_WINDOW"});
        return text.mid(text.indexOf(u'#') + 1).trimmed();
    }
    static qint64 pidOf(const QString& window)
    {
        const QString text = run("xprop", {"-id", window, "_NET_WM_PID"});
        return text.mid(text.indexOf(u'=') + 1).trimmed().toLongLong();
    }
    static bool modal(const QString& window)
    {
        return run("xprop", {"-id", window, "_NET_WM_STATE"}).contains("_NET_WM_STATE_MODAL");
    }
    static bool viewable(const QString& window)
    {
        return run("xwininfo", {"-id", window}).contains("Map State: IsViewable");
    }
    // The message box of the process, once it is mapped.
    static QString boxOf(qint64 pid)
    {
        for (const QString& w : stacking())
            if (pidOf(w) == pid && modal(w) && viewable(w))
                return w;
        return {};
    }
    // A real click inside the window, near its upper left corner (text, no button).
    static void clickInto(const QString& window)
    {
        const QString shell = run("xdotool", {"getwindowgeometry", "--shell", window});
        const auto value = [&](const char* key) {
            const QRegularExpression re(QStringLiteral("%1=(-?\\d+)").arg(QLatin1String(key)));
            return re.match(shell).captured(1).toInt();
        };
        run("xdotool", {"mousemove", QString::number(value("X") + 12),
                        QString::number(value("Y") + 12), "click", "1"});
    }
    template <class Condition>
    static bool waitFor(Condition condition, int ms = 20000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!condition()) {
            if (clock.elapsed() > ms)
                return false;
            QTest::qWait(50);
        }
        return true;
    }

    void SetUp() override
    {
        if (QGuiApplication::platformName() != u"xcb")
            GTEST_SKIP() << "needs the X server";
        if (QStandardPaths::findExecutable("xprop").isEmpty()
            || QStandardPaths::findExecutable("xdotool").isEmpty()
            || QStandardPaths::findExecutable("xwininfo").isEmpty())
            GTEST_SKIP() << "needs xprop, xwininfo and xdotool";
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(QDir(folder.path()).mkpath("files"));
        // An address is set up; nothing is contacted while the main program runs.
        QSettings services(folder.path() + "/files/services.ini", QSettings::IniFormat);
        services.setValue("services/update", "http://127.0.0.1:9");
        services.sync();
    }
    void TearDown() override
    {
        for (QProcess* p : {&first, &second})
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(10000);
            }
    }
    void start(QProcess& assistant)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZORVAN_HOME", folder.path());
        assistant.setProcessEnvironment(env);
        assistant.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        assistant.start(ZV_LX_UPDATE, {kOrder});
        ASSERT_TRUE(assistant.waitForStarted(10000));
    }

    QTemporaryDir folder;
    QProcess first, second;
};

TEST_F(AssistantWindowsX11, TheSecondAssistantsBoxIsSeenAboveTheFirstAndAKeyEndsIt)
{
    // The main program runs: the first assistant holds the folder and asks to close it.
    QLockFile mainProgram(updater::instanceLockPath(folder.path()));
    ASSERT_TRUE(mainProgram.tryLock(0));
    start(first);
    QString firstBox;
    ASSERT_TRUE(waitFor([&] { return !(firstBox = boxOf(first.processId())).isEmpty(); }));
    clickInto(firstBox);
    ASSERT_TRUE(waitFor([&] { return active() == firstBox; }));

    start(second);
    QString secondBox;
    ASSERT_TRUE(waitFor([&] { return !(secondBox = boxOf(second.processId())).isEmpty(); }));
    const auto aboveFirst = [&] {
        const QStringList order = stacking();
        const qsizetype box = order.indexOf(secondBox);
        for (qsizetype i = box + 1; i < order.size(); ++i)
            if (pidOf(order[i]) == first.processId())
                return false;
        return box >= 0;
    };
    EXPECT_TRUE(waitFor(aboveFirst, 5000)) << stacking().join(' ').toStdString();

    // The user brings the first's box to the front (as from the task list): the second's stays
    // in sight.
    run("xdotool", {"windowactivate", firstBox});
    ASSERT_TRUE(waitFor([&] { return active() == firstBox; }));
    EXPECT_TRUE(aboveFirst()) << stacking().join(' ').toStdString();
    EXPECT_TRUE(viewable(secondBox));

    // A click into it and Enter answer it; the second assistant ends, the first waits on.
    clickInto(secondBox);
    ASSERT_TRUE(waitFor([&] { return active() == secondBox; }));
    run("xdotool", {"key", "Return"});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    // Cancel on the first's box ends the first as well.
    clickInto(firstBox);
    ASSERT_TRUE(waitFor([&] { return active() == firstBox; }));
    run("xdotool", {"key", "Escape"});
    ASSERT_TRUE(first.waitForFinished(20000));
    EXPECT_EQ(first.exitCode(), 0);
}

} // namespace
