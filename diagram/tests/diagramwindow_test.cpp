/*
 * Drives real diagram windows through menu handlers, toolbar actions, key events and taskCom, then
 * checks the model, the widgets and the stored settings for the result. A test gets its window
 * from open(), whose argument is the window index. Dialogs don't wait for a user: the function in
 * answer fills in the request, an empty answer counts as cancelling, and seen keeps the requests
 * for later checks. Settings entries 40 and 54 carry state from one window to the next, so a test
 * writes them before it opens or relabels a window, and reads entry 54 only after a window has
 * closed.
 */
#include "diagram/tests/diagramwindowfixture.h"

#include "diagram/diagramsettings.h"

#include <QApplication>
#include <QLineEdit>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>

#include "printpreview/frmprintv.h"
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>

#include "tests/support/qstringprinter.h"

#include <cmath>
#include <vector>

namespace {

// Reads the entry anew on each call, so a check sees what the window has stored by that moment.
QString field(int entry, int index)
{
    return ComBas::recField(index, ComBas::readSetting(entry));
}

// A null action adds an empty string instead of being skipped, so the list keeps its length and
// each caption stays at its item's index.
QStringList captions(const QList<QAction*>& items)
{
    QStringList out;
    for (const QAction* a : items)
        out << (a ? a->text() : QString());
    return out;
}

// A fresh installation: grid, scale and curve legend ticked, equal scales off, the toolbar shown
// and the zoom-box mode; what the window holds when it closes comes back in the next window.
TEST_F(DiagramWindowTest, SettingsOfTheLastClosedWindowStartTheNext)
{
    frmDiag& first = open();
    const frmDiag::Menus& m = first.menus();
    EXPECT_EQ(first.windowTitle(), "Diagramm 1");
    const auto ticked = [](const QList<QAction*>& items, int k) { return items[k]->isChecked(); };
    EXPECT_TRUE(ticked(m.mnuViewI, 0) && ticked(m.mnuViewI, 1));
    EXPECT_FALSE(ticked(m.mnuViewI, 2) || ticked(m.mnuViewI, 3) || ticked(m.mnuViewI, 5));
    EXPECT_FALSE(first.model().squareView);
    EXPECT_TRUE(ticked(m.mnuDiagI, 16));
    EXPECT_FALSE(ticked(m.mnuDiagI, 17));
    EXPECT_TRUE(ticked(m.mnuViewI, 7));
    EXPECT_TRUE(first.toolbar()->isVisibleTo(&first));
    EXPECT_EQ(first.mouseMode(), frmDiag::modeZoomBox);
    EXPECT_TRUE(first.toolbarButton(frmDiag::btnZoomBox)->isChecked());

    // These handlers toggle: item 0 was ticked and goes off, item 5 was clear and goes on.
    first.mnuViewI_Click(0); // grid off
    first.mnuViewI_Click(5); // crosshairs on
    first.mnuViewI_Click(7); // toolbar hidden, stored at once
    // Field 1 of entry 40 has to change while the window is still open; entry 54 below is looked
    // at only after closeWindow().
    EXPECT_EQ(field(40, 1), "0");
    EXPECT_FALSE(first.toolbar()->isVisibleTo(&first));
    first.toolbarButton(frmDiag::btnPan)->trigger();
    EXPECT_TRUE(first.model().curveLegendAtDefault);
    first.model().legendBox.top = 30; // as a drag of the legend leaves it
    first.model().legendBox.left = 40;
    // The flag has to be cleared along with the new position, because it decides whether closing
    // stores the position or 0 and 0.
    first.model().curveLegendAtDefault = false;
    first.closeWindow();
    const QStringList record = ComBas::readSetting(54).split(ComBas::fieldSep);
    // Stops the test on a wrong length, since mid() would quietly return shorter lists.
    ASSERT_EQ(record.size(), 13);
    EXPECT_EQ(record.mid(4, 7), (QStringList{"-1", "0", "-1", "0", "0", "-1", "0"}));
    // The last two fields, 11 and 12, hold the legend's place with top before left, hence 30 and
    // then 40.
    EXPECT_EQ(record.mid(11), (QStringList{"30", "40"}));
    // The mouse mode is stored as a number, and 1 stands for modePan.
    EXPECT_EQ(field(40, 2), "1");

    frmDiag& next = open();
    EXPECT_FALSE(next.menus().mnuViewI[0]->isChecked());
    EXPECT_TRUE(next.menus().mnuViewI[5]->isChecked());
    EXPECT_TRUE(next.model().crosshairs);
    EXPECT_FALSE(next.model().showGrid);
    EXPECT_FALSE(next.menus().mnuViewI[7]->isChecked());
    EXPECT_FALSE(next.toolbar()->isVisibleTo(&next));
    EXPECT_EQ(next.mouseMode(), frmDiag::modePan);
    EXPECT_EQ(next.model().legendBox.top, 30);
    EXPECT_EQ(next.model().legendBox.left, 40);
    EXPECT_FALSE(next.model().curveLegendAtDefault);

    // A legend left at its default place leaves the next window the default place.
    next.model().curveLegendAtDefault = true;
    // legendBox still holds 30 and 40 here, yet 0 and 0 are stored because the flag wins. Read
    // back, 0 and 0 mean the default place, as the last check shows.
    next.closeWindow();
    EXPECT_EQ(ComBas::readSetting(54).split(ComBas::fieldSep).mid(11), (QStringList{"0", "0"}));
    EXPECT_TRUE(open().model().curveLegendAtDefault);
}

// The status bar: the whole range text, and the pointer readout only while the pointer is over
// the diagram.
TEST_F(DiagramWindowTest, TheStatusBarShowsTheWholeRangeAndAReadoutOnlyUnderThePointer)
{
    frmDiag& w = open();
    w.show();
    // Label widths and pointer moves mean something only once the window is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    addCurve(w, "a", 5);
    // Limits with many digits make the range text long, to put the label's width to the test.
    w.taskCom(frmDiag::taskSetXLimits, -123456.789, 123456.789);
    w.taskCom(frmDiag::taskSetYLimits, -0.000123456, 987654.321);
    auto* hint = w.findChild<QLabel*>("hint");
    auto* pos = w.findChild<QLabel*>("pos");
    // The labels are found by object name, and findChild gives null if a name changes; the lines
    // below dereference both.
    ASSERT_TRUE(hint && pos);
    EXPECT_TRUE(hint->text().startsWith("Diag.: x=")) << hint->text().toStdString();
    // A label narrower than its size hint would cut its text off.
    EXPECT_GE(hint->width(), hint->sizeHint().width()) << hint->text().toStdString();

    QWidget* canvas = w.centralWidget();
    QTest::mouseMove(canvas, canvas->rect().center());
    EXPECT_TRUE(pos->text().startsWith("x=")) << pos->text().toStdString();
    QTest::mouseMove(w.statusBar(), w.statusBar()->rect().center());
    EXPECT_EQ(pos->text(), "");
    // A drawing while the pointer is elsewhere leaves no readout of the old view.
    QTest::mouseMove(canvas, canvas->rect().center());
    // Makes sure there is a readout to lose; otherwise the last check would pass without proving
    // anything.
    ASSERT_FALSE(pos->text().isEmpty());
    QTest::mouseMove(w.statusBar(), w.statusBar()->rect().center());
    w.taskCom(frmDiag::taskSetXLimits, 0, 1);
    EXPECT_EQ(pos->text(), "");
}

TEST_F(DiagramWindowTest, StoredMouseModePressesItsButton)
{
    // Stored text against the resulting mode: 1 to 4 each select a mode, while an empty,
    // non-numeric or out-of-range value falls back to the zoom box.
    const std::pair<QString, frmDiag::MouseMode> cases[] = {
        {"1", frmDiag::modePan},     {"2", frmDiag::modeZoomIn}, {"3", frmDiag::modeZoomOut},
        {"4", frmDiag::modeZoomBox}, {"", frmDiag::modeZoomBox}, {"x", frmDiag::modeZoomBox},
        {"7", frmDiag::modeZoomBox}};
    for (const auto& [stored, mode] : cases) {
        // recField builds the record with the new text in field 2, and the result is written back
        // as the whole entry. This must come before open(), as the window takes its mode from the
        // setting when it loads.
        ComBas::writeSetting(40, ComBas::recField(2, ComBas::readSetting(40), false, true, stored));
        frmDiag& w = open();
        EXPECT_EQ(w.mouseMode(), mode) << stored.toStdString();
        int pressed = 0;
        // Each checked button adds 1, so a sum of 1 means that exactly one is pressed. The loop
        // relies on the mode buttons having consecutive indexes from btnPan to btnZoomBox.
        for (int b = frmDiag::btnPan; b <= frmDiag::btnZoomBox; ++b)
            pressed += w.toolbarButton(b)->isChecked();
        EXPECT_EQ(pressed, 1);
        // Each round needs a new window to read the new setting; w dangles from here on.
        delete &w;
    }
}

TEST_F(DiagramWindowTest, ToolbarButtonsTooltipsAndPictureSize)
{
    frmDiag& w = open();
    ASSERT_EQ(w.toolbar()->actions().size(), frmDiag::buttonCount);
    // Separators take up an index of their own, so adding or removing one shifts the numbers of
    // the buttons behind it.
    for (int b : {4, 8, 11, 16})
        EXPECT_TRUE(w.toolbarButton(b)->isSeparator()) << b;
    EXPECT_EQ(w.toolbarButton(frmDiag::btnPan)->toolTip(), "Mausfunktion: Verschieben");
    EXPECT_EQ(w.toolbarButton(frmDiag::btnZoomBox)->toolTip(), "Mausfunktion: Zoombox");
    EXPECT_EQ(w.toolbarButton(frmDiag::btnSave)->toolTip(), "Speichern");
    EXPECT_EQ(w.toolbarButton(frmDiag::btnSettings)->toolTip(), "");
    EXPECT_FALSE(w.toolbarButton(frmDiag::btnUndo)->isEnabled());
    EXPECT_FALSE(w.toolbarButton(frmDiag::btnRedo)->isEnabled());
    EXPECT_EQ(w.toolbar()->iconSize(), QSize(16, 16));
    // The size is 16 before the loop, so the first round proves the change to 24 and the last one
    // the way back to 16.
    for (const auto& [stored, side] : {std::pair{"-1", 24}, {"1", 24}, {"2", 16}}) {
        ComBas::writeSetting(40, ComBas::recField(0, ComBas::readSetting(40), false, true, stored));
        // Relabelling also reads the picture size again, so an open window follows the setting
        // without being reopened.
        w.taskCom(frmDiag::taskRelabel);
        EXPECT_EQ(w.toolbar()->iconSize(), QSize(side, side)) << stored;
    }
    // Button 3 clears through File item 2.
    addCurve(w, "a");
    w.toolbarButton(frmDiag::btnClear)->trigger();
    EXPECT_EQ(w.model().plotCount, 0);
}

TEST_F(DiagramWindowTest, MenusInBothLanguages)
{
    frmDiag& w = open(2);
    const frmDiag::Menus& m = w.menus();
    // The title counts from 1: index 2 gives number 3.
    EXPECT_EQ(w.windowTitle(), "Diagramm 3");
    EXPECT_EQ(captions({m.mMain[0]->menuAction(), m.mMain[1]->menuAction(), m.mMain[2]->menuAction(),
                        m.mMain[3]->menuAction(), m.mMain[4]->menuAction()}),
              (QStringList{"&Datei", "&Ansicht", "D&iagramm", "&Kurven", "&Hilfe"}));
    // The separator holds index 3 with the caption "-", which makes the closing item number 4.
    EXPECT_EQ(captions(m.mnuFileI),
              (QStringList{"Speichern", "Drucken", "Löschen", "-", "Schließen"}));
    EXPECT_EQ(captions(m.mMain[0]->actions()), captions(m.mnuFileI)); // in index order
    EXPECT_EQ(captions(m.mMain[2]->actions()), captions(m.mnuDiagI));
    EXPECT_EQ(m.mnuDiagI.size(), 20);
    EXPECT_TRUE(m.mnuDiagI[16]->isCheckable());
    EXPECT_FALSE(m.mnuDiagI[0]->isCheckable());
    // The offset alone changes no text already shown; the window fetches its captions again when
    // taskRelabel runs. The actions themselves stay the same objects, so m can still be used
    // afterwards.
    ComBas::langOffset = 3000;
    w.taskCom(frmDiag::taskRelabel);
    EXPECT_EQ(w.windowTitle(), "Diagram 3");
    EXPECT_EQ(m.mMain[3]->title(), "&Curves");
    EXPECT_EQ(m.mnuDiagI[19]->text(), "#Diagram settings");
    EXPECT_EQ(m.mnuViewI[0]->text(), "Net");
    EXPECT_EQ(m.mnuPlotsI[0]->text(), "Hold old curves");
    EXPECT_EQ(w.toolbarButton(frmDiag::btnModeZoomOut)->toolTip(), "Mouse function: Zoom out");
}

// Alt and a title's underlined letter, typed to the shown window, open that menu, as in the main
// window.
TEST_F(DiagramWindowTest, AltAndTheUnderlinedLetterOpensAMenu)
{
    frmDiag& w = open();
    w.show();
    w.activateWindow();
    // Qt gives a menu letter only to the active window, so the key must wait until activation has
    // taken place.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // K is the letter after the ampersand in "&Kurven", the title of mMain[3].
    QTest::keyClick(w.windowHandle(), Qt::Key_K, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() != nullptr; }, 5000));
    EXPECT_EQ(QApplication::activePopupWidget(), w.menus().mMain[3]);
    // An open popup grabs mouse and keyboard, so it must not outlive the test.
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
}

