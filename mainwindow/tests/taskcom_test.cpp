/*
 * Sends task numbers to the main window through taskCom and checks what each leaves behind:
 * diagram slots, error text, returned values, editor text, window flags or the constants file.
 * Tests load their own window through the fixture, and the font test writes its settings first, so
 * that they are in place when the task applies them. Message boxes do not appear as such; the
 * fixture collects them in questions, which the tests count and read.
 */
#include "worksheet/undostack.h"
#include "worksheet/worksheeteditor.h"
#include "mainwindow/tests/mainwindowfixture.h"
#include "platform/core/atomicwrite.h"

#include <QAction>
#include <QCheckBox>

namespace {

using TaskComTest = MainWindowTest;

// Closing a form frees its slot without shrinking the list. With slots 0 to 2 filled and 1 closed,
// the next diagram takes 1 and the size stays 3; only the one after that, finding no gap, grows
// the list to 4 and gets slot 3.
TEST_F(TaskComTest, NewDiagramTakesTheFirstFreeSlot)
{
    frmZorv& w = load();
    for (int i = 0; i < 3; ++i)
        w.taskCom(frmZorv::taskNewDiagram);
    ASSERT_EQ(w.diagForms().size(), 3u);
    EXPECT_EQ(w.curDiag(), 2);
    w.diagForms()[1]->close();
    w.taskCom(frmZorv::taskNewDiagram);
    EXPECT_EQ(w.curDiag(), 1);
    EXPECT_EQ(w.diagForms().size(), 3u);
    EXPECT_TRUE(w.diagForms()[1]->isLoaded());
    w.taskCom(frmZorv::taskNewDiagram);
    EXPECT_EQ(w.diagForms().size(), 4u);
    EXPECT_EQ(w.curDiag(), 3);
}

// The task counts diagrams from 1, curDiag() from 0: number 2 selects slot 1. With slot 0 closed,
// number 1 names an empty slot, 3 lies past the end, and 0 and -2 lie below the range. Each leaves
// the current diagram as it was.
TEST_F(TaskComTest, SelectDiagramReportsAWrongNumber)
{
    frmZorv& w = load();
    w.taskCom(frmZorv::taskNewDiagram);
    w.taskCom(frmZorv::taskNewDiagram);
    w.diagForms()[0]->close();
    for (int number : {0, 1, 3, -2}) {
        // Cleared on each pass, so that the text compared belongs to this number and not to the
        // one before.
        w.evalState().evalErrorText.clear();
        w.taskCom(frmZorv::taskSelectDiagram, number);
        EXPECT_EQ(w.evalState().evalErrorText, ComBas::resText(3970, QString::number(number)));
        EXPECT_EQ(w.curDiag(), 1);
    }
    w.taskCom(frmZorv::taskNewDiagram); // slot 0 again
    w.evalState().evalErrorText.clear();
    w.taskCom(frmZorv::taskSelectDiagram, 2);
    EXPECT_TRUE(w.evalState().evalErrorText.isEmpty());
    EXPECT_EQ(w.curDiag(), 1);
}

TEST_F(TaskComTest, AnswersItsValueTasks)
{
    frmZorv& w = load();
    EXPECT_GT(w.taskCom(frmZorv::taskUndoMemorySize).toInt(), 0); // the start-up's snapshot
    EXPECT_EQ(w.taskCom(frmZorv::taskUndoMemorySize).toInt(), w.undoHistory().undoMemorySize());
    EXPECT_EQ(w.taskCom(frmZorv::taskDefaultPrintSettings).toString(),
              "20|15|27|20|Arial|8,25|1||||-1|0|-1|0|-1|0|1|1|1|1|1");
    // An unknown task number gives an invalid QVariant, which a caller can tell from a real answer
    // of 0.
    for (int unknown : {3, 100})
        EXPECT_FALSE(w.taskCom(unknown).isValid());
}

TEST_F(TaskComTest, ForwardsKeysToTheEditor)
{
    frmZorv& w = load();
    // Sends the line character by character as key codes, then has it evaluated, so the text
    // passes through the editor's own key handling. That is why the typed * shows as a middle dot
    // in the result.
    const auto evaluate = [&w](const QString& line) {
        w.txtF()->clear();
        int unused = 0;
        for (const QChar c : line) {
            int key = c.unicode();
            w.taskCom(frmZorv::taskEditorKeyPress, key, unused);
        }
        w.taskCom(frmZorv::taskEvaluateLine);
    };
    evaluate(QStringLiteral("2*sqr(16)")); // the built-in functions evaluate the line
    EXPECT_EQ(w.txtF()->toPlainText(), QStringLiteral("2\u00b7sqr(16)\n 8\n"));
    EXPECT_TRUE(questions.empty());
    evaluate(QStringLiteral("nosuchname(1)")); // errors go to the message dialog
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(questions[0].text.contains(QStringLiteral("Term: nosuchname")));
    int f6 = 117, none = 0;
    w.taskCom(frmZorv::taskEditorKeyUp, f6, none); // the editor's F6 switches the keypad
    EXPECT_NE(w.keypad(), nullptr);
}

TEST_F(TaskComTest, OnTopAppliesToMainWindowAndKeypad)
{
    frmZorv& w = load();
    w.mnuViewIA_Click();
    ASSERT_NE(w.keypad(), nullptr);
    w.pkOnTop_Click();
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(w.keypad()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(w.keypad()->chkV()->isChecked());
    EXPECT_TRUE(w.menus().mnuOnTop->isChecked());
    // click() toggles the box and sends its signals, so here the change runs from the keypad to
    // the main window, the reverse of pkOnTop_Click.
    w.keypad()->chkV()->click(); // the keypad's box takes the option away again
    EXPECT_FALSE(w.menus().pkOnTop->isChecked());
    EXPECT_FALSE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(w.keypad()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(TaskComTest, EditorFontLeavesABlankInAnEmptyEditor)
{
    ComBas::FontSetting font;
    font.name = "Courier New";
    font.size = 12;
    ComBas::writeSetting(48, ComBas::fontToSetting(font));
    ComBas::writeSetting(49, "0|0|255|65535");
    frmZorv& w = load();
    w.txtF()->clear();
    w.taskCom(frmZorv::taskApplyEditorFont);
    EXPECT_EQ(w.txtF()->toPlainText(), " ");
    EXPECT_EQ(w.txtF()->font().family(), "Courier New");
    EXPECT_EQ(w.txtF()->font().pointSize(), 12);
    // 65535 is 0x00FFFF; with red in the lowest byte that is red 255, green 255, blue 0.
    EXPECT_EQ(w.txtF()->palette().color(QPalette::Base), QColor(255, 255, 0));
}

TEST_F(TaskComTest, SavesTheUserConstants)
{
    frmZorv& w = load();
    w.evalState().userConsts.add({"g", "", 9.81, 0});
    w.taskCom(frmZorv::taskSaveUserConsts);
    UserConstants loaded;
    ASSERT_TRUE(loaded.load(home() + "/files/gVars.fil"));
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_DOUBLE_EQ(loaded.at(0).value, 9.81);

    // A full disk keeps the saved constants and names the file.
    w.evalState().userConsts.add({"h", "", 6.6, 0});
    questions.clear();
    atomicwrite::setSpaceLeftForTests(10);
    w.taskCom(frmZorv::taskSaveUserConsts);
    // Lifted before the first ASSERT, which would leave the test at once and carry the limit into
    // later tests.
    atomicwrite::setSpaceLeftForTests(-1);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(questions[0].text.contains(home() + "/files/gVars.fil"))
        << questions[0].text.toStdString();
    // Memory now holds two constants, the file still one: the failed save must not have touched
    // it.
    ASSERT_TRUE(loaded.load(home() + "/files/gVars.fil"));
    EXPECT_EQ(loaded.size(), 1);
}

} // namespace
