#include "diagram/diagramcanvas.h"
#include "diagram/frmdiag.h"
#include "mainwindow/tests/mainwindowfixture.h"
#include "services/ui/odmenus.h"
#include "toolwindows/editor.h"
#include "toolwindows/keypad.h"
#include "worksheet/worksheeteditor.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "tests/support/qstringprinter.h"

#include <vector>

namespace {

using DiagramWindowsTest = MainWindowTest;

void evaluate(frmZorv& w, const QString& line)
{
    w.txtF()->setPlainText(line);
    w.txtF()->moveCursor(QTextCursor::Start);
    w.taskCom(frmZorv::taskEvaluateLine);
}

// The window with a menu opened below its bar (and a submenu beside it), as one picture.
QImage withMenu(frmDiag& d, QMenu* menu, QMenu* submenu = nullptr)
{
    QImage shot = d.grab().toImage();
    const QRect bar = d.menuBar()->actionGeometry(menu->menuAction());
    const QPoint at = d.menuBar()->mapTo(&d, bar.bottomLeft());
    menu->ensurePolished();
    menu->adjustSize();
    QImage out(std::max(shot.width(), at.x() + menu->width() * 2 + 4),
               std::max(shot.height(), at.y() + menu->height() + 200), QImage::Format_RGB32);
    out.fill(Qt::darkGray);
    QPainter p(&out);
    p.drawImage(0, 0, shot);
    menu->popup(d.mapToGlobal(at));
    p.drawPixmap(at, menu->grab());
    if (submenu) {
        submenu->ensurePolished();
        submenu->adjustSize();
        p.drawPixmap(at + QPoint(menu->width(), menu->actionGeometry(submenu->menuAction()).top()),
                     submenu->grab());
    }
    menu->hide();
    return out;
}

// Types the line at the end of the worksheet into the widget that has the keyboard focus, then
// Enter, as a person does.
void typeLine(frmZorv& w, const QString& line)
{
    QWidget* focus = QApplication::focusWidget();
    ASSERT_EQ(focus, w.txtF()) << line.toStdString() << " "
                               << (focus ? focus->window()->objectName().toStdString() : "");
    w.txtF()->moveCursor(QTextCursor::End);
    QTest::keyClicks(focus, line);
    QTest::keyClick(focus, Qt::Key_Return);
}

// The offscreen platform activates every window it shows, whatever the window asks; a window
// manager keeps the keys in the worksheet. Here the keys go back the way a click gives them.
void keysToTheSheet(frmZorv& w)
{
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&w] { return QApplication::activeWindow() == &w; }));
    w.txtF()->setFocus();
}

// Runs the test named by filter again in a process of its own whose screen has the size given.
void runOnScreen(QSize size, const char* filter)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile config(dir.filePath(u"screen.json"_qs));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(QStringLiteral(R"({"screens": [{"name": "s", "x": 0, "y": 0, "width": %1,
                                   "height": %2, "logicalDpi": 96, "logicalBpi": 96, "dpr": 1}]})")
                     .arg(size.width())
                     .arg(size.height())
                     .toUtf8());
    config.close();
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen:configfile="_qs + config.fileName());
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter="_qs + QLatin1String(filter)});
    ASSERT_TRUE(run.waitForFinished(120000));
    const QByteArray out = run.readAll();
    EXPECT_EQ(run.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}

