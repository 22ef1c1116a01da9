// The desktop ends the program (SIGTERM, as at logout) while the start-up waits for the
// update service: the program saves and ends, and starts nothing.
#include "internet/http.h"
#include "internet/updatecheck.h"
#include "mainwindow/frmsplash.h"
#include "mainwindow/tests/mainwindowfixture.h"
#include "platform/ui/termsignal.h"
#include "services/ui/rtfplain.h"
#include "worksheet/worksheeteditor.h"
#include "updater/tests/servers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QSettings>
#include <QTest>

#include <csignal>
#include <functional>
#include <optional>
#include <signal.h>

namespace {

using EndRequestTest = MainWindowTest;

TEST_F(EndRequestTest, ASigtermWhileTheStartUpWaitsForTheUpdateServiceSavesAndStartsNothing)
{
    LocalHttpServer server;
    QDir().mkpath(home() + "/files");
    QSettings(home() + "/files/services.ini", QSettings::IniFormat)
        .setValue("services/update", server.base());
    // Status 200 and a length of 100000, then a byte at a time; the signal comes after seven.
    server.trickles["/lx/zvUpdate/version.php?un="] = {QByteArray(5000, '1'), 100000, [](int sent) {
                                                           if (sent == 7)
                                                               std::raise(SIGTERM);
                                                       }};
    ComBas::writeSetting(6, "X");
    ComBas::writeSetting(7, "X");
    writeFile(home() + "/ZORV_TXT.TMP", richText("5*5"));

    QStringList started;
    int updateExits = 0;
    TerminationSignal termination; // wired as the program wires it
    std::optional<bool> checkWaitsAfterTheEnd;
    QObject::connect(&termination, &TerminationSignal::requested, [this, &checkWaitsAfterTheEnd] {
        if (main && !main->shutdownRan()) {
            main->endOnRequest();
            checkWaitsAfterTheEnd = ComBas::updateCheckRunning();
        }
    });
    QPointer<frmSplash> splash = new frmSplash(
        [&] {
            main = std::make_unique<frmZorv>();
            main->setClock([this] { return now; });
            ComBas::setUpdateHost(
                {.title = "Zorvan Pro BETA",
                 .product = "Zorvan Pro",
                 .version = "2.04.013",
                 .updater = "lx_update",
                 .startDetached =
                     [&](const QString& program, const QStringList&, const QString&) {
                         started << program;
                         return true;
                     },
                 .saveAndExit = [&] { ++updateExits; }});
            main->load();
        },
        0);
    splash->load();
    // The check runs on the event loop: wait for the signal's end path, or for the service to
    // have sent everything (then the test fails below), however slowly the machine runs.
    QTimer wake; // a request that ended without the end path leaves no events: look again
    wake.start(50);
    QElapsedTimer waited;
    waited.start();
    while (!(main && main->shutdownRan()) && server.trickled < 5000 && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    ASSERT_TRUE(main);
    EXPECT_TRUE(main->shutdownRan());
    // The end answered the check at once: no late answer waits to ask the user anything.
    EXPECT_EQ(checkWaitsAfterTheEnd, std::optional<bool>(false));
    EXPECT_EQ(programEnds, 1);
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(updateExits, 0);
    EXPECT_TRUE(questions.empty()); // nothing waited for the user
    EXPECT_LT(server.trickled, 5000); // the request did not run on
    EXPECT_EQ(rtfFilePlainText(home() + "/ZORV_TXT.TMP"), "5*5");
    // Gone from the screen; its window object may wait for keys still on their way to it.
    EXPECT_TRUE(splash.isNull() || !splash->isVisible());
    ComBas::setUpdateHost({});
}

// The start-up does not wait for the update service: the window takes keys while the service
// trickles (a byte a second), and the answer, here none in time, comes later.
TEST_F(EndRequestTest, TheWindowTakesKeysWhileTheStartUpCheckWaitsForTheUpdateService)
{
    keystate::ManualClock clock;
    keystate::setClock(&clock);
    LocalHttpServer server;
    QDir().mkpath(home() + "/files");
    QSettings(home() + "/files/services.ini", QSettings::IniFormat)
        .setValue("services/update", server.base());
    server.trickles["/lx/zvUpdate/version.php?un="] = {QByteArray(5000, '1'), 100000,
                                                       [&clock](int) { clock.advance(1000); }};
    ComBas::writeSetting(6, "X");
    ComBas::writeSetting(7, "X");
    writeFile(home() + "/ZORV_TXT.TMP", richText(""));
    frmZorv& w = load();
    EXPECT_TRUE(ComBas::updateCheckRunning());
    w.show();
    QApplication::setActiveWindow(&w);
    w.txtF()->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), "1+2");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(w.txtF()->toPlainText().contains("1+2\n 3")) << w.txtF()->toPlainText().toStdString();
    EXPECT_TRUE(ComBas::updateCheckRunning());
    EXPECT_TRUE(questions.empty());
    while (ComBas::updateCheckRunning())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text,
              ComBas::rtfToPlain(ComBas::resText(3421, ComBas::resText(3439))));
    EXPECT_LT(server.trickled, 5000);
    internet::resetTimedOutForTests();
    keystate::setClock(nullptr);
}

