#include "diagram/diagramcanvas.h"
#include "diagram/frmdiag.h"
#include "mainwindow/tests/mainwindowfixture.h"
#include "worksheet/worksheeteditor.h"

#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTest>
#include <QToolBar>

#include "tests/support/qstringprinter.h"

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