// Windows that formulas open, the first plot, newDiag(), the cobweb of fixP and edit(), are
// shown without taking the keys, beside the main window, each further one a title bar aside;
// ordinary curves fill the plot area (no equal scales in a fresh installation).
TEST_F(DiagramWindowsTest, WindowsThatFormulasOpenStandBesideTheSheet)
{
    frmZorv& w = load();
    w.show();
    w.setGeometry(0, 0, 320, 300);
    QCoreApplication::processEvents(); // the move arrives before the first window opens
    keysToTheSheet(w);
    const QRect sheet = w.frameGeometry();

    typeLine(w, "plot(exp(x);x;-5;20)");
    ASSERT_FALSE(w.diagForms().empty());
    QPointer<frmDiag> first = w.diagForms()[0];
    ASSERT_TRUE(first && first->isVisible());
    EXPECT_TRUE(first->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_FALSE(first->geometry().intersects(sheet))
        << "diagram at " << first->x() << "," << first->y() << " " << first->width() << "x"
        << first->height() << " sheet " << sheet.x() << "," << sheet.y() << " " << sheet.width()
        << "x" << sheet.height();
    EXPECT_DOUBLE_EQ(first->model().shownXMin, -5);
    EXPECT_DOUBLE_EQ(first->model().shownXMax, 20);
    keysToTheSheet(w);

    typeLine(w, "newDiag()");
    ASSERT_EQ(w.diagForms().size(), 2u);
    QPointer<frmDiag> second = w.diagForms()[1];
    ASSERT_TRUE(second && second->isVisible());
    EXPECT_TRUE(second->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_NE(second->pos(), first->pos());
    EXPECT_FALSE(second->geometry().intersects(sheet));
    keysToTheSheet(w);

    typeLine(w, "A := matrix(1:2; 3:4)");
    typeLine(w, "edit(A)");
    ASSERT_FALSE(w.editorForms().empty());
    frmEditor* editor = w.editorForms()[0];
    ASSERT_TRUE(editor && editor->isVisible());
    EXPECT_TRUE(editor->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_FALSE(editor->geometry().intersects(sheet));
    EXPECT_NE(editor->pos(), first->pos());
    EXPECT_NE(editor->pos(), second->pos());

    // The cobweb of the session's first fixP opens its window the same way.
    first->close();
    second->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ComBas::writeSetting(54, {}); // no stored place
    keysToTheSheet(w);
    typeLine(w, "fixP(cos(x);x;1;4;50;1)");
    ASSERT_FALSE(w.diagForms().empty());
    frmDiag* cobweb = w.diagForms()[std::size_t(w.curDiag())];
    ASSERT_TRUE(cobweb && cobweb->isVisible());
    EXPECT_TRUE(cobweb->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_FALSE(cobweb->geometry().intersects(sheet));
    EXPECT_GE(cobweb->model().plotCount, 3) << w.txtF()->toPlainText().right(200).toStdString();
}

// A diagram placed beside the main window lies wholly on the screen, also where the room
// there is just the width of a new window before it widens for its toolbar.
TEST_F(DiagramWindowsTest, ADiagramWithoutRoomBesideTheSheetStaysOnTheScreen)
{
    frmZorv& w = load();
    w.show();
    const QRect screen = w.screen()->availableGeometry();
    const int room = 400; // a bare new window fits, one as wide as its toolbar does not
    w.setGeometry(screen.right() + 1 - room - 320, screen.y(), 320, 300);
    QCoreApplication::processEvents();
    keysToTheSheet(w);

    typeLine(w, "plot(sin(x);x;0;10)");
    ASSERT_FALSE(w.diagForms().empty());
    const frmDiag* diagram = w.diagForms()[0];
    ASSERT_TRUE(diagram && diagram->isVisible());
    EXPECT_GT(diagram->frameGeometry().width(), room) << "the case needs a wide diagram";
    EXPECT_TRUE(screen.contains(diagram->frameGeometry()))
        << "diagram at " << diagram->x() << "," << diagram->y() << " " << diagram->width() << "x"
        << diagram->height() << " on a screen " << screen.width() << "x" << screen.height();
}

// Where no free place is left beside the main window, a new diagram and a new editor cover part
// of it, but never its menu bar and tool bar.
TEST_F(DiagramWindowsTest, WithoutRoomANewWindowKeepsTheMenuBarInView)
{
    frmZorv& w = load();
    w.show();
    const QRect screen = w.screen()->availableGeometry();
    w.setGeometry(screen.x() + screen.width() / 4, screen.y(), screen.width() * 3 / 4,
                  screen.height());
    QCoreApplication::processEvents();
    keysToTheSheet(w);
    const QToolBar* tools = w.findChild<QToolBar*>(QStringLiteral("tlbM"));
    ASSERT_TRUE(tools && tools->isVisible());
    const QRect bar = QRect(w.menuBar()->mapToGlobal(QPoint(0, 0)), w.menuBar()->size())
                          .united(QRect(tools->mapToGlobal(QPoint(0, 0)), tools->size()));
    ASSERT_FALSE(bar.isEmpty());

    typeLine(w, "plot(sin(x);x;0;10)");
    ASSERT_FALSE(w.diagForms().empty());
    const frmDiag* diagram = w.diagForms()[0];
    ASSERT_TRUE(diagram && diagram->isVisible());
    EXPECT_TRUE(diagram->frameGeometry().intersects(w.frameGeometry())) << "the case needs no room";
    EXPECT_FALSE(diagram->frameGeometry().intersects(bar));
    EXPECT_TRUE(screen.contains(diagram->frameGeometry()));
    keysToTheSheet(w);
    typeLine(w, "A := matrix(1:2; 3:4)");
    typeLine(w, "edit(A)");
    ASSERT_FALSE(w.editorForms().empty());
    const frmEditor* editor = w.editorForms()[0];
    ASSERT_TRUE(editor && editor->isVisible());
    EXPECT_FALSE(editor->frameGeometry().intersects(bar));
    EXPECT_TRUE(screen.contains(editor->frameGeometry()));
}

// On a small screen (a large one at scale 2) with the main window as the installation leaves it:
// the editor that edit() opens beside a diagram covers neither it nor the main window and lies
// wholly on the screen, made smaller where its own size leaves no such place.
TEST_F(DiagramWindowsTest, OnASmallScreenTheEditorLeavesTheDiagramInSight)
{
    frmZorv& w = load();
    w.show();
    QCoreApplication::processEvents();
    keysToTheSheet(w);
    const QRect screen = w.screen()->availableGeometry();
    typeLine(w, "plot(sin(x);x;0;10)");
    ASSERT_FALSE(w.diagForms().empty());
    const frmDiag* diagram = w.diagForms()[0];
    ASSERT_TRUE(diagram && diagram->isVisible());
    keysToTheSheet(w);
    typeLine(w, "A := matrix(1:2; 3:4)");
    typeLine(w, "edit(A)");
    ASSERT_FALSE(w.editorForms().empty());
    const frmEditor* editor = w.editorForms()[0];
    ASSERT_TRUE(editor && editor->isVisible());
    const auto text = [](const QRect& r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
            .toStdString();
    };
    EXPECT_FALSE(editor->frameGeometry().intersects(diagram->frameGeometry()))
        << "editor " << text(editor->frameGeometry()) << " diagram "
        << text(diagram->frameGeometry()) << " main " << text(w.frameGeometry()) << " screen "
        << text(screen);
    EXPECT_TRUE(screen.contains(editor->frameGeometry())) << text(editor->frameGeometry());
    EXPECT_FALSE(editor->frameGeometry().intersects(w.frameGeometry()));
}

// Where neither side of the main window has room for a whole window, a further window steps
// straight up or down past the ones already there, never sideways further onto the sheet.
TEST_F(DiagramWindowsTest, AFurtherWindowDoesNotStepOntoTheSheet)
{
    frmZorv& w = load();
    w.show();
    const QRect screen = w.screen()->availableGeometry();
    const int room = 300; // on either side, less than a new window is wide; none above or below
    w.setGeometry(screen.x() + room, screen.y() + 50, screen.width() - 2 * room,
                  screen.height() - 100);
    QCoreApplication::processEvents();
    keysToTheSheet(w);
    const QRect sheet = w.frameGeometry();
    const auto overlap = [&sheet](const QWidget* window) { // columns of the sheet it covers
        const QRect r = window->frameGeometry().intersected(sheet);
        return r.isEmpty() ? 0 : r.width();
    };

    typeLine(w, "plot(sin(x);x;0;10)");
    keysToTheSheet(w);
    typeLine(w, "newDiag()");
    ASSERT_EQ(w.diagForms().size(), 2u);
    const frmDiag* first = w.diagForms()[0];
    const frmDiag* second = w.diagForms()[1];
    ASSERT_TRUE(first && second && second->isVisible());
    EXPECT_GT(first->frameGeometry().width(), room) << "the case needs a wide diagram";
    EXPECT_NE(second->pos(), first->pos());
    EXPECT_LE(overlap(second), overlap(first));
    keysToTheSheet(w);

    typeLine(w, "A := matrix(1:2; 3:4)");
    typeLine(w, "B := matrix(5:6; 7:8)");
    typeLine(w, "edit(A)");
    keysToTheSheet(w);
    typeLine(w, "edit(B)");
    ASSERT_EQ(w.editorForms().size(), 2u);
    const frmEditor* editorA = w.editorForms()[0];
    const frmEditor* editorB = w.editorForms()[1];
    ASSERT_TRUE(editorA && editorB && editorB->isVisible());
    EXPECT_NE(editorB->pos(), editorA->pos());
    // A window before it may have gone smaller into a free column: no further onto the sheet than
    // the windows before it.
    EXPECT_LE(overlap(editorB), std::max({overlap(first), overlap(second), overlap(editorA)}));
    EXPECT_TRUE(screen.contains(editorB->frameGeometry()));
}

// A diagram from the Window menu and the editor of edit() go where they cover neither the open
// diagram nor the line being typed, where the screen has room for that.
TEST_F(DiagramWindowsTest, NewWindowsLeaveTheOpenDiagramAndTheTypedLineInSight)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    if (screen.width() < 1280 || screen.height() < 1024) {
        // The room needed is that of a 1280 x 1024 screen: the test runs again on one.
        runOnScreen(QSize(1280, 1024), "*NewWindowsLeaveTheOpenDiagramAndTheTypedLineInSight");
        return;
    }
    frmZorv& w = load();
    w.show();
    w.setGeometry(0, 0, 320, 300);
    QCoreApplication::processEvents();
    keysToTheSheet(w);
    const auto typedLine = [&w] {
        const QRect caret = w.txtF()->cursorRect();
        return QRect(w.txtF()->viewport()->mapToGlobal(QPoint(0, caret.top())),
                     QSize(w.txtF()->viewport()->width(), caret.height()));
    };
    const auto where = [](const QWidget* x) {
        const QRect r = x->frameGeometry();
        return QString(u"%1,%2 %3x%4"_qs).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
            .toStdString();
    };

    typeLine(w, "plot(sin(x);x;0;6)");
    ASSERT_FALSE(w.diagForms().empty());
    const QPointer<frmDiag> first = w.diagForms()[0];
    ASSERT_TRUE(first && first->isVisible());
    keysToTheSheet(w);
    w.menus().mnuWindI[0]->trigger();
    ASSERT_EQ(w.diagForms().size(), 2u);
    const QPointer<frmDiag> second = w.diagForms()[1];
    ASSERT_TRUE(second && second->isVisible());
    EXPECT_FALSE(second->frameGeometry().intersects(first->frameGeometry()))
        << where(second) << " first " << where(first);
    EXPECT_FALSE(second->frameGeometry().intersects(typedLine())) << where(second);
    EXPECT_TRUE(screen.contains(second->frameGeometry())) << where(second);
    keysToTheSheet(w);

    typeLine(w, "A:=matrix(1:2;3:4)");
    typeLine(w, "edit(A)");
    ASSERT_FALSE(w.editorForms().empty());
    const frmEditor* editor = w.editorForms()[0];
    ASSERT_TRUE(editor && editor->isVisible());
    EXPECT_TRUE(editor->testAttribute(Qt::WA_ShowWithoutActivating));
    for (const frmDiag* d : {first.data(), second.data()})
        EXPECT_FALSE(editor->frameGeometry().intersects(d->frameGeometry()))
            << where(editor) << " diagram " << where(d);
    EXPECT_FALSE(editor->frameGeometry().intersects(typedLine())) << where(editor);
    EXPECT_TRUE(screen.contains(editor->frameGeometry())) << where(editor);
}

// On a 1024 x 768 screen the diagram of plot() and the editor of edit() leave the main window's
// status bar in sight, where the message of a line typed over stands: with the window as a fresh
// start places it, maximized, and filling the screen's lower part.
TEST_F(DiagramWindowsTest, OnASmallScreenOpenedWindowsLeaveTheStatusBarInSight)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    if (screen.size() != QSize(1024, 768)) {
        runOnScreen(QSize(1024, 768), "*OnASmallScreenOpenedWindowsLeaveTheStatusBarInSight");
        return;
    }
    enum class Placed { AsStarted, Maximized, LowerPart };
    const auto where = [](const QRect& r) {
        return QString(u"%1,%2 %3x%4"_qs).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
            .toStdString();
    };
    for (const Placed placed : {Placed::AsStarted, Placed::Maximized, Placed::LowerPart}) {
        SCOPED_TRACE(int(placed));
        main.reset();
        frmZorv& w = load();
        w.show();
        // Placed in full before the first key: the frame may come a little later.
        const QRect lower(0, screen.height() / 3, screen.width(), screen.height() * 2 / 3);
        if (placed == Placed::Maximized)
            w.showMaximized();
        else if (placed == Placed::LowerPart)
            w.setGeometry(lower);
        const auto settled = [&] {
            return placed == Placed::Maximized ? w.frameGeometry() == screen
                   : placed == Placed::LowerPart ? w.geometry() == lower
                                                 : w.frameGeometry() != w.geometry();
        };
        ASSERT_TRUE(QTest::qWaitFor(settled, 10000))
            << where(w.geometry()) << " frame " << where(w.frameGeometry());
        QCoreApplication::processEvents();
        keysToTheSheet(w);
        ASSERT_FALSE(ComBas::mainStatusBar().isEmpty()); // shown in a fresh start

        typeLine(w, "plot(sin(x);x;0;6)");
        ASSERT_EQ(w.diagForms().size(), 1u);
        const frmDiag* diagram = w.diagForms()[0];
        ASSERT_TRUE(diagram && diagram->isVisible());
        keysToTheSheet(w);
        typeLine(w, "A:=matrix(1:2;3:4)");
        typeLine(w, "edit(A)");
        ASSERT_EQ(w.editorForms().size(), 1u);
        const frmEditor* editor = w.editorForms()[0];
        ASSERT_TRUE(editor && editor->isVisible());
        const QRect status = ComBas::mainStatusBar();
        for (const QWidget* opened : {static_cast<const QWidget*>(diagram),
                                      static_cast<const QWidget*>(editor)}) {
            EXPECT_FALSE(opened->frameGeometry().intersects(status))
                << opened->objectName().toStdString() << " at " << where(opened->frameGeometry())
                << ", status bar at " << where(status);
            EXPECT_TRUE(screen.contains(opened->frameGeometry())) << where(opened->frameGeometry());
        }
    }
}

// On a 1024 x 768 screen the keypad opened after a plot leaves the diagram and the main window's
// status bar in sight: no place of its own size does, so it goes smaller into the free room beside
// the main window, every key still in sight.
TEST_F(DiagramWindowsTest, OnASmallScreenTheKeypadLeavesTheDiagramAndTheStatusBarInSight)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    if (screen.size() != QSize(1024, 768)) {
        runOnScreen(QSize(1024, 768), "*OnASmallScreenTheKeypadLeavesTheDiagramAndTheStatusBarInSight");
        return;
    }
    frmZorv& w = load();
    w.show();
    ASSERT_TRUE(QTest::qWaitFor([&w] { return w.frameGeometry() != w.geometry(); }, 10000));
    QCoreApplication::processEvents();
    keysToTheSheet(w);
    typeLine(w, "plot(sin(x);x;0;10)");
    ASSERT_EQ(w.diagForms().size(), 1u);
    const frmDiag* diagram = w.diagForms()[0];
    ASSERT_TRUE(diagram && diagram->isVisible());
    keysToTheSheet(w);
    QTest::keyClick(w.txtF(), Qt::Key_F6);
    QCoreApplication::processEvents();
    const frmKeyBoard* pad = w.keypad();
    ASSERT_TRUE(pad && pad->isVisible());
    const QRect keys = pad->frameGeometry();
    const auto where = [](const QRect& r) {
        return QString(u"%1,%2 %3x%4"_qs).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
            .toStdString();
    };
    EXPECT_FALSE(keys.intersects(diagram->frameGeometry()))
        << where(keys) << " diagram " << where(diagram->frameGeometry());
    EXPECT_FALSE(keys.intersects(ComBas::mainStatusBar()))
        << where(keys) << " status bar " << where(ComBas::mainStatusBar());
    EXPECT_FALSE(keys.intersects(w.frameGeometry())) << where(keys);
    EXPECT_TRUE(screen.contains(keys)) << where(keys);
    EXPECT_FALSE(pad->VSc()->isVisible()); // every key group shows without scrolling
}

// A y range given once stays for the window's later automatic plots; a curve it misses is named
// in the status bar, and Ctrl+1 in the window brings automatic ranges back.
TEST_F(DiagramWindowsTest, ASetRangeStaysAndACurveItMissesIsNamed)
{
    frmZorv& w = load();
    w.show();
    keysToTheSheet(w);
    typeLine(w, "plot(x^2;x;0;10;1e1:2E1)");
    keysToTheSheet(w);
    typeLine(w, "plot(sin(x);x;0;10)");
    frmDiag* d = w.diagForms()[0];
    ASSERT_TRUE(d);
    const auto* hint = d->findChild<QLabel*>("hint");
    ASSERT_TRUE(hint);
    EXPECT_DOUBLE_EQ(d->model().shownYMin, 10);
    EXPECT_DOUBLE_EQ(d->model().shownYMax, 20);
    EXPECT_TRUE(hint->text().startsWith("Kurve 1 außerhalb des Bereichs (Strg+1)"))
        << hint->text().toStdString();

    d->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    d->canvas()->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), d->canvas());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_1, Qt::ControlModifier);
    EXPECT_NEAR(d->model().shownYMin, -1.1, 0.1);
    EXPECT_NEAR(d->model().shownYMax, 1.1, 0.1);
    EXPECT_FALSE(hint->text().contains("außerhalb")) << hint->text().toStdString();
}