// Tasks 14, 15, 18, 19 and 20 and the standard zoom, through taskCom.
TEST_F(DiagramWindowTest, RangeTasksAndTheirDefaults)
{
    frmDiag& w = open();
    DiagramModel& d = w.model();
    w.taskCom(frmDiag::taskSetXLimits, 0, 5);
    EXPECT_EQ(d.xRangeText, "0:5");
    // Equal limits span no range: the text becomes "m~", while the default keeps the last usable
    // range, 0:5, for item 0 to bring back.
    w.taskCom(frmDiag::taskSetXLimits, 3, 3);
    EXPECT_EQ(d.xRangeText, "m~");
    EXPECT_EQ(d.xRangeDefault, "0:5");
    w.mnuDiagI_Click(0);
    EXPECT_EQ(d.xRangeText, "0:5");
    // Reversed limits are kept in the order given, not sorted.
    w.taskCom(frmDiag::taskSetYLimits, 5, 1);
    EXPECT_EQ(d.yRangeText, "5:1");
    EXPECT_TRUE(w.toolbarButton(frmDiag::btnUndo)->isEnabled());

    // The rectangle is listed as left, top, right, bottom, but the task answers left, right,
    // bottom, top: {10, 40, 20, 30} comes out as 10|20|30|40.
    d.userMargins = {10, 40, 20, 30};
    EXPECT_EQ(w.taskCom(frmDiag::taskGetMargins).toString(), "10|20|30|40");
    w.taskCom(frmDiag::taskClearMargins);
    EXPECT_EQ(d.userMargins, PixelRect{});
    // taskGetLimits reports the limits shown, not the range text, and writes them with the
    // system's decimal sign, so -0.5 becomes "-0,5". Only the first two fields, those of x, are
    // compared.
    d.shownXMin = -0.5;
    d.shownXMax = 2;
    ComBas::setSysDecimal(u',');
    EXPECT_EQ(w.taskCom(frmDiag::taskGetLimits).toString().section(u'|', 0, 1), "-0,5|2");
    // An unknown task number is no error; it yields an invalid QVariant.
    EXPECT_FALSE(w.taskCom(99).isValid());
}

