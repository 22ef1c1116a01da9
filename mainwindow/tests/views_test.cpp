/*
 * Drives the main window through its menu, panel and timer handlers and through simulated mouse
 * and key events, then checks what the user would see: the stacking of bars and panels, the
 * keypad, the diagram list, the labels, the status-bar hints and the adverts. Tests get the window
 * from load(), and those that need certain settings for bars and panels write them beforehand.
 * Layout tests that use real pointer moves or resizes show the window and let the event loop run
 * before they measure. The "hint" panel is shared by menus, angle panel, adverts and syntax help,
 * so several tests check who may clear or replace its text.
 */
#include "worksheet/worksheeteditor.h"
#include "mainwindow/statbar.h"
#include "mainwindow/tests/mainwindowfixture.h"
#include "services/ui/rtfplain.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTest>
#include <QToolBar>

namespace {

using ViewsTest = MainWindowTest;

// Counted upwards from the status bar, the order is help bar, then formula display. Switching both
// off and on again must restore it, and hiding the help bar alone must let the formula display
// drop into its place.
TEST_F(ViewsTest, BottomPanelsStackAboveTheStatusBar)
{
    // Status bar and toolbar on; help bar and formula display on by their defaults.
    ComBas::writeSetting(53, QStringList{"0", "-1", "-1"}.join(ComBas::fieldSep));
    frmZorv& w = load();
    w.mnuViewIH_Click();
    w.mnuViewIF_Click();
    // isHidden() tells the panel's own state, whereas isVisible() would also be false whenever the
    // main window itself is not shown.
    ASSERT_TRUE(w.picHelp()->isHidden() && w.picFun()->isHidden());
    w.mnuViewIH_Click();
    w.mnuViewIF_Click();
    // Read once and used again after the help bar is hidden, so the later check also fails if the
    // formula display follows a status bar that has moved.
    const int statusTop = w.statBar()->y();
    EXPECT_EQ(w.picHelp()->y() + w.picHelp()->height(), statusTop);
    EXPECT_EQ(w.picFun()->y() + w.picFun()->height(), w.picHelp()->y());
    EXPECT_TRUE(w.menus().mnuViewIH->isChecked());
    w.mnuViewIH_Click();
    EXPECT_EQ(w.picFun()->y() + w.picFun()->height(), statusTop);
    // Moving down must not leave the formula display overlapping the button above it.
    EXPECT_GE(w.picFun()->y(), w.CMD(0)->y() + w.CMD(0)->height());
}

TEST_F(ViewsTest, AdvertPanelTakesThePlaceOfTheLogo)
{
    frmZorv& w = load();
    // Taken before the panel opens, as the base for the height that the worksheet gives up to it.
    const int editorHeight = w.txtF()->height();
    w.mnuViewAD_Click();
    EXPECT_FALSE(w.picAD()->isHidden());
    EXPECT_TRUE(w.picZV()->isHidden());
    EXPECT_EQ(w.CMD(1)->x(), w.CMD(0)->x()); // above the close button
    EXPECT_LT(w.CMD(1)->y(), w.CMD(0)->y());
    // 378 / 15.0 is 25.2, while widget heights are whole pixels. With the tolerance of 1, a loss
    // of 25 or 26 pixels passes.
    EXPECT_NEAR(w.txtF()->height(), editorHeight - 378 / 15.0, 1);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    // sendEvent() delivers the release before it returns, so the panel's state can be checked at
    // once without running the event loop.
    QCoreApplication::sendEvent(w.lblH(), &release); // "hide"
    EXPECT_TRUE(w.picAD()->isHidden());
    EXPECT_FALSE(w.menus().pkViewAD->isChecked());
}

TEST_F(ViewsTest, KeypadSwitchAndGroups)
{
    ComBas::writeSetting(53, QString());
    frmZorv& w = load();
    // The group is ticked before the keypad is opened. Finding its key afterwards shows that the
    // keypad takes over the ticks when it opens, while the second click below tests a change to an
    // open keypad.
    w.mnuVIAV_Click(5);
    EXPECT_TRUE(w.menus().pkVIAV[5]->isChecked());
    w.mnuViewIA_Click();
    ASSERT_NE(w.keypad(), nullptr);
    EXPECT_TRUE(w.menus().toolButton(MainMenus::KeypadButton)->isChecked());
    EXPECT_TRUE(keypadHasKey(*w.keypad(), u"exp"_qs));
    w.mnuVIAV_Click(5); // unticking removes the group at once
    EXPECT_FALSE(keypadHasKey(*w.keypad(), u"exp"_qs));
    // Unlike mnuViewIA_Click(), which switches the keypad, this entry only makes sure that it is
    // open.
    w.mnuWindI_Click(3); // open already: stays open
    EXPECT_NE(w.keypad(), nullptr);
    // Closing the keypad itself goes round the menu handlers, so the close has to reset all three
    // marks: the pop-up tick, the menu-bar tick and the tool button.
    w.keypad()->close(); // the user closes it
    EXPECT_FALSE(w.menus().pkViewIA->isChecked());
    EXPECT_FALSE(w.menus().mnuViewIA->isChecked());
    EXPECT_FALSE(w.menus().toolButton(MainMenus::KeypadButton)->isChecked());
}

TEST_F(ViewsTest, WindowMenuListsAndClosesDiagrams)
{
    frmZorv& w = load();
    // Entry 0 opens one more diagram with each click, so three exist after the loop.
    for (int i = 0; i < 3; ++i)
        w.mnuWindI_Click(0);
    w.tlbC();
    // Diagram entries start at 5: diagForms()[1] is named by entry 5 + 1 = 6 and the third diagram
    // by entry 7, which is why at least 8 entries are needed. The list is held by reference, so
    // the later checks see its current state.
    QList<QAction*>& items = w.menus().mnuWindI;
    ASSERT_GE(items.size(), 8);
    EXPECT_TRUE(items[1]->isEnabled());
    EXPECT_TRUE(items[4]->isVisible());
    EXPECT_EQ(items[6]->text(), w.diagForms()[1]->windowTitle());
    w.diagForms()[1]->close(); // the list is older than the window it names
    // Clicking the entry of a diagram that is already closed must do no harm and must bring the
    // list up to date. Two diagrams remain, so entries 5 and 6 are enough and 7 disappears.
    w.mnuWindI_Click(6);
    EXPECT_FALSE(items[7]->isVisible());

    // Entry 1 closes all diagrams. The list of forms does not become empty but keeps one null
    // slot, with curDiag() at 0, so code that walks diagForms() has to test for null.
    w.mnuWindI_Click(1);
    EXPECT_EQ(w.diagForms().size(), 1u);
    EXPECT_TRUE(w.diagForms()[0].isNull());
    EXPECT_EQ(w.curDiag(), 0);
    EXPECT_FALSE(items[1]->isEnabled());
    EXPECT_FALSE(items[4]->isVisible());
    EXPECT_FALSE(items[5]->isVisible());
    // This flag lives outside the window, so it has to be off again once the diagrams are closed.
    EXPECT_FALSE(modSpecialEffects::fadeOnUnload);
}

TEST_F(ViewsTest, LanguageButtonsRelabelEveryWindow)
{
    frmZorv& w = load();
    // The diagram is opened before the language changes, because the point is that windows already
    // open get their new titles too.
    w.taskCom(frmZorv::taskNewDiagram);
    EXPECT_EQ(w.CMD(0)->text(), "Schließen");
    w.menus().toolButton(MainMenus::EnglishButton)->trigger();
    EXPECT_EQ(ComBas::langOffset, 3000);
    EXPECT_EQ(w.CMD(0)->text(), "Exit");
    EXPECT_EQ(w.CMD(1)->text(), "Commands >>");
    EXPECT_EQ(w.menus().mnuView->title(), "&View");
    EXPECT_EQ(w.menus().pkViewAD->text(), "Advertisement");
    EXPECT_EQ(w.diagForms()[0]->windowTitle(), "Diagram 1");
    EXPECT_TRUE(w.menus().toolButton(MainMenus::EnglishButton)->isChecked());
    EXPECT_FALSE(w.menus().toolButton(MainMenus::GermanButton)->isChecked());
    // pkSP is checked only after the pop-up has been opened by this button; the pop-up is then
    // hidden before the next language switch.
    w.CMD_Click(1); // the pop-up's language ticks follow the buttons
    EXPECT_TRUE(w.menus().pkSP[2]->isChecked());
    w.menus().mnuPop->hide();
    // Going back to German shows that the labels are set anew in both directions and not just
    // replaced once.
    w.menus().toolButton(MainMenus::GermanButton)->trigger();
    EXPECT_EQ(w.CMD(0)->text(), "Schließen");
    EXPECT_EQ(w.menus().pkViewAD->text(), "Anzeige");
    EXPECT_EQ(w.diagForms()[0]->windowTitle(), "Diagramm 1");
}

// A click on the angle panel switches from the stored mode to the other one. Stored "1" stands for
// DEG, so the click gives RAD and writes "0"; "0" gives DEG and writes "1". An unexpected value
// such as "2" counts as RAD, so it also leads to DEG.
TEST_F(ViewsTest, AnglePanelSwitchesAndStoresAtOnce)
{
    struct Case {
        QString stored;
        QString shown, written;
    };
    const Case cases[] = {
        {"1", "RAD", "0"}, {"0", "DEG", "1"}, {"2", "DEG", "1"}, {"", "DEG", "1"}};
    frmZorv& w = load();
    for (const Case& c : cases) {
        // Written while the window is already loaded: the click has to start from the stored
        // setting, not from the mode that the previous round left in the window.
        ComBas::writeSetting(2, c.stored);
        w.statBarPanelClick("wima");
        EXPECT_EQ(w.statBar()->panelText("WiMa"), c.shown) << c.stored.toStdString();
        EXPECT_EQ(field(2, 0), c.written);
        // The factor turns an angle into radians: 90 in DEG gives 90 * 3.14159265358979 / 180,
        // about 1.5708, and RAD leaves it as it is. EXPECT_DOUBLE_EQ tolerates only four units in
        // the last place, so the number of digits in the constant matters.
        EXPECT_DOUBLE_EQ(w.evalState().angleFactor,
                         c.shown == "RAD" ? 1.0 : 3.14159265358979 / 180);
    }
    // Another panel must not switch the mode, so the "1" from the last case stays.
    w.statBarPanelClick("pos");
    EXPECT_EQ(field(2, 0), "1");
}

TEST_F(ViewsTest, HintPanelFollowsThePointer)
{
    ComBas::writeSetting(53, QStringList{"0", "-1"}.join(ComBas::fieldSep));
    frmZorv& w = load();
    const QRect angle = w.statBar()->panelRect("WiMa");
    w.statBarMouseMove(angle.center().x());
    EXPECT_EQ(w.statBar()->panelText("hint"), "Winkelangabe: Bogenmaß (RAD)");
    // Only the inside of the panel counts. On its left border the pointer is outside, and the hint
    // is cleared.
    w.statBarMouseMove(angle.x()); // on the border: no hint
    EXPECT_EQ(w.statBar()->panelText("hint"), "");
    w.statBar()->setPanelText("hint", "> 50 %");
    // x + width is one pixel beyond QRect::right(), so the pointer has left the panel here too.
    // This time the text survives, because it begins with ">" and so counts as a syntax hint.
    w.statBarMouseMove(angle.x() + angle.width());
    EXPECT_EQ(w.statBar()->panelText("hint"), "> 50 %");
}

// Real mouse moves through the shown window: the hint of the angle panel and the advert
// banner's hover picture and hint stay, the client area under them does not clear them.
TEST_F(ViewsTest, HintsStayUnderARealPointer)
{
    ComBas::writeSetting(53, QStringList{"0", "-1"}.join(ComBas::fieldSep));
    frmZorv& w = load();
    w.show();
    // The click toggles the advert panel, so it is sent only when the panel is off.
    if (!w.menus().pkViewAD->isChecked())
        w.mnuViewAD_Click();
    QCoreApplication::processEvents();
    // The move goes to the native window in window coordinates, so Qt itself finds the widget
    // under the pointer. Calling a handler directly would miss a parent that clears the hint
    // afterwards.
    const auto moveTo = [&w](QWidget* over, QPoint at) {
        QTest::mouseMove(w.windowHandle(), over->mapTo(&w, at));
    };

    moveTo(w.statBar(), w.statBar()->panelRect("WiMa").center());
    EXPECT_EQ(w.statBar()->panelText("hint"), "Winkelangabe: Bogenmaß (RAD)");
    // A click on the panel, the pointer resting: the hint names the new mode at once.
    for (const QString mode : {"DEG", "RAD"}) {
        // No move follows the click, so the click itself has to renew the hint. The mode is RAD at
        // the start, hence DEG comes first.
        QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {},
                          w.statBar()->mapTo(&w, w.statBar()->panelRect("WiMa").center()));
        EXPECT_EQ(w.statBar()->panelText("WiMa"), mode);
        EXPECT_EQ(w.statBar()->panelText("hint"), mode == "DEG"
                                                      ? "Winkelangabe: Gradmaß (DEG)"
                                                      : "Winkelangabe: Bogenmaß (RAD)");
    }
    moveTo(w.statBar(), w.statBar()->panelRect("pos").center());
    EXPECT_EQ(w.statBar()->panelText("hint"), "");