// Typed into the real window: fixP after a titled plot draws its cobweb into a new window and
// leaves the plot as it was; a log axis from 2 to 3 carries round labels between its ends; a
// y range kept from a colour map that hides most of a new curve is said in the status bar.
TEST_F(DiagramWindowsTest, OwnDrawingsShortLogAxesAndKeptRangesInTheWindow)
{
    const QString dir = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
    const auto shot = [&dir](QWidget* window, const char* name) {
        if (!dir.isEmpty())
            window->grab().save(QDir(dir).filePath(QString("issue-%1.png").arg(name)));
    };
    frmZorv& w = load();
    w.show();
    keysToTheSheet(w);
    typeLine(w, "plotlogx(1/sqr(1+(f/1000)^2);f;10;100000)");
    keysToTheSheet(w);
    typeLine(w, "diagtitle(Tiefpass)");
    frmDiag* bode = w.diagForms()[0];
    ASSERT_TRUE(bode);
    keysToTheSheet(w);
    typeLine(w, "fixP(cos(x);x;1)");
    ASSERT_GE(w.diagForms().size(), 2u);
    frmDiag* cobweb = w.diagForms()[1];
    ASSERT_TRUE(cobweb);
    EXPECT_EQ(bode->model().diagTitle, "Tiefpass");
    EXPECT_EQ(bode->model().plotCount, 1);
    EXPECT_EQ(cobweb->model().plotCount, 3);
    shot(bode, "bode-kept");
    shot(cobweb, "cobweb");

    keysToTheSheet(w);
    typeLine(w, "plotlogx(x;x;2;3)");
    QCoreApplication::processEvents();
    shot(cobweb, "logx-2-3");

    keysToTheSheet(w);
    typeLine(w, "plotPC(x*y;x;y;0:0.1:1;1:0.1:3)");
    keysToTheSheet(w);
    typeLine(w, "plot(3*sin(x);x;-10;10)");
    QCoreApplication::processEvents();
    const auto* hint = cobweb->findChild<QLabel*>("hint");
    ASSERT_TRUE(hint);
    // The colour map's grid range is no range the user set: the curve gets its own.
    EXPECT_TRUE(hint->text().startsWith("Diag.:")) << hint->text().toStdString();
    EXPECT_LE(cobweb->model().shownYMin, -2.99);
    EXPECT_GE(cobweb->model().shownYMax, 2.99);
    EXPECT_NEAR(cobweb->model().shownXMin, -10, 1);
    EXPECT_NEAR(cobweb->model().shownXMax, 10, 1);
    shot(cobweb, "kept-y-range");
}

