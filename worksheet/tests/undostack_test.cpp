/*
 * Exercises the undo history against a real text editor. In the fixture the editor's own signals
 * feed the history, so a test only edits the text, steps back or forward, and compares the text
 * and the selection. Positions count a line break as the two characters "\r\n". Two further tests
 * work without the fixture: one on the span in which two texts differ, one on the memory limit,
 * where the history is told of each text by hand.
 */
#include "worksheet/crlfpositions.h"
#include "worksheet/undostack.h"

#include <QTextCursor>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

// A plain editor whose every content change reaches the history, as the worksheet wires it.
class UndoTest : public ::testing::Test {
protected:
    UndoTest()
    {
        QObject::connect(&editor, &QTextEdit::textChanged, [this] { history.change(editor); });
        QObject::connect(&editor, &QTextEdit::cursorPositionChanged,
                         [this] { history.caretMoved(editor); });
        // Connecting sends no signal, so the empty text has to be recorded by hand. Undo can
        // return to this snapshot but not go below it.
        history.change(editor); // the first snapshot: the text at start
    }
    QString text() const { return crlf::text(*editor.document()); }
    // Replaces the given span as typing over a selection does; a length of 0 only inserts, an
    // empty string only deletes.
    void typeOver(int start, int length, const QString& s)
    {
        crlf::select(editor, start, length);
        editor.textCursor().insertText(s);
    }

    QTextEdit editor;
    UndoHistory history;
};

TEST_F(UndoTest, SelectedTextTypedOverComesBackWhole)
{
    typeOver(0, 0, "abc");
    typeOver(0, 3, "x");
    ASSERT_EQ(text(), "x");
    ASSERT_TRUE(history.undoStep(editor));
    EXPECT_EQ(text(), "abc");
    EXPECT_EQ(crlf::selection(editor).start, 0);
    EXPECT_EQ(crlf::selection(editor).length, 3); // a restored word is selected
    ASSERT_TRUE(history.redoStep(editor));
    EXPECT_EQ(text(), "x");
}

TEST_F(UndoTest, OneCharacterUndoneAndRedoneWithCaretBehindIt)
{
    typeOver(0, 0, "12");
    crlf::placeCaret(editor, 1);
    editor.textCursor().insertText("+");
    ASSERT_EQ(text(), "1+2");
    history.undoStep(editor);
    EXPECT_EQ(text(), "12");
    history.redoStep(editor);
    EXPECT_EQ(text(), "1+2");
    // The "+" went in at position 1, so the caret belongs at 1 + 1 = 2. A single character is not
    // selected, unlike the restored word of three.
    EXPECT_EQ(crlf::selection(editor).start, 2);
    EXPECT_EQ(crlf::selection(editor).length, 0);
}

TEST_F(UndoTest, LineBreaksAndDeletionsReplayOnlyTheirSpan)
{
    typeOver(0, 0, "ab\ncd");
    ASSERT_EQ(text(), "ab\r\ncd");
    typeOver(2, 2, ""); // delete the line break
    ASSERT_EQ(text(), "abcd");
    history.undoStep(editor);
    EXPECT_EQ(text(), "ab\r\ncd");
    // The span starts at 2 and "\r\n" counts two, hence 4.
    EXPECT_EQ(crlf::selection(editor).start, 4); // behind the line break, nothing selected
    EXPECT_EQ(crlf::selection(editor).length, 0);
    history.undoStep(editor);
    EXPECT_EQ(text(), "");
    EXPECT_FALSE(history.undoStep(editor)); // only the start snapshot is left
    EXPECT_EQ(text(), "");
}

TEST_F(UndoTest, NewChangeEndsRedoChainAndFormatChangesAreNoSnapshots)
{
    typeOver(0, 0, "a");
    typeOver(1, 0, "b");
    history.undoStep(editor);
    ASSERT_TRUE(history.canRedo());
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextCursor all(editor.document());
    all.select(QTextCursor::Document);
    // The editor reports a format change through textChanged as well, so the history is called
    // here with an unchanged text and must keep its redo chain.
    all.mergeCharFormat(bold);
    EXPECT_TRUE(history.canRedo()); // formatting alone is no change
    // The start text and "a"; the undone "ab" is waiting for redo.
    EXPECT_EQ(history.undoList().size(), 2u);
    typeOver(1, 0, "c");
    EXPECT_FALSE(history.canRedo());
    EXPECT_EQ(text(), "ac");
}

// The common start is taken first and the common end only from what is left. From "aa" to "aaa"
// the start uses up both characters, so the span is an insertion of "a" at 2 and not at 0. Equal
// texts give an empty span at their end.
TEST(UndoSpan, CommonStartAndEndBoundTheSpan)
{
    struct Case {
        QString from, to;
        int start, removed;
        QString inserted;
    } cases[] = {
        {"abc", "x", 0, 3, "x"},
        {"aXa", "aa", 1, 1, ""},
        {"aa", "aaa", 2, 0, "a"},
        {"1\r\n2", "1\r\n\r\n2", 3, 0, "\r\n"},
        {"x\r\ny", "x\r\n\r\ny", 3, 0, "\r\n"},
        {"same", "same", 4, 0, ""},
    };
    for (const Case& c : cases) {
        const TextSpan span = changedSpan(c.from, c.to);
        EXPECT_EQ(span.start, c.start) << c.from.toStdString();
        EXPECT_EQ(span.removed, c.removed) << c.from.toStdString();
        EXPECT_EQ(span.inserted, c.inserted) << c.from.toStdString();
        QString applied = c.from;
        // Whatever span is chosen, applying it to the old text must give the new one.
        applied.replace(span.start, span.removed, span.inserted);
        EXPECT_EQ(applied, c.to);
    }
}

TEST(UndoLimit, OldestSnapshotsDropBelowTheMemoryLimit)
{
    QTextEdit editor;
    UndoHistory history(100);
    for (int n = 1; n <= 10; ++n) {
        editor.setPlainText(QString(n * 3, u'a'));
        history.change(editor);
    }
    // A snapshot of n characters counts 2n + 1 here: 61 for the newest with 30 characters, 55 for
    // the one before with 27.
    EXPECT_LE(history.undoMemorySize(), 100);
    EXPECT_EQ(history.undoList().back().Text, QString(30, u'a'));
    EXPECT_EQ(history.undoList().size(), 1u); // 61 + 55 > 100

    // A text that alone exceeds the limit leaves nothing to undo or redo.
    editor.setPlainText(QString(50, u'a'));
    EXPECT_FALSE(history.change(editor)); // 101 > 100
    EXPECT_TRUE(history.undoList().empty());
    EXPECT_TRUE(history.redoList().empty());
    editor.setPlainText(QString(49, u'a'));
    EXPECT_TRUE(history.change(editor));

    // A limit of 0 means no limit: all ten snapshots stay, though by the same count they add up to
    // 340.
    UndoHistory unlimited(0);
    for (int n = 1; n <= 10; ++n) {
        editor.setPlainText(QString(n * 3, u'a'));
        unlimited.change(editor);
    }
    EXPECT_EQ(unlimited.undoList().size(), 10u);
}

} // namespace
