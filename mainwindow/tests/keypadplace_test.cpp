// Where the keypad opens, and that it keeps its place through closing, reopening and restarts.
#include "mainwindow/tests/mainwindowfixture.h"
#include "services/ui/docking.h"
#include "services/ui/twips.h"
#include "toolwindows/keypad.h"
#include "worksheet/worksheeteditor.h"

#include <QAction>
#include <QCloseEvent>
#include <QScreen>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QToolBar>
#include <QTest>
#include <QWindow>

#include <optional>

namespace {

class KeypadPlaceTest : public MainWindowTest {
protected:
    // F6 typed into the widget that has the focus, as a person opens and closes the keypad.
    static void pressF6(frmZorv& w)
    {
        QApplication::setActiveWindow(&w);
        w.txtF()->setFocus();
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : static_cast<QWidget*>(w.txtF()), Qt::Key_F6);
        QCoreApplication::processEvents();
    }
    // Room beside the main window on the small test screen.
    static void roomBeside(frmZorv& w)
    {
        w.move(0, 0);
        w.resize(300, w.height());
        QCoreApplication::processEvents();
        w.tmrMoveTimer(); // the follower takes the new place before a keypad is docked
    }
    // The keypad's close box, through its window as the window system closes it.
    static void closeBox(frmKeyBoard* pad)
    {
        QCloseEvent close;
        QCoreApplication::sendEvent(pad->windowHandle(), &close);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(KeypadPlaceTest, TheInstalledSettingsOpenItBesideTheMainWindowWithEveryKeyShown)
{
    frmZorv& w = load();
    // Beside the main window as designed: the offset is the main window's width.
    const double tpp = ComBas::twipsPerPixel(&w);
    EXPECT_NEAR(field(52, 0).toDouble(), w.frameGeometry().width() * tpp, ComBas::dockReachTwips);
    EXPECT_EQ(field(52, 1), "0");
    roomBeside(w);
    ComBas::writeSetting(52, ComBas::recField(0, ComBas::readSetting(52), false, true,
                                              QString::number(300 * tpp)));
    pressF6(w);
    frmKeyBoard* pad = w.keypad();
    ASSERT_NE(pad, nullptr);
    ASSERT_TRUE(pad->isVisible());
    for (int group = 3; group <= 10; ++group)
        EXPECT_TRUE(w.menus().pkVIAV[group]->isChecked()) << group;
    EXPECT_GT(pad->keyCount(), 100);
    EXPECT_FALSE(pad->VSc()->isVisible()); // every key group shows without scrolling
    EXPECT_EQ(pad->frameGeometry().left(), w.frameGeometry().right() + 1);
    EXPECT_EQ(pad->frameGeometry().top(), w.frameGeometry().top());
    EXPECT_TRUE(ComBas::dockedFlags().keypadDocked);
    EXPECT_TRUE(pad->screen()->availableGeometry().contains(pad->frameGeometry()));
}

// F6 after a plot: the keypad's installed place beside the sheet is where the diagram went, so
// it takes another side, over neither the diagram nor the line being typed.
TEST_F(KeypadPlaceTest, ItOpensOverNeitherTheFirstDiagramNorTheTypedLine)
{
    frmZorv& w = load();
    w.show();
    w.setGeometry(0, 0, 300, 250);
    // A keypad of 200 x 200 pixels: on the small test screen there is room below the sheet.
    for (const int field : {2, 3})
        ComBas::writeSetting(52, ComBas::recField(field, ComBas::readSetting(52), false, true,
                                                  QString::number(200 * ComBas::twipsPerPixel(&w))));
    QCoreApplication::processEvents();
    w.tmrMoveTimer();
    QApplication::setActiveWindow(&w);
    w.txtF()->setFocus();
    w.txtF()->moveCursor(QTextCursor::End);
    QTest::keyClicks(w.txtF(), "plot(sin(x);x;0;10)");
    QTest::keyClick(w.txtF(), Qt::Key_Return);
    ASSERT_FALSE(w.diagForms().empty());
    QWidget* diagram = w.diagForms()[0];
    ASSERT_TRUE(diagram && diagram->isVisible());
    QTest::keyClicks(w.txtF(), "1+");
    pressF6(w);
    frmKeyBoard* pad = w.keypad();
    ASSERT_NE(pad, nullptr);
    ASSERT_TRUE(pad->isVisible());
    const QRect keys = pad->frameGeometry();
    EXPECT_FALSE(keys.intersects(diagram->frameGeometry()))
        << keys.x() << "," << keys.y() << " diagram " << diagram->x() << "," << diagram->y();
    const QRect caret = w.txtF()->cursorRect();
    const QRect line(w.txtF()->viewport()->mapToGlobal(QPoint(0, caret.top())),
                     QSize(w.txtF()->viewport()->width(), caret.height()));
    EXPECT_FALSE(keys.intersects(line));
    EXPECT_TRUE(pad->screen()->availableGeometry().intersects(keys));
}

// With a diagram and an editor beside the main window and no free place left, the keypad covers
// part of the sheet but leaves the menus and the tool bar, its own toggle among them, in reach.
TEST_F(KeypadPlaceTest, WithoutRoomItLeavesTheMenuBarAndToolBarInView)
{
    frmZorv& w = load();
    w.show();
    // The main window fills the screen but for a margin where not even the smallest keypad fits.
    const QRect screen = w.screen()->availableGeometry();
    w.setGeometry(screen.adjusted(20, 40, -20, -20));
    QCoreApplication::processEvents();
    w.tmrMoveTimer();
    QApplication::setActiveWindow(&w);
    w.txtF()->setFocus();
    // The line being typed half way down the sheet, as after a few lines of work.
    QStringList lines(8, QStringLiteral("1+1"));
    lines << QStringLiteral("plot(sin(x);x;0;10)") << QStringLiteral("A := matrix(1:2; 3:4)")
          << QStringLiteral("edit(A)");
    for (const QString& line : std::as_const(lines)) {
        w.txtF()->moveCursor(QTextCursor::End);
        QTest::keyClicks(w.txtF(), line);
        QTest::keyClick(w.txtF(), Qt::Key_Return);
        QApplication::setActiveWindow(&w);
        w.txtF()->setFocus();
    }
    ASSERT_FALSE(w.diagForms().empty());
    ASSERT_FALSE(w.editorForms().empty());
    pressF6(w);
    frmKeyBoard* pad = w.keypad();
    ASSERT_NE(pad, nullptr);
    ASSERT_TRUE(pad->isVisible());
    const QToolBar* tools = w.findChild<QToolBar*>(QStringLiteral("tlbM"));
    ASSERT_TRUE(tools && tools->isVisible());
    const QRect bars = QRect(w.menuBar()->mapToGlobal(QPoint(0, 0)), w.menuBar()->size())
                           .united(QRect(tools->mapToGlobal(QPoint(0, 0)), tools->size()));
    const QRect keys = pad->frameGeometry();
    EXPECT_TRUE(keys.intersects(w.frameGeometry())) << "the case needs no free place";
    EXPECT_FALSE(keys.intersects(bars))
        << keys.x() << "," << keys.y() << " bars " << bars.x() << "," << bars.y() << " "
        << bars.width() << "x" << bars.height();
    EXPECT_TRUE(screen.contains(keys));
}

// Maximizing the main window leaves the keypad docked at its right edge on the screen, and
// restoring it puts the keypad flush beside it again, at the same height.
TEST_F(KeypadPlaceTest, MaximizingKeepsTheDockedKeypadOnTheScreenAndBesideTheWindow)
{
    frmZorv& w = load();
    w.show();
    roomBeside(w);
    w.move(20, 30);
    QCoreApplication::processEvents();
    w.tmrMoveTimer();
    const double tpp = ComBas::twipsPerPixel(&w);
    ComBas::writeSetting(52, ComBas::recField(0, ComBas::readSetting(52), false, true,
                                              QString::number(w.frameGeometry().width() * tpp)));
    pressF6(w);
    frmKeyBoard* pad = w.keypad();
    ASSERT_NE(pad, nullptr);
    ASSERT_TRUE(ComBas::dockedFlags().keypadDocked);
    const QPoint beside = pad->frameGeometry().topLeft() - w.frameGeometry().topRight();
    const QRect screen = pad->screen()->availableGeometry();
    for (int round = 0; round < 2; ++round) {
        w.setWindowState(Qt::WindowMaximized);
        QTRY_VERIFY(w.isMaximized());
        QCoreApplication::processEvents();
        EXPECT_TRUE(screen.contains(pad->frameGeometry()))
            << pad->x() << "," << pad->y() << " " << pad->width() << "x" << pad->height();
        w.setWindowState(Qt::WindowNoState);
        QTRY_VERIFY(!w.isMaximized());
        QTRY_COMPARE(w.pos(), QPoint(20, 30));
        QCoreApplication::processEvents();
        w.tmrMoveTimer();
        EXPECT_EQ(pad->frameGeometry().topLeft() - w.frameGeometry().topRight(), beside)
            << "round " << round;
        EXPECT_TRUE(ComBas::dockedFlags().keypadDocked);
    }
}

TEST_F(KeypadPlaceTest, ClosingAndReopeningTenTimesLeavesItWhereItWas)
{
    frmZorv& w = load();
    roomBeside(w);
    pressF6(w);
    frmKeyBoard* pad = w.keypad();
    ASSERT_NE(pad, nullptr);
    // Over the main window, below the line being typed.
    pad->setGeometry(QRect(w.frameGeometry().topLeft() + QPoint(37, 121), QSize(333, 301)));
    const QRect placed = pad->frameGeometry();
    for (int i = 0; i < 10; ++i) {
        closeBox(pad);
        ASSERT_EQ(w.keypad(), nullptr);
        pressF6(w);
        pad = w.keypad();
        ASSERT_NE(pad, nullptr);
        EXPECT_EQ(pad->frameGeometry(), placed) << "reopened " << i + 1 << " times";
    }
}

TEST_F(KeypadPlaceTest, ExitsWithTheMainWindowMaximizedBringItBackToTheSamePlace)
{
    frmZorv& first = load();
    roomBeside(first);
    first.show();
    pressF6(first);
    ASSERT_NE(first.keypad(), nullptr);
    first.keypad()->move(first.pos() + QPoint(37, 41));
    first.setWindowState(Qt::WindowMaximized);
    QCoreApplication::processEvents();
    first.taskCom(frmZorv::taskSaveAndExit);
    main.reset();
    std::optional<QPoint> placed;
    for (int start = 1; start <= 3; ++start) {
        frmZorv& w = load();
        w.show();
        QCoreApplication::processEvents();
        ASSERT_TRUE(w.isMaximized());
        ASSERT_NE(w.keypad(), nullptr);
        const QPoint at = w.keypad()->pos();
        if (placed) {
            EXPECT_EQ(at, *placed) << "start " << start;
        }
        placed = at;
        w.taskCom(frmZorv::taskSaveAndExit);
        main.reset();
    }
}

// Under X (QT_QPA_PLATFORM=xcb, run on screens of 1024x768 and 1366x768): the main window at its
// installed place, a diagram and a matrix editor open as the lines opened them. F6 puts the keypad
// over neither of them nor over the main window's status bar and help bar, on the screen, its
// keys shown.
TEST_F(KeypadPlaceTest, X11WithADiagramAndAnEditorOpenItCoversNeitherNorTheBars)
{
    if (QGuiApplication::platformName() != u"xcb")
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb)";
    frmZorv& w = load();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Framed by the window manager (it starts beside the test).
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.frameGeometry() != w.geometry(); }, 5000))
        << "no window manager framed the window";
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    w.txtF()->setFocus();
    for (const char* line : {"A := matrix(1:2; 3:4)", "plot(sin(x);x;0;10)", "edit(A)"}) {
        w.txtF()->moveCursor(QTextCursor::End);
        QTest::keyClicks(w.txtF(), line);
        QTest::keyClick(w.txtF(), Qt::Key_Return);
        QApplication::setActiveWindow(&w);
        w.txtF()->setFocus();
    }
    ASSERT_FALSE(w.diagForms().empty());
    ASSERT_FALSE(w.editorForms().empty());
    QWidget* diagram = w.diagForms()[0];
    QWidget* editor = w.editorForms()[0];
    ASSERT_TRUE(diagram && diagram->isVisible() && editor && editor->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(diagram));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    pressF6(w);
    frmKeyBoard* pad = w.keypad();
    ASSERT_NE(pad, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pad));
    const QRect screen = w.screen()->availableGeometry();
    const QRect keys = pad->frameGeometry();
    const auto where = [](const QRect& r) {
        return testing::Message() << r.x() << "," << r.y() << " " << r.width() << "x"
                                  << r.height();
    };
    SCOPED_TRACE(testing::Message()
                 << "screen " << where(screen) << " main " << where(w.frameGeometry())
                 << " diagram " << where(diagram->frameGeometry()) << " editor "
                 << where(editor->frameGeometry()) << " keypad " << where(keys));
    EXPECT_FALSE(keys.intersects(diagram->frameGeometry()));
    EXPECT_FALSE(keys.intersects(editor->frameGeometry()));
    const QRect status = ComBas::mainStatusBar();
    EXPECT_FALSE(!status.isEmpty() && keys.intersects(status));
    const QRect help(w.picHelp()->mapToGlobal(QPoint(0, 0)), w.picHelp()->size());
    EXPECT_FALSE(w.picHelp()->isVisible() && keys.intersects(help));
    EXPECT_TRUE(screen.contains(keys));
    EXPECT_GT(pad->keyCount(), 20);
}