    ASSERT_TRUE(w.picAD()->isVisible());
    moveTo(w.picAD(), w.picAD()->rect().center());
    EXPECT_EQ(w.adPicShown(), w.adverts().pictureNumber(true));
    EXPECT_EQ(w.statBar()->panelText("hint"),
              "Anzeige: " + ComBas::rtfToPlain(w.adverts().hint()));
    moveTo(w.txtF(), w.txtF()->rect().center()); // off the banner: the normal picture
    EXPECT_EQ(w.adPicShown(), w.adverts().pictureNumber(false));
    EXPECT_EQ(w.statBar()->panelText("hint"), "");
}

// A menu item's hint, shown while the pointer rests on the item, goes with the next move of the
// pointer over the worksheet once the menu is closed; a syntax hint (">") stays.
TEST_F(ViewsTest, AMenuHintGoesWithThePointerOverTheWorksheetAfterTheMenu)
{
    frmZorv& w = load();
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QMenu* menu = w.menuBar()->actions().value(0)->menu();
    ASSERT_NE(menu, nullptr);
    // Escape and close() take different ways out of the menu, and the hint must go after either.
    for (const bool byEscape : {true, false}) {
        SCOPED_TRACE(byEscape);
        menu->popup(w.mapToGlobal(QPoint(10, 10)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        QAction* item = nullptr;
        // Picks the first entry that is enabled and no separator; the test on item keeps later
        // ones from replacing it.
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && a->isEnabled() && !item)
                item = a;
        ASSERT_NE(item, nullptr);
        QTest::mouseMove(menu->windowHandle(), menu->actionGeometry(item).center());
        // The hint may arrive only after further events, so it is awaited for up to five seconds
        // instead of being checked at once.
        ASSERT_TRUE(QTest::qWaitFor([&w] { return !w.statBar()->panelText("hint").isEmpty(); }, 5000));
        if (byEscape)
            QTest::keyClick(menu->windowHandle(), Qt::Key_Escape);
        else
            menu->close();
        ASSERT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }, 5000));
        // Two different points are used: the pointer first comes in from the menu, then moves
        // within the worksheet. By then the hint must be gone.
        QTest::mouseMove(w.windowHandle(), w.txtF()->viewport()->mapTo(&w, QPoint(30, 30)));
        QTest::mouseMove(w.windowHandle(), w.txtF()->viewport()->mapTo(&w, QPoint(40, 35)));
        EXPECT_EQ(w.statBar()->panelText("hint"), QString());
    }
    w.statBar()->setPanelText("hint", "> sin(x)");
    QTest::mouseMove(w.windowHandle(), w.txtF()->viewport()->mapTo(&w, QPoint(50, 40)));
    EXPECT_EQ(w.statBar()->panelText("hint"), "> sin(x)");
}

