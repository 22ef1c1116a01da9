#include "mainwindow/frmsplash.h"
#include "mainwindow/tests/mainwindowfixture.h"
#include "mainwindow/version.h"

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {

TEST(VersionCaption, FollowsTheTitleAndTheMinimumWidths)
{
    struct Case {
        QString title, product;
        int major, minor, revision;
        QString caption;
    };
    const Case cases[] = {
        {"Zorvan Pro BETA", "Zorvan Pro", 10, 0, 5, "Version  BETA 10.00.005"},
        {"Zorvan Pro BETA", "Zorvan Pro", 2, 4, 13, "Version  BETA 2.04.013"},
        {"zorvan PRO", "Zorvan Pro", 1, 0, 1, "Version 1.00.001"},
        {"Other", "Zorvan Pro", 1, 0, 1, "Version  1.00.001"},
        {"Zorvan Pro", "Zorvan Pro", 3, 123, 4567, "Version 3.123.4567"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(program::versionCaption(c.title, c.product, c.major, c.minor, c.revision),
                  c.caption)
            << c.title.toStdString();
    EXPECT_EQ(program::title(), "Zorvan Pro BETA");
}

using SplashTest = MainWindowTest;

TEST_F(SplashTest, SetsOpacityAndLanguageFromTheSettings)
{
    struct Case {
        QString opacity, language;
        int alpha, offset;
    };
    const Case cases[] = {{"0", "e", 255, 3000},
                          {"", "EN", 255, 0},
                          {"abc", "", 255, 0},
                          {"128", "E", 128, 3000},
                          {"12.6", "D", 13, 0}};
    for (const Case& c : cases) {
        ComBas::writeSetting(59, c.opacity);
        ComBas::writeSetting(8, c.language);
        modSpecialEffects::windowAlpha = 0;
        QPointer<frmSplash> splash = new frmSplash({}, 60000);
        splash->load();
        EXPECT_EQ(modSpecialEffects::windowAlpha, c.alpha) << c.opacity.toStdString();
        EXPECT_EQ(ComBas::langOffset, c.offset) << c.language.toStdString();
        EXPECT_EQ(splash->lblProductName()->text(), "Zorvan Pro");
        EXPECT_EQ(splash->lblVersion()->text(), program::versionCaption());
        delete splash.data();
    }
}

TEST_F(SplashTest, LoadsTheMainWindowOnceAndCloses)
{
    int loads = 0;
    QPointer<frmSplash> splash;
    splash = new frmSplash(
        [&] {
            ++loads;
            splash->timer1Timer(); // a second tick while the main window loads does nothing
        },
        25);
    splash->load();
    EXPECT_EQ(splash->timer1().interval(), 25);
    EXPECT_TRUE(splash->timer1().isActive());
    splash->timer1Timer();
    EXPECT_EQ(loads, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(splash.isNull());
}

// The splash takes the keyboard as it appears; what is typed there waits for the start-up and
// then reaches the worksheet, evaluated as typed.
TEST_F(SplashTest, KeysTypedAtTheSplashReachTheWorksheetAfterTheStart)
{
    QPointer<frmSplash> splash;
    splash = new frmSplash([this] { load(); }, 60000);
    splash->load();
    ASSERT_TRUE(QTest::qWaitForWindowActive(splash.data()));
    for (const char c : std::string("9*9"))
        QTest::keyClick(splash->windowHandle(), c);
    QTest::keyClick(splash->windowHandle(), Qt::Key_Return);
    splash->timer1Timer();
    for (int round = 0; round < 64; ++round)
        QCoreApplication::processEvents();
    ASSERT_TRUE(main);
    QStringList lines = main->txtF()->toPlainText().split(u'\n');
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    ASSERT_GE(lines.size(), 2) << main->txtF()->toPlainText().toStdString();
    EXPECT_EQ(lines.mid(lines.size() - 2), (QStringList{QStringLiteral("9\u00b79"), " 81"}))
        << main->txtF()->toPlainText().toStdString();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Keys typed from the start on reach the worksheet in order, whichever window the window system
// sends them to: the splash, the main window while it loads, the splash again after the
// start-up has handed the keyboard on (keys on their way before the hand-over), and the main
// window. The splash's window outlives those late keys: one deleted under them would drop them.
TEST_F(SplashTest, KeysSentToTheSplashAndToTheLoadingMainWindowReachTheWorksheetInOrder)
{
    struct Row {
        const char* toSplash;     // while it stands
        const char* whileLoading; // to the main window, shown while its start-up runs
        const char* lateToSplash; // after the start-up, before the splash is gone
        const char* toMain;       // afterwards
    };
    const Row rows[] = {
        {"12*3\n7+8\n5*6", "", "", "\n"},
        {"12", "*3\n", "7+8", "\n5*6\n"},
        {"", "12*3\n7+8\n", "", "5*6\n"},
        {"1", "2*3", "\n7", "+8\n5*6\n"},
        {"12*3\n7+8\n", "", "5*6", "\n"},
        {"", "", "12*3\n7+8\n5*6", "\n"},
    };
    const auto send = [](QWindow* window, const char* keys) {
        ASSERT_TRUE(window);
        for (const char* c = keys; *c; ++c) {
            if (*c == '\n')
                QTest::keyClick(window, Qt::Key_Return);
            else
                QTest::keyClick(window, *c);
        }
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.toSplash) + "|" + row.whileLoading + "|" + row.lateToSplash +
                     "|" + row.toMain);
        main.reset();
        QPointer<frmSplash> splash;
        QTimer whileLoading; // fires inside the start-up's event processing, once it shows
        whileLoading.setInterval(0);
        QObject::connect(&whileLoading, &QTimer::timeout, [&] {
            if (main && main->isVisible() && main->windowHandle()) {
                whileLoading.stop();
                send(main->windowHandle(), row.whileLoading);
            }
        });
        splash = new frmSplash(
            [&] {
                whileLoading.start();
                load();
            },
            60000);
        splash->load();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(splash.data()));
        const QPointer<QWindow> splashWindow = splash->windowHandle();
        send(splashWindow, row.toSplash);
        splash->timer1Timer();
        EXPECT_FALSE(whileLoading.isActive());
        ASSERT_TRUE(main);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(splashWindow) << "the splash's window went before the keys sent to it";
        EXPECT_FALSE(splashWindow->isVisible());
        send(splashWindow, row.lateToSplash);
        send(main->windowHandle(), row.toMain);
        const QStringList expected{QStringLiteral("12\u00b73"), u" 36"_qs, u"7+8"_qs, u" 15"_qs,
                                   QStringLiteral("5\u00b76"), u" 30"_qs};
        const auto lines = [this] {
            QStringList all = main->txtF()->toPlainText().split(u'\n');
            while (!all.isEmpty() && all.last().isEmpty())
                all.removeLast();
            return all.mid(std::max<qsizetype>(0, all.size() - 6));
        };
        EXPECT_TRUE(QTest::qWaitFor([&] { return lines() == expected; }, 20000))
            << main->txtF()->toPlainText().toStdString();
        // A key sent to the main window ends the splash's time: its window goes.
        EXPECT_TRUE(QTest::qWaitFor([&] { return splash.isNull(); }, 10000));
    }
}

// The start-up may end the program, which closes (and deletes) the splash window while the
// timer's handler still runs the start-up: the handler must not touch it afterwards.
TEST_F(SplashTest, AStartUpThatClosesTheSplashLeavesTheHandlerAlone)
{
    int loads = 0;
    QPointer<frmSplash> splash;
    splash = new frmSplash(
        [&] {
            ++loads;
            splash->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        },
        0);
    splash->load();
    for (int i = 0; i < 50 && loads == 0; ++i)
        QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(splash.isNull());
}

} // namespace
