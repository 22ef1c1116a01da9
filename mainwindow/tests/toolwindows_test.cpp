/*
 * Works the constants manager and the keypad as opened from the main window, and checks what they
 * leave in the worksheet, the evaluation state and the constants file. A modal dialog would block
 * the test, so setDialogRunner swaps in a function that builds the dialog, operates it and
 * returns; the click handler of the main window then runs it. The keypad is not modal and is
 * operated directly, its keys found by caption, with the results read from the sheet.
 */
#include "mainwindow/tests/mainwindowfixture.h"
#include "toolwindows/constantspage.h"
#include "worksheet/worksheeteditor.h"

#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

using ToolWindowsTest = MainWindowTest;

// Calls the page's and the dialog's handlers directly, without showing the dialog. Field 25 takes
// the value and field 26 the name under which formulas find the constant.
TEST_F(ToolWindowsTest, ConstantsManagerAddsAConstantAndOkWritesTheFile)
{
    frmZorv& w = load();
    ComBas::setDialogRunner([] {
        frmOPs dialog;
        dialog.prepare();
        // The cast is unchecked: it holds only as long as the page that prepare() brings up is the
        // constants page.
        auto* page = static_cast<ConstantsPage*>(dialog.page());
        page->txtS(24)->setText(u"Erdbeschleunigung"_qs);
        page->txtS(25)->setText(u"9.81"_qs);
        page->txtS(26)->setText(u"g_e"_qs);
        page->addClicked();
        dialog.okClicked();
    });
    w.pkConstEdit_Click();
    // The runner outlives the test, so the usual one is put back before an ASSERT can leave early.
    ComBas::setDialogRunner([] { frmOPs::showModal(); });
    ASSERT_EQ(w.evalState().userConsts.size(), 1);
    UserConstants saved;
    // Loaded into a fresh object, so the values compared come from the file and not from the
    // window's memory.
    ASSERT_TRUE(saved.load(home() + u"/files/gVars.fil"_qs));
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.at(0).name, u"g_e"_qs);
    EXPECT_DOUBLE_EQ(saved.at(0).value, 9.81);
}

// A constant added and then the dialog cancelled: it serves formulas at once and is still there
// at the next start.
TEST_F(ToolWindowsTest, ConstantAddedThenCancelledIsKeptForTheNextStart)
{
    frmZorv& w = loadWithTheKeysInAnEmptySheet();
    ComBas::setDialogRunner([] {
        frmOPs dialog;
        dialog.prepare();
        dialog.show();
        auto* page = static_cast<ConstantsPage*>(dialog.page());
        for (const auto& [field, text] : {std::pair{24, u"Erdb"_qs}, {25, u"9.81"_qs},
                                          {26, u"gee"_qs}}) {
            // Selected first, so that the typed text replaces whatever the field already holds.
            page->txtS(field)->selectAll();
            QTest::keyClicks(page->txtS(field), text);
        }
        QTest::mouseClick(page->cmdB(1), Qt::LeftButton);
        QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
    });
    w.pkConstEdit_Click();
    ComBas::setDialogRunner([] { frmOPs::showModal(); });

    const auto evaluate = [](frmZorv& window, const QString& line) {
        window.txtF()->setPlainText(QString());
        window.txtF()->setFocus();
        QTest::keyClicks(window.txtF(), line);
        QTest::keyClick(window.txtF(), Qt::Key_Return);
        return window.txtF()->toPlainText();
    };
    EXPECT_TRUE(evaluate(w, u"gee+1"_qs).startsWith(u"gee+1\n 10.81"_qs));

    // Destroying the window ends the first session; the second window can know the constant only
    // from what the first one stored.
    main.reset();
    frmZorv& again = loadWithTheKeysInAnEmptySheet();
    ASSERT_EQ(again.evalState().userConsts.size(), 1);
    EXPECT_EQ(again.evalState().userConsts.at(0).description, u"Erdb"_qs);
    EXPECT_TRUE(evaluate(again, u"gee+1"_qs).startsWith(u"gee+1\n 10.81"_qs))
        << again.txtF()->toPlainText().toStdString();
}