// The caret line in view stays in view when the window gets smaller, at the end of the sheet and
// in its middle; a caret that the user scrolled away from is not brought back by a resize.
TEST_F(ViewsTest, ShrinkingTheWindowKeepsTheCaretLineInView)
{
    frmZorv& w = load();
    w.resize(640, 600);
    w.show();
    QCoreApplication::processEvents();
    WorksheetEditor* editor = w.txtF();
    QStringList sheet;
    for (int i = 1; i <= 80; ++i)
        sheet << QString::number(i);
    editor->setPlainText(sheet.join(u'\n'));
    const auto caretShown = [editor] {
        return editor->viewport()->rect().contains(editor->cursorRect());
    };
    // Block numbers count from 0, so 79 is the last line, "80", and 40 is the line "41" in the
    // middle.
    for (const int line : {79, 40}) {
        SCOPED_TRACE(line);
        w.resize(640, 600);
        QCoreApplication::processEvents();
        QTextCursor caret(editor->document()->findBlockByNumber(line));
        editor->setTextCursor(caret);
        editor->centerCursor();
        // The caret near the bottom of the view.
        const int bottom = editor->viewport()->height() - 2 * editor->cursorRect().height();
        QScrollBar* bar = editor->verticalScrollBar();
        // Lowering the scroll value moves the text, and the caret with it, down the view. The
        // bottom is where a shrinking window would cut the caret off first. The check against the
        // minimum ends the loop when there is nothing left to scroll.
        while (editor->cursorRect().top() < bottom && bar->value() > bar->minimum())
            bar->setValue(bar->value() - 1);
        ASSERT_TRUE(caretShown());
        // The heights follow each other without a reset, so every step starts from the scroll
        // position that the previous one left.
        for (const int height : {500, 420, 380}) {
            w.resize(640, height);
            QCoreApplication::processEvents();
            EXPECT_TRUE(caretShown()) << height << " caret " << editor->cursorRect().top()
                                      << " view " << editor->viewport()->height();
        }
    }

    w.resize(640, 600);
    QCoreApplication::processEvents();
    // moveCursor() brings the caret into view at the top, so the scroll bar must be set to the end
    // afterwards to part the two.
    editor->moveCursor(QTextCursor::Start);
    editor->verticalScrollBar()->setValue(editor->verticalScrollBar()->maximum());
    const int scrolled = editor->verticalScrollBar()->value();
    ASSERT_FALSE(caretShown());
    w.resize(640, 450);
    QCoreApplication::processEvents();
    EXPECT_FALSE(caretShown());
    // A smaller view may move the scroll value up, but a lower one would mean that the resize went
    // back towards the caret.
    EXPECT_GE(editor->verticalScrollBar()->value(), scrolled);
}