TEST_F(DiagramWindowTest, FillTaskOpacitiesAndSlots)
{
    frmDiag& w = open();
    addCurve(w, "a");
    addCurve(w, "b");
    lastPlotCurve = 2;
    // Only an opacity above 0 and up to 1 is kept in these cases: 0.4 stays, while 0, 1.5 and -0.3
    // all become 1, fully opaque.
    const std::pair<double, float> opacities[] = {{0, 1}, {1.5, 1}, {-0.3, 1}, {0.4, 0.4f}};
    for (const auto& [given, kept] : opacities) {
        // With lastPlotCurve at 2, curve -1 reaches plots[1] and leaves plots[0] unfilled: curve
        // numbers count from 1, slots from 0.
        w.taskCom(frmDiag::taskFillCurve, 0, 0, QVariantList{-1, 1, 255, given});
        EXPECT_FLOAT_EQ(w.model().plots[1].fillOpacity, kept) << given;
        EXPECT_FALSE(w.model().plots[0].fillOn);
    }
    // Curve -2 fills both curves at once; plots[0] had no fill until now.
    w.taskCom(frmDiag::taskFillCurve, 0, 0, QVariantList{-2, 1, -1, 0.5});
    EXPECT_TRUE(w.model().plots[0].fillOn && w.model().plots[1].fillOn);
    // There are only two curves, so number 7 has no slot and the task throws.
    EXPECT_ANY_THROW(w.taskCom(frmDiag::taskFillCurve, 0, 0, QVariantList{7, 1, -1, 0.5}));
}

