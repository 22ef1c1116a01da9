#include "mainwindow/frmsplash.h"
#include "mainwindow/tests/mainwindowfixture.h"
#include "mainwindow/version.h"

#include <QLabel>
#include <QPointer>
#include <QTest>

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