// Every bar and bottom panel on, the window made as small as it goes: the worksheet keeps two
// lines and the status panels show their texts side by side.
TEST_F(ViewsTest, TheLeastWindowKeepsTheWorksheetAndTheStatusPanelsReadable)
{
    ComBas::writeSetting(53, QStringList{"0", "-1", "-1"}.join(ComBas::fieldSep));
    for (const bool adverts : {false, true}) {
        frmZorv& w = load();
        if (w.menus().pkViewAD->isChecked() != adverts)
            w.mnuViewAD_Click();
        w.show();
        ASSERT_TRUE(w.tlbM()->isVisible() && w.statBar()->isVisible());
        ASSERT_TRUE(w.picHelp()->isVisible() && w.picFun()->isVisible());
        for (int pass = 0; pass < 3; ++pass) { // each pass may raise the least size
            // Qt limits a resize to the window's minimum size, so asking for 1 by 1 gives the
            // smallest window allowed at that moment.
            w.resize(1, 1);
            QCoreApplication::processEvents();
        }
        const int line = QFontMetrics(w.txtF()->document()->defaultFont()).lineSpacing();
        EXPECT_GE(w.txtF()->height(), 2 * line) << adverts;
        EXPECT_GE(w.picFun()->y(), w.CMD(0)->y() + w.CMD(0)->height()) << adverts;
        const QRect pos = w.statBar()->panelRect("pos"), angle = w.statBar()->panelRect("WiMa");
        EXPECT_LT(pos.right(), angle.left()) << adverts;
        EXPECT_LE(angle.right(), w.statBar()->width()) << adverts;
        for (const QLabel* label : w.statBar()->findChildren<QLabel*>()) {
            // Empty labels are skipped, as they have no text that could be cut off.
            if (!label->text().isEmpty()) {
                EXPECT_GE(label->width(), label->sizeHint().width())
                    << adverts << ' ' << label->text().toStdString();
            }
        }
    }
}