TEST_F(DiagramWindowTest, RangeDialogAnswers)
{
    frmDiag& w = open();
    DiagramModel& d = w.model();
    // A known default shows whether an unusable x answer leaves it alone.
    d.xRangeDefault = "1:2";
    struct Case {
        QString values;
        QString x, xDefault, y;
    };
    // The answers are min x, max x, min y, max y. In the first case 0 and 0 span nothing, so x
    // becomes "m~" and its default stays 1:2. The second keeps 10:1 reversed and makes it the
    // default. The third takes decimal commas but stores points, and its y falls to "m~" because
    // it holds no usable numbers.
    const Case cases[] = {
        {"0|0|1|2|", "m~", "1:2", "1:2"},
        {"10|1|-1|1|", "10:1", "10:1", "-1:1"},
        {"0,5|2,5|abc|", "0.5:2.5", "0.5:2.5", "m~"},
    };
    for (const Case& c : cases) {
        answer = [&c](DialogRequest& r) { r.values = c.values; };
        w.mnuDiagI_Click(10);
        EXPECT_EQ(d.xRangeText, c.x) << c.values.toStdString();
        EXPECT_EQ(d.xRangeDefault, c.xDefault) << c.values.toStdString();
        EXPECT_EQ(d.yRangeText, c.y) << c.values.toStdString();
    }
    // back() on an empty container is undefined, so the test stops here if no dialog was asked
    // for.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().labels, "min. x|max. x|min. y|max. y");
    EXPECT_EQ(seen.back().pixelUnits, 0);
    EXPECT_EQ(seen.back().caption, "Diagrammbereich einstellen");
    // Cancelling must leave both the range and the undo list as they were.
    const std::size_t pushes = d.undoViews().size();
    answer = nullptr; // cancelled
    w.mnuDiagI_Click(10);
    EXPECT_EQ(d.xRangeText, "0.5:2.5");
    EXPECT_EQ(d.undoViews().size(), pushes);
}

