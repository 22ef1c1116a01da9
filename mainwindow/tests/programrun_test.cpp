// The desktop's request to end (SIGTERM, SIGHUP, SIGINT, SIGQUIT) at every point of the
// start-up: before the main window loads, the program quits with its lock released and nothing
// written; once it loads, it ends through the main window's end path.
#include "mainwindow/programrun.h"

#include "mainwindow/statbar.h"
#include "mainwindow/tests/mainwindowfixture.h"
#include "mainwindow/version.h"
#include "platform/core/programfolder.h"
#include "platform/core/stoppablecall.h"
#include "platform/ui/escapepoller.h"
#include "worksheet/worksheeteditor.h"
#include "updater/instancelock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QWindow>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <csignal>
#include <cstdio>
#include <future>
#include <thread>
#include <signal.h>

namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Holds every call of the numerical library in its worker until released, as a call that would
// run for hours; counts the calls it held. Released at the latest when it goes.
class HeldLibraryCalls {
public:
    HeldLibraryCalls() : before_(stoppable::ScopedHold::started()) {}
    HeldLibraryCalls(const HeldLibraryCalls&) = delete;
    HeldLibraryCalls& operator=(const HeldLibraryCalls&) = delete;

    int count() const { return stoppable::ScopedHold::started() - before_; }
    void release() { hold_.release(); }

private:
    int before_;
    stoppable::ScopedHold hold_;
};

class ProgramRunTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ComBas::writeSetting(6, "X");
        writeFile(autosave(), richText("5*5"));
        settingsBefore = contents(settings());
        autosaveBefore = contents(autosave());
    }

    void TearDown() override
    {
        // A run that ended before its event loop called QCoreApplication::exit() with no loop
        // running, which ends every later loop at once (the next test's boxes would close
        // unseen): one turn of the application's loop takes that back.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        MainWindowTest::TearDown();
    }

    QString settings() const { return home() + "/files/C_DefTxt.fil"; }
    QString autosave() const { return home() + "/ZORV_TXT.TMP"; }
    QString lock() const { return updater::instanceLockPath(home()); }

    // Nothing of the program folder changed, and the lock is free for the next start.
    void expectNothingWritten() const
    {
        EXPECT_EQ(contents(settings()), settingsBefore);
        EXPECT_EQ(contents(autosave()), autosaveBefore);
        EXPECT_FALSE(QFile::exists(lock()));
    }

    QByteArray settingsBefore;
    QByteArray autosaveBefore;
    // Records the start-up's end at once in place of ending the test.
    std::atomic<int> endsAtOnce{0};
    std::function<void(const QString&)> endAtOnce = [this](const QString&) { ++endsAtOnce; };
};

TEST_F(ProgramRunTest, AnEndSignalDuringTheStartUpEndsTheProgramCleanly)
{
    using program::StartStep;
    struct Case {
        StartStep step;
        int signal;
        int splashMs;
        bool loaded; // the main window loaded and took its end path
    };
    const Case cases[] = {
        {StartStep::Locked, SIGTERM, 0, false},
        {StartStep::SplashShown, SIGHUP, 600000, false}, // while the splash stands
        {StartStep::MainWindowMade, SIGINT, 0, true},
        {StartStep::MainWindowMade, SIGQUIT, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.step) << ' ' << c.signal);
        programEnds = 0;
        modal::setProgramEnding(false);
        frmZorv::setProgramEnd([this] {
            ++programEnds;
            QCoreApplication::exit(0);
        });
        QTimer bound; // a request that went astray fails the test instead of hanging it
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, [] {
            ADD_FAILURE() << "the program did not end";
            QCoreApplication::exit(1);
        });
        bound.start(60000);
        int steps = 0;
        const int result = program::run(
            *qApp, {.splashMs = c.splashMs, .reached = [&](StartStep step) {
                        steps += step == StartStep::EventLoop ? 0 : 1;
                        if (step == c.step) {
                            ASSERT_EQ(std::raise(c.signal), 0); // handled: the test goes on
                        }
                    }, .endAtOnce = endAtOnce});
        EXPECT_EQ(result, 0);
        EXPECT_EQ(programEnds, c.loaded ? 1 : 0);
        EXPECT_TRUE(questions.empty()); // nothing waited for the user
        if (c.loaded) {
            EXPECT_EQ(steps, 3);
            EXPECT_EQ(rtfFilePlainText(autosave()), "5*5");
            EXPECT_NE(contents(settings()), settingsBefore); // the end path saved the state
            EXPECT_FALSE(QFile::exists(lock()));
        } else {
            EXPECT_EQ(steps, 2);
            expectNothingWritten();
        }
        writeFile(settings(), settingsBefore);
        writeFile(autosave(), autosaveBefore);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The desktop's request to end while the start-up is in a step that cannot take it up (as the