// A hint longer than its panel ends in "…", so that a cut value never reads as a shorter one;
// the panel keeps the whole text and shows it again once the window is wide enough.
TEST_F(ViewsTest, AHintTooLongForItsPanelEndsInAnEllipsis)
{
    frmZorv& w = load();
    w.resize(480, 440);
    w.show();
    QCoreApplication::processEvents();
    const QString hint = QStringLiteral("Elektronenmasse me: c_me = 9.10938188E-31");
    w.statBar()->setPanelText("hint", hint);
    const QLabel* shown = nullptr;
    // The label is found by the start of its text, since the end may already be cut at this width.
    // The same label is measured after each resize below, so the status bar has to keep it.
    for (const QLabel* label : w.statBar()->findChildren<QLabel*>())
        if (label->text().startsWith(QStringLiteral("Elek")))
            shown = label;
    ASSERT_NE(shown, nullptr);
    const auto fits = [shown] {
        return shown->fontMetrics().horizontalAdvance(shown->text()) <=
               shown->contentsRect().width();
    };
    struct Case {
        int width;
        bool cut;
    };
    // Narrow, wide, narrow: the wide step shows that the label is filled again from the whole text
    // and not from the shortened one, and the last step that it is cut anew.
    for (const Case c : {Case{240, true}, Case{1200, false}, Case{240, true}}) {
        w.resize(c.width, w.height());
        QCoreApplication::processEvents();
        EXPECT_EQ(w.statBar()->panelText("hint"), hint);
        EXPECT_TRUE(fits()) << c.width;
        if (c.cut) {
            EXPECT_TRUE(shown->text().endsWith(QChar(0x2026))) << shown->text().toStdString();
            // The ellipsis is a single character, so chopped(1) leaves just the part of the hint
            // that must match its beginning.
            EXPECT_TRUE(hint.startsWith(shown->text().chopped(1)));
        } else {
            EXPECT_EQ(shown->text(), hint);
        }
    }
}