TEST_F(DiagramWindowTest, MarginDialogRoundsHalvesToEven)
{
    frmDiag& w = open();
    // Halves go to the even neighbour: 12.5 gives 12 but 13.5 gives 14. Point and comma both count
    // as decimal signs, and empty or non-numeric fields give 0. The fields come as left, right,
    // bottom, top, so the 7 in "||x|7|" lands in the rectangle's second place, top.
    const std::pair<QString, PixelRect> cases[] = {
        {"12.5|20|30|40|", {12, 40, 20, 30}},
        {"13,5|0|0|0|", {14, 0, 0, 0}},
        {"||x|7|", {0, 7, 0, 0}},
    };
    for (const auto& [values, margins] : cases) {
        answer = [&values](DialogRequest& r) { r.values = values; };
        w.mnuDiagI_Click(11);
        EXPECT_EQ(w.model().userMargins, margins) << values.toStdString();
    }
    EXPECT_EQ(seen.back().labels, "links|rechts|unten|oben");
    EXPECT_EQ(seen.back().pixelUnits, 1);
    // Unlike a new range, new margins push no view to undo.
    EXPECT_TRUE(w.model().undoViews().empty());
}

TEST_F(DiagramWindowTest, TextDialogsSetTheirOwnWindow)
{
    // Two windows are open so that a text landing in the wrong one would show.
    frmDiag& one = open(0);
    frmDiag& two = open(1);
    // The blanks around the text are trimmed before it reaches the model.
    answer = [](DialogRequest& r) { r.text = "  Wellen  "; };
    one.mnuDiagI_Click(13);
    EXPECT_EQ(one.model().diagTitle, "Wellen");
    EXPECT_EQ(two.model().diagTitle, "");
    EXPECT_EQ(seen.back().values, "Diagramm 1"); // the window caption
    one.mnuDiagI_Click(15);
    EXPECT_EQ(one.model().yLabel, "Wellen");
    answer = nullptr;
    one.mnuDiagI_Click(14);
    EXPECT_EQ(one.model().xLabel, "");
}