TEST_F(ToolWindowsTest, KeypadTypesIntoTheWorksheetAndEvaluatesItsLine)
{
    ComBas::writeSetting(52, QString());
    frmZorv& w = load();
    // Leaves just groups 3 and 8 checked before the keypad opens. The captions clicked below must
    // be among the keys this gives.
    for (int group = 3; group <= 10; ++group)
        w.menus().pkVIAV[group]->setChecked(group == 3 || group == 8);
    w.mnuViewIA_Click();
    frmKeyBoard* pad = w.keypad();
    ASSERT_NE(pad, nullptr);
    // No entry 52: beside the main window, not over its lines.
    EXPECT_FALSE(pad->frameGeometry().intersects(w.frameGeometry()));
    // Keys count from 1 and are looked up by caption, so the test does not depend on their order.
    // FAIL() leaves only this lambda: a missing caption is reported, but the test runs on.
    const auto click = [pad](const QString& caption) {
        for (int i = 1; i <= pad->keyCount(); ++i)
            if (pad->key(i).caption == caption)
                return pad->keyClicked(i);
        FAIL() << caption.toStdString();
    };
    w.txtF()->clear();
    // A function key writes its opening bracket too, so abs, 2 and ) make "abs(2)" without a click
    // on "(".
    click(u"abs"_qs);
    click(u"2"_qs);
    click(u")"_qs);
    click(u"="_qs);
    EXPECT_TRUE(w.txtF()->toPlainText().startsWith(u"abs(2)\n 2"_qs));
    w.txtF()->setPlainText(QString());
    click(u"Not"_qs);
    EXPECT_EQ(w.txtF()->toPlainText(), u"Not("_qs);
    w.txtF()->setPlainText(u"3*3"_qs);
    // setPlainText leaves the caret at the start; it is moved to where typing would have left it.
    w.txtF()->moveCursor(QTextCursor::End);
    QTest::keyClick(pad->CMD(1), Qt::Key_Return); // Enter typed into the keypad
    EXPECT_TRUE(w.txtF()->toPlainText().startsWith(u"3*3\n 9"_qs));
}

TEST_F(ToolWindowsTest, KeypadEqualsEvaluatesAfterKeysTypedWithShiftOrAMenuChord)
{
    // A line whose last key came with Shift (")", Shift+End) is still evaluated by a click on
    // "=": the click holds no modifier.
    frmZorv& w = load();
    w.mnuViewIA_Click();
    frmKeyBoard* pad = w.keypad();
    ASSERT_NE(pad, nullptr);
    QPushButton* equals = nullptr;
    // key(i) and CMD(i) share one index, so the caption found in the first gives the button in the
    // second.
    for (int i = 1; i <= pad->keyCount(); ++i)
        if (pad->key(i).caption == u"="_qs)
            equals = pad->CMD(i);
    ASSERT_NE(equals, nullptr);
    WorksheetEditor* sheet = w.txtF();
    struct Case {
        Qt::Key last;
        Qt::KeyboardModifiers held;
        QString typed;
        QString expected;
    } cases[] = {
        {Qt::Key_ParenRight, Qt::ShiftModifier, u"(2+5"_qs, u"(2+5)\n 7\n"_qs},
        {Qt::Key_Shift, Qt::ShiftModifier, u"2+5"_qs, u"2+5\n 7\n"_qs},
        {Qt::Key_End, Qt::ShiftModifier, u"2+5"_qs, u"2+5\n 7\n"_qs},
    };
    for (const Case& c : cases) {
        sheet->setPlainText(QString());
        sheet->setFocus();
        QTest::keyClicks(sheet, c.typed);
        // The last key goes in with Shift held. In the first case it completes the line, "(2+5"
        // becoming "(2+5)" with result 7; in the other two it adds no text, so "2+5" must still
        // give 7.
        QTest::keyClick(sheet, c.last, c.held);
        QTest::mouseClick(equals, Qt::LeftButton);
        EXPECT_TRUE(sheet->toPlainText().startsWith(c.expected))
            << c.expected.toStdString() << " | " << sheet->toPlainText().toStdString();
    }
    // Shift+Enter typed on the sheet still only breaks the line.
    sheet->setPlainText(QString());
    QTest::keyClicks(sheet, u"1+1"_qs);
    QTest::keyClick(sheet, Qt::Key_Return, Qt::ShiftModifier);
    // Compares the whole text, not just its beginning, so a result line written after the break
    // would fail here.
    EXPECT_EQ(sheet->toPlainText(), u"1+1\n"_qs);
}

} // namespace