// The desktop ends the program (at logout) while the start-up's update question waits for an
// answer: the sheet is in and shown behind it, and what was typed over the question stands in the
// saved sheet, unevaluated.
TEST_F(EndRequestTest, AnEndRequestAtTheUpdateQuestionSavesTheKeysTypedOverIt)
{
    ComBas::writeSetting(6, "X");
    ComBas::writeSetting(7, "F");
    writeFile(home() + "/ZORV_TXT.TMP", richText("5*5"));
    answer = [this](const modal::Question& q) {
        if (q.text == ComBas::rtfToPlain(ComBas::resText(2511))) {
            QTest::keyClicks(main->txtF(), "6+7");
            QTest::keyClick(main->txtF(), Qt::Key_Return);
            QTest::keyClicks(main->txtF(), "8");
            main->endOnRequest();
        }
        return -1;
    };
    QPointer<frmSplash> splash = new frmSplash(
        [&] {
            main = std::make_unique<frmZorv>();
            main->setClock([this] { return now; });
            main->load();
        },
        0);
    splash->load();
    QElapsedTimer waited;
    waited.start();
    while (!(main && main->shutdownRan()) && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(main);
    EXPECT_TRUE(main->shutdownRan());
    EXPECT_EQ(programEnds, 1);
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_EQ(rtfFilePlainText(home() + "/ZORV_TXT.TMP"), "5*5\n6+7\n8");
}

// The same in the real program on the X server: the update question shows on the screen, the
// keys typed over it come from the keyboard, and the end is the desktop's SIGTERM.
TEST_F(EndRequestTest, X11RowsTypedOverTheUpdateQuestionOnTheScreenAreSavedAtAnEndRequest)
{
    if (QGuiApplication::platformName() != u"xcb")
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb)";
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
    if (xdotool.isEmpty() || xprop.isEmpty())
        GTEST_SKIP() << "needs xdotool and xprop";
    const auto run = [](const QString& tool, const QStringList& args) {
        QProcess p;
        p.start(tool, args);
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };
    ComBas::writeSetting(6, "X");
    ComBas::writeSetting(7, "F"); // asks whether to look for updates
    ComBas::writeSetting(59, QStringList{"255", "5000"}.join(ComBas::fieldSep)); // no other question
    writeFile(home() + "/ZORV_TXT.TMP", richText("5*5"));

    QProcess zorvan;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ZORVAN_HOME", home());
    environment.insert("QT_LOGGING_RULES", "zorvan.keys.debug=true");
    zorvan.setProcessEnvironment(environment);
    zorvan.setStandardErrorFile(home() + "/trace.txt");
    zorvan.start(QStringLiteral(ZORVAN_BINARY), {});
    ASSERT_TRUE(zorvan.waitForStarted(30000));
    const auto ended = qScopeGuard([&] {
        if (zorvan.state() != QProcess::NotRunning) {
            zorvan.kill();
            zorvan.waitForFinished(10000);
        }
    });
    // Waits for a condition of the screen or of the program's key trace, at most 60 s.
    const auto waitFor = [&](const std::function<bool()>& done) {
        QElapsedTimer waited;
        waited.start();
        while (!done() && zorvan.state() == QProcess::Running && waited.elapsed() < 60000)
            zorvan.waitForFinished(50);
        return done();
    };
    // The question on the screen with the keyboard: a dialog window of the program has the focus.
    ASSERT_TRUE(waitFor([&] {
        const QString focus = run(xdotool, {"getwindowfocus"});
        if (focus.isEmpty() || focus == u"1")
            return false;
        const QString window = run(xprop, {"-id", focus, "_NET_WM_WINDOW_TYPE", "WM_CLASS"});
        return window.contains(u"_NET_WM_WINDOW_TYPE_DIALOG")
               && window.contains(u"zorvan", Qt::CaseInsensitive);
    })) << "the update question did not come";
    const auto pressesArrived = [&] {
        QFile trace(home() + "/trace.txt");
        return trace.open(QIODevice::ReadOnly) ? int(trace.readAll().count(" x press ")) : 0;
    };
    const int before = pressesArrived();
    run(xdotool, {"type", "--delay", "40", "6+7"});
    run(xdotool, {"key", "--delay", "40", "Return", "8"});
    // Six presses (the + with its Shift) reached the program before the desktop ends it.
    ASSERT_TRUE(waitFor([&] { return pressesArrived() >= before + 6; }));
    ::kill(pid_t(zorvan.processId()), SIGTERM);
    ASSERT_TRUE(zorvan.waitForFinished(30000));
    EXPECT_EQ(zorvan.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(rtfFilePlainText(home() + "/ZORV_TXT.TMP"), "5*5\n6+7\n8");
}

} // namespace