TEST_F(DiagramWindowTest, KeysRunTheMenuCommands)
{
    frmDiag& w = open();
    DiagramModel& d = w.model();
    // Commands run when a key is released, so sending the release alone is enough here.
    QTest::keyRelease(&w, Qt::Key_Z, Qt::ControlModifier); // nothing to undo
    EXPECT_EQ(d.xRangeText, "");
    w.taskCom(frmDiag::taskSetXLimits, 0, 5);
    QTest::keyRelease(&w, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); // not Ctrl alone
    EXPECT_EQ(d.xRangeText, "0:5");
    QTest::keyRelease(&w, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(d.xRangeText, "");
    EXPECT_TRUE(w.toolbarButton(frmDiag::btnRedo)->isEnabled());
    QTest::keyRelease(&w, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(d.xRangeText, "0:5");
    EXPECT_FALSE(w.menus().mnuDiagI[5]->isEnabled());
    // Each zoom keeps the middle, 2, and halves or doubles the width: 0:4 becomes 1:3, then
    // 1.5:2.5, and minus leads back to 1:3. The checks read only the lower limit.
    w.taskCom(frmDiag::taskSetXLimits, 0, 4);
    w.resize(390, 345); // tall enough that x keeps its limits 0..4 under equal scales
    // Shift doesn't stop the zoom keys, whereas it does stop Ctrl+Z above.
    QTest::keyRelease(&w, Qt::Key_Plus, Qt::KeypadModifier | Qt::ShiftModifier);
    EXPECT_EQ(d.xRangeText.section(u':', 0, 0).toDouble(), 1) << d.xRangeText.toStdString();
    const auto lower = [&d] { return d.xRangeText.section(u':', 0, 0).toDouble(); };
    // The main keys' + and - zoom as the keypad's do, as the Diagram menu names them.
    QTest::keyRelease(&w, Qt::Key_Plus, Qt::NoModifier);
    EXPECT_EQ(lower(), 1.5) << d.xRangeText.toStdString();
    QTest::keyRelease(&w, Qt::Key_Minus, Qt::NoModifier);
    EXPECT_EQ(lower(), 1) << d.xRangeText.toStdString();
    // "+" is Shift and "=" on many keyboards: let go of Shift first and the key comes back as
    // "=", judged by its press all the same.
    const auto send = [&w](QEvent::Type type, int key, Qt::KeyboardModifiers mods) {
        // Press and release carry the same native codes, 21, as one physical key would, even where
        // the Qt key differs between them.
        QKeyEvent e(type, key, mods, 21, 21, 0, type == QEvent::KeyPress ? u"+"_qs : QString());
        QApplication::sendEvent(&w, &e);
    };
    send(QEvent::KeyPress, Qt::Key_Plus, Qt::ShiftModifier);
    send(QEvent::KeyRelease, Qt::Key_Equal, Qt::NoModifier);
    EXPECT_EQ(lower(), 1.5) << d.xRangeText.toStdString();
    // The earlier press of "+" must not linger: if it still counted, this release would zoom again
    // and the lower limit would be 1.75.
    send(QEvent::KeyPress, Qt::Key_Equal, Qt::NoModifier); // "=" alone does nothing
    send(QEvent::KeyRelease, Qt::Key_Equal, Qt::NoModifier);
    EXPECT_EQ(lower(), 1.5) << d.xRangeText.toStdString();
    QTest::keyRelease(&w, Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_EQ(helpShown, 1);
    addCurve(w, "a");
    QTest::keyRelease(&w, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(d.plotCount, 0);
}

// A curve on a logarithmic x axis, as plotlogx(x^2; x; 10; 1000) draws it: the keypad's keys
// zoom the x axis in decades about the middle of the view, never to 0 or below.
TEST_F(DiagramWindowTest, TheZoomKeysZoomALogarithmicAxisInDecades)
{
    frmDiag& w = open();
    w.resize(500, 400);
    w.show();
    DiagramModel& d = w.model();
    std::vector<double> x, y;
    // Steps by a constant factor lie evenly on a logarithmic axis; from 10 to 1000 they make 21
    // points.
    for (double v = 10; v <= 1000; v *= 1.25) {
        x.push_back(v);
        y.push_back(v * v);
    }
    CurveRequest c;
    c.x = x;
    c.y = y;
    // This is the index of the last point, not the count: 20 for 21 points.
    c.lastIndex = int(x.size()) - 1;
    c.plotType = 3;
    d.addNewPlot(c, u"-"_qs);
    ASSERT_TRUE(d.logX);
    w.taskCom(frmDiag::taskSetXLimits, 10, 1000);
    // Gives the exponent of one end of the range text, 0 for the lower and 1 for the upper. A
    // limit at 0 or below has no finite logarithm and would fail the comparison.
    const auto decades = [&d](int end) {
        return std::log10(d.xRangeText.section(u':', end, end).toDouble());
    };
    // The view starts at exponents 1 to 3 and keeps its middle at 2, that is 100, while the width
    // in decades goes 2, 4, 8, 4, 2, 1. Doubling 10:1000 linearly about its middle, 505, would
    // give -485:1495, which a logarithmic axis can't show.
    const struct {
        Qt::Key key;
        double from, to;
    } steps[] = {{Qt::Key_Minus, 0, 4}, {Qt::Key_Minus, -2, 6}, {Qt::Key_Plus, 0, 4},
                 {Qt::Key_Plus, 1, 3}, {Qt::Key_Plus, 1.5, 2.5}};
    for (const auto& step : steps) {
        QTest::keyRelease(&w, step.key, Qt::KeypadModifier);
        EXPECT_NEAR(decades(0), step.from, 1e-9) << d.xRangeText.toStdString();
        EXPECT_NEAR(decades(1), step.to, 1e-9) << d.xRangeText.toStdString();
    }
}

TEST_F(DiagramWindowTest, AShortcutActsWhenCtrlIsLetGoBeforeTheKey)
{
    frmDiag& w = open();
    DiagramModel& d = w.model();
    w.taskCom(frmDiag::taskSetXLimits, 0, 5);
    // The modifiers of the press count: the release arrives without Ctrl and must still undo the
    // range.
    QTest::keyPress(&w, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyRelease(&w, Qt::Key_Z, Qt::NoModifier);
    EXPECT_EQ(d.xRangeText, "");
}

TEST_F(DiagramWindowTest, CurvesMenuHoldAndShowAll)
{
    frmDiag& w = open();
    w.mnuPlotsI_Click(0);
    EXPECT_TRUE(hold);
    EXPECT_TRUE(w.menus().mnuPlotsI[0]->isChecked());
    // hold lives outside the window and can change behind its back; the tick catches up only when
    // mMain_Click() refreshes the menus.
    hold = false;
    w.mMain_Click();
    EXPECT_FALSE(w.menus().mnuPlotsI[0]->isChecked());

    for (const char* t : {"a", "b", "c"})
        addCurve(w, t);
    // The curve number counts from 1, so this empties plots[1]; "c" stays in plots[2] and doesn't
    // move up.
    w.plotMenuCommand(2, 1); // delete curve 2
    // Item 3 hides the curves and item 2 shows them again, each keeping the ticks in the curves'
    // own submenus in step.
    w.mnuPlotsI_Click(3);
    EXPECT_FALSE(w.model().plots[0].visible || w.model().plots[2].visible);
    EXPECT_FALSE(w.menus().mnuPlotsIU[0][0]->isChecked());
    w.mnuPlotsI_Click(2);
    EXPECT_TRUE(w.model().plots[0].visible && w.model().plots[2].visible);
    EXPECT_FALSE(w.model().plots[1].visible); // deleted slots stay out
}

TEST_F(DiagramWindowTest, ClearingKeepsRangesAndHidesTheCurveEntries)
{
    frmDiag& w = open();
    addCurve(w, "a");
    w.taskCom(frmDiag::taskSetXLimits, 1, 2);
    w.taskCom(frmDiag::taskSetLabel, 3, 0, "T");
    w.taskCom(frmDiag::taskSetLabel, 5, 0, "ignored");
    // Checked before clearing as well, so that the hidden entry afterwards is a real change.
    EXPECT_TRUE(w.menus().mnuPlotsI[21]->isVisible());
    w.mnuFileI_Click(2);
    EXPECT_FALSE(w.menus().mnuPlotsI[21]->isVisible());
    EXPECT_EQ(w.model().diagTitle, "");
    // Clearing removes curves and labels but keeps the range and the views to undo.
    EXPECT_EQ(w.model().xRangeText, "1:2");
    EXPECT_FALSE(w.model().undoViews().empty());
}

TEST_F(DiagramWindowTest, CloseItemFadesAndFreesTheWindow)
{
    frmDiag& w = open();
    // Becomes null when the window is destroyed, which is the only way to ask about it then, as w
    // itself dangles.
    QPointer<frmDiag> guard(&w);
    w.mnuFileI_Click(4);
    // A deferred deletion waits for an event loop, and none runs here, so the posted event is
    // delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_FALSE(modSpecialEffects::fadeOnUnload);
    // Closing through the menu must store the full record too, just as closeWindow() does.
    EXPECT_EQ(ComBas::readSetting(54).split(ComBas::fieldSep).size(), 13);
}

// A window beyond the docking table neither docks nor snaps, and loads all the same.
TEST_F(DiagramWindowTest, WindowBeyondTheDockingTableLoadsFully)
{
    frmDiag& w = open(150);
    EXPECT_TRUE(w.isLoaded());
    EXPECT_EQ(w.windowTitle(), "Diagramm 151");
    EXPECT_TRUE(w.menus().mnuViewI[0]->isChecked());
    EXPECT_EQ(w.mouseMode(), frmDiag::modeZoomBox);
    // Nothing is compared after these two tasks; it is enough that they return for an index
    // without a docking entry.
    w.taskCom(frmDiag::taskRestorePosition);
    w.taskCom(frmDiag::taskLayout);
}

} // namespace

namespace {

// File items 0 and 1 open the print preview for this window, in picture and in print mode;
// the preview is closed as soon as its modal loop runs.
TEST_F(DiagramWindowTest, FileItemsOpenThePreview)
{
    frmDiag& w = open(1);
    w.model().diagTitle = "Wellen";
    for (const bool print : {false, true}) {
        // Stays empty if no preview appears, which a plain bool couldn't tell apart from picture
        // mode.
        std::optional<bool> printMode;
        QString title;
        // Must be queued before the click, because the handler doesn't return while the preview's
        // modal loop runs; that loop is what fires the timer.
        QTimer::singleShot(0, [&printMode, &title] {
            // The list holds hidden top-level windows as well, so only a visible preview counts.
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* preview = qobject_cast<frmPrintV*>(top);
                    preview && preview->isVisible()) {
                    printMode = preview->printMode();
                    title = preview->txtT()->text();
                    // Ends the modal loop, letting the click handler below return.
                    preview->reject();
                }
        });
        w.mnuFileI_Click(print ? 1 : 0);
        ASSERT_TRUE(printMode.has_value());
        EXPECT_EQ(*printMode, print);
        EXPECT_EQ(title, "Wellen");
    }
}

} // namespace
