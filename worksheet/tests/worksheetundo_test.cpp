#include "worksheet/tests/worksheetfixture.h"
#include "worksheet/undostack.h"

namespace {

// The worksheet editor with its undo lists wired as the main window wires them: every content
// change is a snapshot, Ctrl+Z and Ctrl+Y run a step.
class WorksheetUndoTest : public WorksheetTest {
protected:
    WorksheetUndoTest()
    {
        QObject::connect(&editor, &WorksheetEditor::textChanged, [this] { history.change(editor); });
        QObject::connect(&editor, &WorksheetEditor::cursorPositionChanged,
                         [this] { history.caretMoved(editor); });
        QObject::connect(&editor, &WorksheetEditor::commandRequested,
                         [this](editorKeys::EditorCommand command) {
                             if (command == editorKeys::EditorCommand::Undo)
                                 history.undoStep(editor);
                             else if (command == editorKeys::EditorCommand::Redo)
                                 history.redoStep(editor);
                         });
        history.change(editor);
    }
    UndoHistory history;
};

TEST_F(WorksheetUndoTest, CtrlZAndCtrlYOnTypedText)
{
    type("12");
    press(Qt::Key_Left);
    type("+");
    ASSERT_EQ(text(), "1+2");
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text(), "12");
    press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(text(), "1+2");
    EXPECT_EQ(caret(), 2);
    press(Qt::Key_Z, Qt::ControlModifier);
    type("-");
    EXPECT_FALSE(history.canRedo());
    EXPECT_EQ(text(), "1-2");
}

TEST_F(WorksheetUndoTest, ResultLineIsUndoneAsOneStep)
{
    type("1+1");
    enter();
    const QString evaluatedText = text();
    ASSERT_NE(evaluatedText, "1+1");
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text(), "1+1"); // the result line goes as one step
    press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(text(), evaluatedText);
}

} // namespace