// Typed into the real window: a plot after a zoom of the earlier curve shows its curve, the
// zoom gone for y as for x, while a y range set with ylimit stays; one Ctrl+Z brings the zoomed
// view back.
TEST_F(DiagramWindowsTest, APlotAfterAZoomShowsItsCurve)
{
    frmZorv& w = load();
    w.show();
    const struct {
        std::vector<const char*> before; // typed before the zoom
        const char* plot;
        double low, high; // the y values of the new curve that must show
        const char* yRange; // the range that stays set, or nullptr for the automatic one
    } cases[] = {
        {{"plot(sin(x);x;-10;10)"}, "plotlogxy(x;x;1;100)", 1, 100, nullptr},
        {{"plot(sin(x);x;-10;10)"}, "plot(10+x;x;0;1)", 10, 11, nullptr},
        {{"plotlogy(exp(x);x;0;10)"}, "plot(-5-x;x;0;1)", -6, -5, nullptr},
        {{"plot(sin(x);x;-10;10)", "ylimit(-20;20)"}, "plot(10+x;x;0;1)", 10, 11, "-20:20"},
    };
    for (const auto& c : cases) {
        for (const char* line : c.before) {
            keysToTheSheet(w);
            typeLine(w, line);
        }
        frmDiag* d = w.diagForms()[0];
        ASSERT_TRUE(d) << c.plot;
        d->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
        d->canvas()->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Plus);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Plus);
        const QString zoomedY = d->model().yRangeText;
        ASSERT_TRUE(zoomedY.contains(':')) << c.plot;
        keysToTheSheet(w);
        typeLine(w, c.plot);
        QCoreApplication::processEvents();
        ASSERT_EQ(w.diagForms()[0], d) << c.plot;
        const auto* hint = d->findChild<QLabel*>("hint");
        ASSERT_TRUE(hint);
        EXPECT_LE(d->model().shownYMin, c.low) << c.plot;
        EXPECT_GE(d->model().shownYMax, c.high) << c.plot;
        EXPECT_FALSE(hint->text().contains("außerhalb")) << c.plot << ": "
                                                          << hint->text().toStdString();
        EXPECT_EQ(d->model().yRangeText, c.yRange ? QString(c.yRange) : QString("m~")) << c.plot;
        QTest::keyRelease(d, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(d->model().yRangeText, zoomedY) << c.plot;
    }
}