// layout of a line of megabytes cannot): once the grace is over, the program is ended at once,
// its lock named to be removed, with the saved worksheet and the settings as they were.
TEST_F(ProgramRunTest, AnEndRequestTheStartUpCannotTakeUpEndsTheProgramAtOnce)
{
    writeFile(autosave(), "{\\rtf1 " + QByteArray("1+").repeated(300000) + "1}");
    autosaveBefore = contents(autosave());
    frmZorv::setProgramEnd([] { QCoreApplication::exit(0); });
    std::mutex mutex;
    std::condition_variable ended;
    bool endedAtOnce = false;
    bool lockHeld = false, shutdownBegun = true;
    QByteArray settingsThen, autosaveThen;
    frmZorv* window = nullptr;
    const int result = program::run(
        *qApp,
        {.splashMs = 0,
         .reached =
             [&](program::StartStep step) {
                 if (step != program::StartStep::MainWindowMade)
                     return;
                 for (QWidget* w : QApplication::topLevelWidgets())
                     if (auto* main = qobject_cast<frmZorv*>(w))
                         window = main;
                 ASSERT_EQ(std::raise(SIGTERM), 0);
                 // A step that lets no event through, until the program is ended.
                 std::unique_lock lock(mutex);
                 ended.wait_for(lock, std::chrono::seconds(30), [&] { return endedAtOnce; });
             },
         .endAtOnce =
             [&](const QString& lockPath) {
                 const std::lock_guard lock(mutex);
                 lockHeld = lockPath == this->lock() && QFile::exists(lockPath);
                 shutdownBegun = window && window->shutdownRan();
                 settingsThen = contents(settings());
                 autosaveThen = contents(autosave());
                 endedAtOnce = true;
                 ended.notify_all();
             }});
    EXPECT_EQ(result, 0);
    ASSERT_TRUE(endedAtOnce);
    EXPECT_TRUE(lockHeld);
    EXPECT_FALSE(shutdownBegun);
    EXPECT_EQ(settingsThen, settingsBefore);
    EXPECT_EQ(autosaveThen, autosaveBefore);
    writeFile(settings(), settingsBefore);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The desktop's request to end, or the window closed, while a calculation runs that would go on
// for hours, a loop of the evaluator or a call of the numerical library (held in its worker, as
// a huge inverse would run): the calculation stops, its worker is ended, the autosave holds its
// line, the lock goes and the program ends with 0 within seconds of the request.
TEST_F(ProgramRunTest, AnEndRequestDuringALongCalculationStopsItAndEndsTheProgram)
{
    using program::StartStep;
    enum class Request { Sigterm, Sigint, CloseWindow };
    HeldLibraryCalls held;
    for (const QString& line : {QStringLiteral("SUM(k;k;1;1e12)"),
                               QStringLiteral("inv(matrix(rand;30))")})
    for (const Request request : {Request::Sigterm, Request::Sigint, Request::CloseWindow}) {
        SCOPED_TRACE(testing::Message() << line.toStdString() << ' ' << int(request));
        programEnds = 0;
        modal::setProgramEnding(false);
        frmZorv::setProgramEnd([this] {
            ++programEnds;
            QCoreApplication::exit(0);
        });
        frmZorv* window = nullptr;
        QElapsedTimer sinceRequest;
        QTimer bound; // the program did not end in time: Escape ends the calculation
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, [&] {
            ADD_FAILURE() << "the program did not end within 5 s of the request";
            QTest::keyClick(window->txtF(), Qt::Key_Escape);
            QCoreApplication::exit(1);
        });
        const int heldBefore = held.count();
        const auto makeRequest = [&] {
            EXPECT_TRUE(EvaluationGuard::busy());
            sinceRequest.start();
            bound.start(5000);
            if (request == Request::Sigterm)
                ASSERT_EQ(std::raise(SIGTERM), 0);
            else if (request == Request::Sigint)
                ASSERT_EQ(std::raise(SIGINT), 0);
            else
                window->windowHandle()->close(); // as the window system asks
        };
        const auto calculate = [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* main = qobject_cast<frmZorv*>(w))
                    window = main;
            ASSERT_TRUE(window);
            window->txtF()->setPlainText(QString());
            QTest::keyClicks(window->txtF(), line);
            QTimer::singleShot(0, makeRequest); // runs while the calculation lets events through
            QTest::keyClick(window->txtF(), Qt::Key_Return);
        };
        const int result = program::run(*qApp, {.splashMs = 0, .reached = [&](StartStep step) {
                                                    if (step == StartStep::EventLoop)
                                                        QTimer::singleShot(0, calculate);
                                                }, .endAtOnce = endAtOnce});
        bound.stop();
        EXPECT_EQ(result, 0);
        EXPECT_LT(sinceRequest.elapsed(), 5000);
        EXPECT_EQ(programEnds, 1);
        EXPECT_TRUE(rtfFilePlainText(autosave()).startsWith(line))
            << rtfFilePlainText(autosave()).toStdString();
        EXPECT_FALSE(QFile::exists(lock()));
        // The inverse ended the program while its call was still held, and its worker with it.
        const int expected = line.startsWith("inv") ? 1 : 0;
        EXPECT_EQ(held.count() - heldBefore, expected);
        EXPECT_EQ(stoppable::runningWorkers(), 0);
        writeFile(settings(), settingsBefore);
        writeFile(autosave(), autosaveBefore);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Escape typed while the numerical library inverts a matrix (its call held in the worker):
// the evaluation ends at once with "Berechnung unterbrochen", without the call's result, and
// the worker with it.
TEST_F(ProgramRunTest, EscapeStopsALongLibraryCallWithoutWaitingForIt)
{
    HeldLibraryCalls held;
    EventEscapePoller escape; // the program's own, as program::run installs it
    keystate::setEscapePoller(&escape);
    frmZorv& w = loadWithTheKeysInAnEmptySheet();
    QTest::keyClicks(QApplication::focusWidget(), "B:=inv(matrix(rand;30))");
    // Typed while the calculation lets events through.
    QTimer::singleShot(0, [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(EvaluationGuard::busy());
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(questions[0].text.contains(ComBas::resText(3956))) << questions[0].text.toStdString();
    EXPECT_EQ(w.txtF()->toPlainText().trimmed(), "B:=inv(matrix(rand;30))"); // no result line
    keystate::setEscapePoller(nullptr);
    EXPECT_EQ(held.count(), 1);
    EXPECT_EQ(stoppable::runningWorkers(), 0); // the held call does not go on in the background
}

// Escape during "create": the evaluation stops and its progress text leaves the status bar.
TEST_F(ProgramRunTest, AStoppedCreateTakesItsProgressTextAlong)
{
    class SlowClock : public keystate::Clock {
    public:
        qint64 nowMs() const override { return now_ += 1100; }

    private:
        mutable qint64 now_ = 0;
    };
    // Escape is down once the progress shows.
    class EscapeOnProgress : public keystate::EscapePoller {
    public:
        explicit EscapeOnProgress(const StatBar* bar) : bar_(bar) {}
        bool escapePressed() override { return !bar_->panelText(u"hint"_qs).isEmpty(); }

    private:
        const StatBar* bar_;
    };
    SlowClock clock;
    keystate::setClock(&clock);
    frmZorv& w = loadWithTheKeysInAnEmptySheet();
    EscapeOnProgress escape(w.statBar());
    keystate::setEscapePoller(&escape);
    QTest::keyClicks(QApplication::focusWidget(), "create(20;20;m+n)");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    keystate::setEscapePoller(nullptr);
    keystate::setClock(nullptr);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(questions[0].text.contains(ComBas::resText(3956))) << questions[0].text.toStdString();
    EXPECT_EQ(w.statBar()->panelText(u"hint"_qs), QString());
}

// An empty program folder is filled from the installation without a word, and the start runs
// as the first one after an installation: the example, the greeting and everything after it in
// the desktop's language.
TEST_F(ProgramRunTest, AnEmptyProgramFolderStartsAsAfterAnInstallation)
{
    struct Case {
        const char* lang;
        const char* language; // entry 8 afterwards
        const char* greeting;
    };
    const Case cases[] = {{"en_GB.UTF-8", "E", "Please note that this is a BETA release"},
                          {"de_DE.UTF-8", "D", "Bitte beachten Sie, dass dies eine BETA-Version"},
                          {"de_AT.UTF-8", "D", "Bitte beachten Sie, dass dies eine BETA-Version"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        QTemporaryDir install, fresh;
        const auto shipped = [](const char* name) {
            return contents(QStringLiteral(FIRSTRUN_DIR) + u'/' + QLatin1String(name));
        };
        QDir().mkpath(install.path() + "/files");
        ComBas::SettingsRecord installed = ComBas::defaultSettingsRecord();
        *installed.entry(7) = ""; // no question about automatic updates
        writeFile(install.path() + "/files/C_DefTxt.fil", ComBas::encodeSettings(installed));
        writeFile(install.path() + "/files/ZORV_default.TMP", shipped("ZORV_default.TMP"));
        writeFile(install.path() + "/ZORV_TXT.TMP", shipped("ZORV_TXT.TMP"));
        const QString folder = fresh.path() + "/Zorvan";
        programfolder::setPathForTests(folder);
        programfolder::setInstallPathForTests(install.path());
        qputenv("LANG", c.lang);
        questions.clear();
        programEnds = 0;
        frmZorv::setProgramEnd([this] {
            ++programEnds;
            QCoreApplication::exit(0);
        });
        const int result =
            program::run(*qApp, {.splashMs = 0, .reached = [](program::StartStep step) {
                                     if (step == program::StartStep::MainWindowMade)
                                         std::raise(SIGTERM); // ends once loaded
                                 }, .endAtOnce = endAtOnce});
        programfolder::setInstallPathForTests({});
        programfolder::setPathForTests(home());
        EXPECT_EQ(result, 0);
        EXPECT_EQ(programEnds, 1);
        ASSERT_EQ(questions.size(), 1u); // the greeting, and no message about a missing file
        EXPECT_EQ(questions[0].title, program::title());
        EXPECT_TRUE(questions[0].text.contains(c.greeting)) << questions[0].text.toStdString();
        EXPECT_TRUE(rtfFilePlainText(folder + "/ZORV_TXT.TMP").contains("2*sin(pi/4)"));
        programfolder::setPathForTests(folder);
        EXPECT_EQ(ComBas::readSetting(8), c.language);
        programfolder::setPathForTests(home());
        // The next start as in a test of its own.
        TearDown();
        SetUp();
    }
}

// The real program, ended by the desktop as soon as it holds its folder's lock.
TEST_F(ProgramRunTest, TheProgramEndedAtItsStartLeavesItsFolderAsItWas)
{
    QProcess zorvan;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ZORVAN_HOME", home());
    zorvan.setProcessEnvironment(environment);
    zorvan.start(QStringLiteral(ZORVAN_BINARY), {});
    ASSERT_TRUE(zorvan.waitForStarted(30000));
    QTimer wake; // looks again when no event comes
    wake.start(5);
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(lock()) && zorvan.state() == QProcess::Running && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ASSERT_TRUE(QFile::exists(lock()));
    ::kill(pid_t(zorvan.processId()), SIGTERM);
    ASSERT_TRUE(zorvan.waitForFinished(30000));
    EXPECT_EQ(zorvan.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(zorvan.exitCode(), 0);
    expectNothingWritten();
}

// An evaluation that never looks at Escape or at an end request again: its first poll does not
// come back. It leaves a file "deaf" in the program folder as it begins.
class DeafEvaluation : public keystate::EscapePoller {
public:
    bool escapePressed() override
    {
        QFile mark(programfolder::path() + "/deaf");
        mark.open(QIODevice::WriteOnly);
        mark.close();
        for (;;)
            spins_.fetch_add(1, std::memory_order_relaxed);
    }

private:
    std::atomic<unsigned> spins_{0};
};

// The program of the next tests, in a process of its own: "marker:=7" is evaluated, then a
// line whose evaluation never polls (ZV_DEAF_MODE "deaf"), or a line typed and left unevaluated
// ("typed"). ZV_DEAF_FILL characters of a sheet stand before (a sheet too large to be copied
// as rich text at every Enter). It marks its folder with "deaf" or "typed" when it is there.
TEST_F(ProgramRunTest, DISABLED_ProgramWhoseLineNeverPolls)
{
    const QString folder = qEnvironmentVariable("ZV_DEAF_HOME");
    if (folder.isEmpty())
        GTEST_SKIP() << "run by AnEndSignalEndsAProgramWhoseLineNeverPolls";
    programfolder::setPathForTests(folder);
    const bool typedOnly = qEnvironmentVariable("ZV_DEAF_MODE") == u"typed";
    const int fill = qEnvironmentVariableIntValue("ZV_DEAF_FILL");
    DeafEvaluation deaf;
    const auto calculate = [&] {
        frmZorv* window = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* main = qobject_cast<frmZorv*>(w))
                window = main;
        ASSERT_TRUE(window);
        window->txtF()->setPlainText((QString(99, u'x') + u'\n').repeated(fill / 100));
        window->txtF()->moveCursor(QTextCursor::End);
        QTest::keyClicks(window->txtF(), "marker:=7");
        QTest::keyClick(window->txtF(), Qt::Key_Return);
        if (typedOnly) {
            QTest::keyClicks(window->txtF(), "typed:=8");
            QFile mark(programfolder::path() + "/typed");
            mark.open(QIODevice::WriteOnly);
            return;
        }
        QTest::keyClicks(window->txtF(), "SUM(k;k;1;1e12)");
        keystate::setEscapePoller(&deaf);
        QTest::keyClick(window->txtF(), Qt::Key_Return);
    };
    program::run(*qApp, {.splashMs = 0, .reached = [&](program::StartStep step) {
                             if (step == program::StartStep::EventLoop)
                                 QTimer::singleShot(0, calculate);
                         },
                         .endAtOnce = {}});
    ADD_FAILURE() << "the program ended on its own";
}

// That program started with the environment given, once it has marked its folder with mark.
class ProgramWithAMark {
public:
    ProgramWithAMark(const QString& home, QProcessEnvironment environment, const QString& mark)
    {
        environment.insert("ZV_DEAF_HOME", home);
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QCoreApplication::applicationFilePath(),
                      {"--gtest_also_run_disabled_tests",
                       "--gtest_filter=ProgramRunTest.DISABLED_ProgramWhoseLineNeverPolls"});
        started = program.waitForStarted(30000);
        QTimer wake; // looks again when no event comes
        wake.start(5);
        QElapsedTimer waited;
        waited.start();
        while (started && !QFile::exists(home + '/' + mark) &&
               program.state() == QProcess::Running && waited.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        marked = QFile::exists(home + '/' + mark);
    }
    ~ProgramWithAMark()
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(30000);
        }
    }
    // Ended within limit of now: how long it took, or -1.
    qint64 endsWithin(int limit)
    {
        QElapsedTimer since;
        since.start();
        return program.waitForFinished(limit) ? since.elapsed() : -1;
    }
    QProcess program;
    bool started = false;
    bool marked = false;
};

// A real SIGTERM to a real program whose evaluation never polls: within 5 s the sheet as it stood
// at the last Enter is in the autosave, the lock is gone and the program has ended with 0; a
// sheet too large to be copied as rich text at every Enter too.
TEST_F(ProgramRunTest, AnEndSignalEndsAProgramWhoseLineNeverPolls)
{
    for (const int fill : {0, 300000}) {
        SCOPED_TRACE(fill);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("ZV_DEAF_FILL", QString::number(fill));
        ProgramWithAMark program(home(), environment, "deaf");
        ASSERT_TRUE(program.marked);
        ::kill(pid_t(program.program.processId()), SIGTERM);
        const qint64 took = program.endsWithin(5000);
        ASSERT_GE(took, 0) << "still running 5 s after the request";
        std::printf("ended %lld ms after SIGTERM\n", static_cast<long long>(took));
        EXPECT_EQ(program.program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.program.exitCode(), 0);
        const QString saved = rtfFilePlainText(autosave());
        EXPECT_TRUE(saved.contains("marker:=7")) << saved.right(200).toStdString();
        EXPECT_TRUE(saved.contains("SUM(k;k;1;1e12)")) << saved.right(200).toStdString();
        EXPECT_EQ(saved.size() > fill, true);
        EXPECT_FALSE(QFile::exists(lock()));
        QFile::remove(home() + "/deaf");
        writeFile(autosave(), autosaveBefore);
    }
}

// An X server of its own, on the display number it picked.
class XServer {
public:
    XServer()
    {
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        if (xvfb.isEmpty())
            return;
        server.start(xvfb, {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
        if (!server.waitForStarted(30000))
            return;
        QElapsedTimer waited;
        waited.start();
        while (!server.canReadLine() && server.state() == QProcess::Running &&
               waited.elapsed() < 30000)
            server.waitForReadyRead(1000);
        const QByteArray number = server.readLine().trimmed();
        if (!number.isEmpty())
            display = ':' + QString::fromLatin1(number);
    }
    ~XServer() { end(); }
    // A logout: the server ends.
    void end()
    {
        if (server.state() == QProcess::NotRunning)
            return;
        server.terminate();
        server.waitForFinished(30000);
    }
    QProcess server;
    QString display;
};

// A logout without a session manager: the X server ends under a real program in a real window,
// right after a line was typed, and while a line runs that never polls. The program ends as at
// an end request, with 0 within seconds: the sheet with the typed line in the autosave, the lock
// gone.
TEST_F(ProgramRunTest, TheXServerEndingEndsTheProgramWithItsSheetWritten)
{
    for (const char* mode : {"typed", "deaf"}) {
        SCOPED_TRACE(mode);
        XServer x;
        if (x.display.isEmpty())
            GTEST_SKIP() << "needs Xvfb";
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("DISPLAY", x.display);
        environment.insert("ZV_DEAF_MODE", mode);
        ProgramWithAMark program(home(), environment, mode);
        ASSERT_TRUE(program.marked);
        x.end();
        const qint64 took = program.endsWithin(5000);
        ASSERT_GE(took, 0) << "still running 5 s after the X server ended";
        std::printf("%s: ended %lld ms after the X server\n", mode, static_cast<long long>(took));
        EXPECT_EQ(program.program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.program.exitCode(), 0);
        const QString saved = rtfFilePlainText(autosave());
        EXPECT_TRUE(saved.startsWith("marker:=7")) << saved.toStdString();
        EXPECT_TRUE(saved.contains(mode == std::string("typed") ? "typed:=8" : "SUM(k;k;1;1e12)"))
            << saved.toStdString();
        EXPECT_FALSE(QFile::exists(lock()));
        QFile::remove(home() + '/' + mode);
        writeFile(autosave(), autosaveBefore);
    }
}

} // namespace