// Under X at any scale, also with QT_SCALE_FACTOR=2 on 1920x1080, where the screen holds
// 960x540: F6 in a fresh sheet, and F6 after a plot and a matrix in its editor, where no free room
// takes the keypad whole, put it over neither the main window nor the diagram, as the window
// manager framed them, smaller where it must, wholly on the screen, every key whole and reachable.
TEST_F(KeypadPlaceTest, X11AtAnyScaleItCoversNeitherTheDiagramNorTheMainWindow)
{
    if (QGuiApplication::platformName() != u"xcb")
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb)";
    const auto framed = [](QWidget* window) {
        // Where a window manager runs, it frames the window.
        return QTest::qWaitForWindowExposed(window)
               && QTest::qWaitFor([window] { return window->frameGeometry() != window->geometry(); },
                                  5000);
    };
    const auto where = [](const QRect& r) {
        return testing::Message() << r.x() << "," << r.y() << " " << r.width() << "x"
                                  << r.height();
    };
    frmZorv& w = load();
    w.show();
    ASSERT_TRUE(framed(&w));
    const QRect screen = w.screen()->availableGeometry();
    const QString installed = ComBas::readSetting(52);
    const auto openKeypadBeside = [&](const QList<QWidget*>& opened) {
        pressF6(w);
        frmKeyBoard* pad = w.keypad();
        ASSERT_NE(pad, nullptr);
        ASSERT_TRUE(framed(pad));
        QCoreApplication::processEvents();
        const QRect keys = pad->frameGeometry();
        testing::Message windows;
        windows << "scale " << pad->devicePixelRatio() << " screen " << where(screen) << " main "
                << where(w.frameGeometry()) << " keypad " << where(keys);
        for (const QWidget* window : opened)
            windows << " " << window->windowTitle().toStdString() << " "
                    << where(window->frameGeometry());
        SCOPED_TRACE(windows);
        EXPECT_FALSE(keys.intersects(w.frameGeometry()));
        for (const QWidget* diagram : w.diagForms())
            EXPECT_FALSE(diagram && keys.intersects(diagram->frameGeometry()));
        EXPECT_TRUE(screen.contains(keys));
        // Usable: no smaller than its least size, each key whole in the key area with its
        // caption inside, the keys below the window's edge reached by the scroll bar.
        EXPECT_GE(pad->width(), pad->minimumWidth());
        EXPECT_GE(pad->height(), pad->minimumHeight());
        ASSERT_GT(pad->keyCount(), 20);
        for (int i = 1; i <= pad->keyCount(); ++i) {
            const QPushButton* key = pad->CMD(i);
            EXPECT_LE(key->geometry().right(), pad->piC()->width() - 1)
                << pad->key(i).caption.toStdString();
            EXPECT_LE(QFontMetrics(key->font()).horizontalAdvance(key->text()), key->width())
                << pad->key(i).caption.toStdString();
        }
        EXPECT_TRUE(pad->piC()->height() <= pad->height() - pad->piC()->y()
                    || pad->VSc()->isEnabled());
    };
    {
        SCOPED_TRACE("a fresh sheet");
        openKeypadBeside({});
        pressF6(w); // closed again, and opened below as at its first time
        ASSERT_EQ(w.keypad(), nullptr);
        ComBas::writeSetting(52, installed);
    }
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    w.txtF()->setFocus();
    for (const char* line : {"plot(sin(x);x;0;10)", "A:=identity(3)", "edit(A)"}) {
        w.txtF()->moveCursor(QTextCursor::End);
        QTest::keyClicks(w.txtF(), line);
        QTest::keyClick(w.txtF(), Qt::Key_Return);
        QApplication::setActiveWindow(&w);
        w.txtF()->setFocus();
    }
    ASSERT_FALSE(w.diagForms().empty());
    ASSERT_FALSE(w.editorForms().empty());
    QWidget* diagram = w.diagForms()[0];
    QWidget* editor = w.editorForms()[0];
    ASSERT_TRUE(diagram && editor);
    ASSERT_TRUE(framed(diagram));
    ASSERT_TRUE(framed(editor));
    SCOPED_TRACE("after a plot and a matrix editor");
    openKeypadBeside({diagram, editor});
}

} // namespace

// Minimized and restored, the main window brings its keypad back, shown normal: a keypad the
// window manager minimized along with it is not shown minimized, which would minimize the main
// window with it again.
TEST_F(KeypadPlaceTest, RestoringTheMainWindowBringsTheKeypadBackNormal)
{
    frmZorv& w = load();
    roomBeside(w);
    w.show();
    pressF6(w);
    frmKeyBoard* pad = w.keypad();
    ASSERT_NE(pad, nullptr);
    ASSERT_TRUE(pad->isVisible());
    w.setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    EXPECT_FALSE(pad->isVisible());
    pad->setWindowState(Qt::WindowMinimized); // as the window manager minimized it with its owner
    w.setWindowState(Qt::WindowNoState);
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.isMinimized());
    EXPECT_TRUE(pad->isVisible());
    EXPECT_FALSE(pad->isMinimized());
}