// Typed into the real window: with the current diagram closed, diag(1) makes diagram 1 current
// and the next plot replaces its curve in place, no new window; a number without an open window
// is said.
TEST_F(DiagramWindowsTest, DiagSelectsAnOpenDiagramAfterTheCurrentOneClosed)
{
    frmZorv& w = load();
    w.show();
    for (const char* line : {"plot(x;x;0;1)", "newdiag()", "plot(x^2;x;0;1)", "newdiag()"}) {
        keysToTheSheet(w);
        typeLine(w, line);
    }
    ASSERT_EQ(w.diagForms().size(), 3u);
    ASSERT_EQ(w.curDiag(), 2);
    w.diagForms()[2]->closeWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const char* line : {"diag(3)", "diag(7)"}) {
        questions.clear();
        keysToTheSheet(w);
        typeLine(w, line);
        ASSERT_FALSE(questions.empty()) << line;
        EXPECT_TRUE(questions.back().text.contains(QString(line).mid(5, 1))) << line;
        EXPECT_TRUE(questions.back().text.contains("nicht vorhanden")) << line;
    }
    keysToTheSheet(w);
    typeLine(w, "diag(1)");
    EXPECT_EQ(w.curDiag(), 0);
    keysToTheSheet(w);
    typeLine(w, "plot(tan(x);x;0;1)");
    EXPECT_EQ(w.curDiag(), 0);
    ASSERT_EQ(w.diagForms().size(), 3u);
    EXPECT_FALSE(w.diagForms()[2] && w.diagForms()[2]->isLoaded());
    EXPECT_EQ(w.diagForms()[0]->model().plotCount, 1);
    EXPECT_EQ(w.diagForms()[0]->model().plots[0].title, "tan(x)");
    EXPECT_EQ(w.diagForms()[1]->model().plots[0].title, "x^2");
}

