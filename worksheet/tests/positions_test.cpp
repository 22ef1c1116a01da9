/*
 * Checks the translation between worksheet positions, where a line break counts as CR and LF, and
 * Qt cursor positions, where it counts once, and the line helpers built on such positions. The
 * crlf functions clamp positions outside the text and normalise inserted breaks. The helpers find
 * the line around a caret in a string or directly in a document, and both ways must agree. Caret
 * offsets count from 0, but PreviousCrlf, NextCrlf and relPos count from 1.
 */
#include "worksheet/crlfpositions.h"
#include "worksheet/linehelpers.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

// Editor text "ab", "", "cde": worksheet positions a0 b1 CR2 LF3 CR4 LF5 c6 d7 e8, end 9.
class Positions : public ::testing::Test {
protected:
    Positions() { editor.setPlainText("ab\n\ncde"); }
    const QTextDocument& doc() const { return *editor.document(); }
    QTextEdit editor;
};

TEST_F(Positions, ALineBreakCountsTwiceAndTheLfMapsToTheEndOfItsLine)
{
    EXPECT_EQ(crlf::text(doc()), "ab\r\n\r\ncde");
    EXPECT_EQ(crlf::length(doc()), 9);
    // worksheet position -> cursor position
    const int expected[] = {0, 1, 2, 2, 3, 3, 4, 5, 6, 7};
    // Both halves of a break map to one cursor position: CR 2 and LF 3 give 2. Going back yields
    // 2, so an LF position does not survive the round trip, whereas a cursor position does.
    for (int pos = 0; pos <= 9; ++pos)
        EXPECT_EQ(crlf::toCursor(doc(), pos), expected[pos]) << pos;
    EXPECT_EQ(crlf::toCursor(doc(), 12), 7); // beyond the end
    EXPECT_EQ(crlf::toCursor(doc(), -1), 0);
    // and back: every cursor position has exactly one worksheet position
    const int back[] = {0, 1, 2, 4, 6, 7, 8, 9};
    for (int pos = 0; pos <= 7; ++pos)
        EXPECT_EQ(crlf::fromCursor(doc(), pos), back[pos]) << pos;
}

TEST_F(Positions, SelectionsTranslateBothWays)
{
    // The range ends at 1 + 6 = 7. The six worksheet characters are four cursor positions, because
    // each break shrinks from two to one.
    crlf::select(editor, 1, 6); // "b", two line breaks, "c"
    EXPECT_EQ(editor.textCursor().selectedText(), QString("b") + QChar::ParagraphSeparator
                                                      + QChar::ParagraphSeparator + "c");
    const crlf::Selection selection = crlf::selection(editor);
    EXPECT_EQ(selection.start, 1);
    EXPECT_EQ(selection.length, 6);

    crlf::select(editor, 6, 4); // past the end: up to the end
    EXPECT_EQ(editor.textCursor().selectedText(), "cde");
    // Position 4 is the CR of the empty second line, which is also where that line starts.
    crlf::placeCaret(editor, 4);
    EXPECT_EQ(editor.textCursor().blockNumber(), 1);
    EXPECT_FALSE(editor.textCursor().hasSelection());
}

TEST_F(Positions, InsertedLineBreaksBecomeBlocks)
{
    QTextCursor cursor(editor.document());
    cursor.setPosition(crlf::toCursor(doc(), 6));
    // The lone LF and the lone CR each grow by one character, so 11 characters become 13 and the
    // cursor moves from 6 to 19.
    crlf::insert(cursor, " 5\r\nx\ny\rz\r\n", QTextCharFormat());
    EXPECT_EQ(crlf::text(doc()), "ab\r\n\r\n 5\r\nx\r\ny\r\nz\r\ncde");
    EXPECT_EQ(crlf::fromCursor(doc(), cursor.position()), 19); // behind the inserted text
}

TEST(Lines, EveryLineBreakBecomesCrLf)
{
    // A CR directly followed by LF is one break, but LF followed by CR is two. In "a\r\r\nb\n" the
    // first CR stands alone and the second forms a pair.
    const std::pair<QString, QString> cases[] = {
        {"", ""},           {"ab", "ab"},         {"a\r\nb", "a\r\nb"},   {"a\rb\nc", "a\r\nb\r\nc"},
        {"\r", "\r\n"},     {"\n\r", "\r\n\r\n"}, {"a\r\r\nb\n", "a\r\n\r\nb\r\n"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(crlf::withCrLf(text), expected) << text.toStdString();
}

TEST(Lines, TheTextJoinsTheBlocksWithCrLfAlsoAroundATable)
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    cursor.insertText(QStringLiteral("a b"));
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("c") + QChar::LineSeparator + QStringLiteral("d"));
    // A line separator is a break within a block, so it stays as it is and does not become CR LF.
    EXPECT_EQ(crlf::text(doc), QStringLiteral("a b\r\nc") + QChar::LineSeparator + QStringLiteral("d"));
    cursor.insertTable(1, 2);
    cursor.insertText(QStringLiteral("e"));
    QStringList blocks;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        blocks << block.text();
    // Table cells are blocks too; walking the blocks gives the expected text without relying on
    // how the table is laid out.
    EXPECT_EQ(crlf::text(doc), blocks.join(QStringLiteral("\r\n")));
}