TEST_F(ViewsTest, AdvertsRotateAndShowTheirHint)
{
    frmZorv& w = load();
    mainwindow::AdvertRotation& ads = w.adverts();
    EXPECT_EQ(ads.adCount, 13);
    // Adverts are numbered from 1 to adCount. The timer goes from 13 round to 1, and back() goes
    // from 1 round to 13.
    ads.adIndex = 13;
    w.timer2Timer();
    EXPECT_EQ(ads.adIndex, 1);
    EXPECT_EQ(w.adPicShown(), 20000);
    ads.back();
    EXPECT_EQ(ads.adIndex, 13);
    w.showAd(true);
    // Both picture numbers fit 20000 + 2 * (adIndex - 1), plus 1 for the hover picture: advert 1
    // gives 20000, and advert 13 under the pointer gives 20000 + 24 + 1 = 20025.
    EXPECT_EQ(w.adPicShown(), 20025);
    EXPECT_EQ(w.statBar()->panelText("hint"),
              "Anzeige: " + ComBas::rtfToPlain(ComBas::resText(3160)));
    w.statBar()->setPanelText("hint", "> kept");
    w.showAd(true); // the same picture: nothing changes
    EXPECT_EQ(w.statBar()->panelText("hint"), "> kept");

    ads.restart("abc", 0.5); // not a number: the count stays
    EXPECT_EQ(ads.adCount, 13);
    // The second argument picks the starting advert as a share of the count. 0.99 * 9 is 8.91, and
    // cut to 8 plus 1 this gives 9, so a share just below 1 still lands on the last advert.
    ads.restart("9", 0.99);
    EXPECT_EQ(ads.adCount, 9);
    EXPECT_EQ(ads.adIndex, 9);
}

} // namespace

namespace {

// The key goes to the editor, which has the focus while the user types, and must still reach the
// window's keypad switch. After the second press keypad() has to be null again, not just hidden.
TEST_F(ViewsTest, F6InTheEditorSwitchesTheKeypad)
{
    ComBas::writeSetting(53, QString());
    frmZorv& w = load();
    QTest::keyClick(w.txtF(), Qt::Key_F6);
    EXPECT_NE(w.keypad(), nullptr);
    QTest::keyClick(w.txtF(), Qt::Key_F6);
    EXPECT_EQ(w.keypad(), nullptr);
}

} // namespace