// The automatic y range of a histogram holds the foot of its bars: a bar of 1 beside a bar of 5
// is a fifth of it, not cut off at the frame; bars below 0 keep their foot at the top.
TEST_F(DiagramWindowsTest, AHistogramsAutomaticRangeHoldsTheFootOfItsBars)
{
    frmZorv& w = load();
    w.show();
    const struct {
        const char* line;
        double low, high; // the values the range must hold
    } cases[] = {
        {"hist(x+1; x; 0; 4; ; 5)", 0, 5},
        {"hist(-x-2; x; 0; 3; ; 4)", -5, 0},
        {"hist(c)", 0, 4},
    };
    keysToTheSheet(w);
    typeLine(w, "c := matrix(2; 4; 3; 1)");
    for (const auto& c : cases) {
        keysToTheSheet(w);
        typeLine(w, c.line);
        frmDiag* d = w.diagForms()[0];
        ASSERT_TRUE(d) << c.line;
        EXPECT_LT(d->model().shownYMin, c.low) << c.line;
        EXPECT_GT(d->model().shownYMax, c.high) << c.line;
        EXPECT_LT(d->model().shownYMax - d->model().shownYMin, (c.high - c.low) * 1.2) << c.line;
    }
}

// plot() opens "Diagramm 1", xlimit applies and Ctrl+Z in the window brings back the earlier
// view; closing window 1 of 2 frees slot 0 for the next window and its caption.
TEST_F(DiagramWindowsTest, PlotOpensTheWindowAndItsViewUndoes)
{
    frmZorv& w = load();
    evaluate(w, "plot(sin(x);x;-3;3)");
    ASSERT_FALSE(w.diagForms().empty());
    frmDiag* first = w.diagForms()[0];
    ASSERT_TRUE(first && first->isLoaded());
    EXPECT_EQ(first->windowTitle(), "Diagramm 1");
    EXPECT_EQ(first->model().plotCount, 1);
    EXPECT_TRUE(first->menus().mnuPlotsI[21]->isVisible());
    const QString before = first->model().xRangeText;
    evaluate(w, "xlimit(0;5)");
    EXPECT_EQ(first->model().xRangeText, "0:5");
    QTest::keyRelease(first, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(first->model().xRangeText, before);

    // Curves item 0 is the program's hold switch.
    first->mnuPlotsI_Click(0);
    EXPECT_TRUE(w.evalState().holdFlags[0]);
    first->mnuPlotsI_Click(0);

    w.taskCom(frmZorv::taskNewDiagram);
    ASSERT_EQ(w.diagForms().size(), 2u);
    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    w.taskCom(frmZorv::taskNewDiagram);
    ASSERT_TRUE(w.diagForms()[0]);
    EXPECT_EQ(w.diagForms()[0]->windowTitle(), "Diagramm 1");
    EXPECT_EQ(w.curDiag(), 0);
}

// A fresh installation's window shows its whole toolbar: no button behind the overflow arrow.
TEST_F(DiagramWindowsTest, TheDefaultWindowShowsEveryToolbarButton)
{
    frmZorv& w = load();
    evaluate(w, "plot(sin(x);x;-3;3)");
    frmDiag* d = w.diagForms()[0];
    ASSERT_TRUE(d && d->isVisible());
    QCoreApplication::processEvents();
    QToolBar* bar = d->toolbar();
    for (int k = 1; k <= frmDiag::buttonCount; ++k) {
        QAction* button = d->toolbarButton(k);
        if (!button->isVisible() || button->isSeparator())
            continue;
        QWidget* shown = bar->widgetForAction(button);
        ASSERT_TRUE(shown) << k;
        EXPECT_TRUE(shown->isVisible()) << k;
        EXPECT_TRUE(bar->rect().contains(shown->geometry())) << k;
    }
    const auto* overflow = bar->findChild<QToolButton*>("qt_toolbar_ext_button");
    EXPECT_TRUE(!overflow || !overflow->isVisible());
}

// The statements of one line share their plot evaluation; int with its draw flag shows its area
// in a window of its own beside the user's curves, and animate brings its window back from the
// task bar.
TEST_F(DiagramWindowsTest, PlotsOfALineStayAndTheirWindowComesToTheFront)
{
    keystate::ManualClock clock(0); // animate waits no real time
    keystate::setClock(&clock);
    frmZorv& w = load();
    evaluate(w, "plot(sin(x);x;-3;3);plot(cos(x);x;-3;3)");
    frmDiag* d = w.diagForms()[0];
    ASSERT_TRUE(d);
    EXPECT_EQ(d->model().plotCount, 2);
    d->showMinimized();
    evaluate(w, "int(x;x;0;1;8;1)");
    ASSERT_GE(w.diagForms().size(), 2u);
    frmDiag* area = w.diagForms()[1];
    ASSERT_TRUE(area);
    EXPECT_TRUE(area->isVisible() && !area->isMinimized());
    EXPECT_EQ(area->model().plotCount, 1);
    EXPECT_EQ(d->model().plotCount, 2); // the user's curves stay
    area->showMinimized();
    ASSERT_TRUE(area->isMinimized());
    evaluate(w, "animate(plot(sin(x+t);x;0;6);t;0;1;1;0)");
    EXPECT_TRUE(area->isVisible() && !area->isMinimized());
    EXPECT_GE(area->model().plotCount, 1);
    keystate::setClock(nullptr);
}

// "Löschen" of a curve's submenu deletes the curve: it shows neither the shortcut nor the
// picture of the diagram's Clear, which has the same German caption.
TEST_F(DiagramWindowsTest, TheCurveSubmenuShowsNoShortcutOfClear)
{
    frmZorv& w = load();
    evaluate(w, "plot(sin(x);x;-3;3)");
    frmDiag* d = w.diagForms()[0];
    ASSERT_TRUE(d);
    QMenu* submenu = d->menus().plotMenus[0];
    QAction* remove = d->menus().mnuPlotsIU[0].value(2);
    ASSERT_TRUE(submenu && remove);
    ASSERT_EQ(remove->text(), "Löschen");
    ASSERT_TRUE(modODMenus::odmShortcuts.find("Löschen")); // Clear's "Strg+N"
    submenu->ensurePolished();
    submenu->adjustSize();
    const QImage shot = submenu->grab().toImage();
    const QRect row = submenu->actionGeometry(remove);
    ASSERT_FALSE(row.isEmpty());
    // The right half of the row, where a shortcut stands, holds no text; nor the picture column.
    int dark = 0;
    for (int x = row.left() + row.width() / 2; x < row.right() - 4; ++x)
        for (int y = row.top() + 2; y < row.bottom() - 2; ++y)
            dark += qGray(shot.pixel(x, y)) < 128;
    for (int x = row.left() + 2; x < row.left() + 18; ++x)
        for (int y = row.top() + 2; y < row.bottom() - 2; ++y)
            dark += qGray(shot.pixel(x, y)) < 128;
    EXPECT_EQ(dark, 0);
}

// With ZV_SCREENSHOT_DIR set: the window with its toolbar, each menu open and a curve submenu,
// in German and English.
TEST_F(DiagramWindowsTest, Screenshots)
{
    const QString dir = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "ZV_SCREENSHOT_DIR not set";
    frmZorv& w = load();
    evaluate(w, "plot(sin(x);x;-3;3)");
    evaluate(w, "hold(1)");
    evaluate(w, "plot(cos(x)/2;x;-3;3;m~;100;rgb(0;0;1);2;dash)");
    evaluate(w, "diagtitle(Wellen)");
    frmDiag* d = w.diagForms()[0];
    ASSERT_TRUE(d);
    d->grab().save(QDir(dir).filePath("diagram-fresh.png")); // as a fresh installation opens it
    d->resize(640, 480);
    d->show();
    QCoreApplication::processEvents();
    for (const auto& [offset, language] : {std::pair{0, "de"}, {3000, "en"}}) {
        ComBas::langOffset = offset;
        w.taskCom(frmZorv::taskRelabel);
        QCoreApplication::processEvents();
        const frmDiag::Menus& m = d->menus();
        d->grab().save(QDir(dir).filePath(QString("diagram-%1.png").arg(language)));
        const char* names[] = {"file", "view", "diagram", "curves"};
        for (int k = 0; k < 4; ++k)
            withMenu(*d, m.mMain[std::size_t(k)], k == 3 ? m.plotMenus[1] : nullptr)
                .save(QDir(dir).filePath(QString("diagram-%1-%2.png").arg(language, names[k])));
    }
}

} // namespace