TEST(LineHelpers, FindTheCaretLineAsTheHandlersCountIt)
{
    const QString text = "a\r\nb\r\nc"; // a 1, CR 2, LF 3, b 4, CR 5, LF 6, c 7 (1-based)
    EXPECT_EQ(PreviousCrlf(text, 3), 2);
    EXPECT_EQ(NextCrlf(text, 3), 5);
    // The caret stands before b. The CRs around it are at 2 and 5, so the line starts at offset 3
    // and the selection runs 5 - 3 = 2 characters, b and its CR.
    const CaretLine b = caretLine(text, 3);
    EXPECT_EQ(b.text, "b");
    EXPECT_EQ(b.relPos, 1);
    EXPECT_EQ(b.selStart, 3);
    EXPECT_EQ(b.selLength, 2);

    struct {
        int pos;
        int previous;
        int next;
    } cases[] = {
        {-4, 0, 2}, {0, 0, 2}, {1, 0, 2}, {2, 0, 2}, {4, 2, 5}, {6, 5, 0}, {7, 5, 0}, {40, 5, 0},
    };
    // The previous CR lies strictly before the position, the next one at or behind it: from 2 the
    // results are 0 and 2. 0 means none, and positions outside the text act like its nearest end.
    for (const auto& c : cases) {
        EXPECT_EQ(PreviousCrlf(text, c.pos), c.previous) << c.pos;
        EXPECT_EQ(NextCrlf(text, c.pos), c.next) << c.pos;
    }
    EXPECT_EQ(PreviousCrlf("\nab", 3), 0); // a LF at position 1 has no CR
}

TEST(LineHelpers, EmptyAndLastLines)
{
    const QString text = "ab\r\n\r\ncd";
    const CaretLine empty = caretLine(text, 4);
    EXPECT_EQ(empty.text, "");
    EXPECT_EQ(empty.selStart, 4);
    EXPECT_EQ(empty.selLength, 1); // the CR of its own line break

    const CaretLine last = caretLine(text, 7);
    EXPECT_EQ(last.text, "cd");
    EXPECT_EQ(last.relPos, 2);
    EXPECT_EQ(last.selStart, 6);
    // The length is the line's text plus one even without a break behind it, so code that selects
    // this range must cope with an end beyond the text, as crlf::select does.
    EXPECT_EQ(last.selLength, 3); // one past the end of the text
}

TEST(LineHelpers, TheDocumentGivesTheCaretLineAsItsTextDoes)
{
    for (const QString text : {"", "ab", "ab\r\n\r\ncd", "\r\nx\r\n", "a\r\nbcd\r\ne "}) {
        QTextDocument doc;
        QTextCursor cursor(&doc);
        crlf::insert(cursor, text, QTextCharFormat());
        // The end of the text is a caret position too, hence <=; for the empty text it is the only
        // one.
        for (int pos = 0; pos <= text.size(); ++pos) {
            if (pos > 0 && text[pos - 1] == u'\r')
                continue; // inside a line break: no caret position
            const CaretLine expected = caretLine(text, pos);
            const CaretLine line = caretLine(doc, pos);
            EXPECT_EQ(line.text, expected.text) << pos;
            EXPECT_EQ(line.relPos, expected.relPos) << pos;
            EXPECT_EQ(line.selStart, expected.selStart) << pos;
            EXPECT_EQ(line.selLength, expected.selLength) << pos;
        }
    }
}

TEST(LineHelpers, SelectLlineSelectsTheLinesText)
{
    QTextEdit editor;
    editor.setPlainText("a\nbcd\ne");
    crlf::placeCaret(editor, 5); // between c and d
    int relPos = 0;
    EXPECT_EQ(SelectLline(editor, relPos), "bcd");
    EXPECT_EQ(relPos, 3);
    // The line covers offsets 3 to 5 with its CR at 6. A range that includes the CR ends on the LF
    // at 7, which maps to the end of the same line, so no paragraph separator is selected.
    EXPECT_EQ(editor.textCursor().selectedText(), "bcd"); // up to the end of the line's text

    crlf::placeCaret(editor, 8);
    // With false the line's text is still returned, but the editor's caret keeps no selection.
    EXPECT_EQ(SelectLline(editor, relPos, false), "e");
    EXPECT_FALSE(editor.textCursor().hasSelection());
}

} // namespace
