/*
 * Checks what the user sees of the worksheet: the line numbers beside the text, the lines the
 * editor counts and shows, and a view that stays put while text is rewritten or a result is
 * inserted. The fixture sets the editor and the gutter side by side in a small shown window,
 * because numbers and scroll positions depend on a real layout. Tests fill the editor, move the
 * caret or the scroll bars, then compare the gutter's list, its drawn pixels or the first visible
 * line.
 */
#include "worksheet/linenumbergutter.h"
#include "matrixstore/matrixstore.h"
#include "matrixstore/matrixtext.h"
#include "worksheet/scrollpos.h"
#include "worksheet/tests/worksheetfixture.h"

#include <QImage>
#include <QScrollBar>
#include <QTextBlock>

namespace {

// The gutter at the left of the editor, as the main window places them.
class View : public WorksheetTest {
protected:
    // The gutter is built with the address of the window, so the window has to be declared before
    // it.
    View() : gutter(&editor, &window)
    {
        editor.setParent(&window);
        window.resize(340, 200);
        gutter.setGeometry(0, 0, 40, 200);
        editor.setGeometry(40, 0, 300, 200);
        window.show();
        // Lets the pending show and resize events through, so that the tests measure a finished
        // layout.
        QCoreApplication::processEvents();
    }
    // A window deletes its child widgets, but the editor belongs to the base fixture. It must
    // leave the window before the window member is destroyed.
    ~View() override { editor.setParent(nullptr); }

    int startOfLine(int k) const
    {
        return crlf::fromCursor(*editor.document(), editor.document()->findBlockByNumber(k).position());
    }

    void setLines(int count, const QString& filler = {})
    {
        QStringList lines;
        for (int k = 1; k <= count; ++k)
            lines << QString("line %1 %2").arg(k).arg(filler);
        editor.setPlainText(lines.join('\n'));
    }

    // The editor's line k (from 0) in the gutter's coordinates.
    QRect lineBand(int k) const
    {
        QTextCursor at(editor.document()->findBlockByNumber(k));
        const QRect r = editor.cursorRect(at);
        // The cursor rectangle is relative to the editor's viewport. Editor and gutter are
        // neighbours in the window, so the point goes through global coordinates.
        return QRect(gutter.mapFromGlobal(editor.viewport()->mapToGlobal(r.topLeft())), r.size());
    }

    std::vector<int> currentNumbers() const
    {
        std::vector<int> current;
        for (const LineNumberGutter::Number& n : gutter.numbers())
            if (n.current)
                current.push_back(n.number);
        return current;
    }

    QWidget window;
    LineNumberGutter gutter;
};

TEST_F(View, EveryLineHasItsNumberLevelWithItAndTheCaretLineStandsOut)
{
    setLines(5);
    crlf::placeCaret(editor, startOfLine(2) + 3);
    ASSERT_EQ(editor.textCursor().blockNumber(), 2);

    const std::vector<LineNumberGutter::Number> numbers = gutter.numbers();
    ASSERT_EQ(numbers.size(), 5u); // all lines fit: exactly as many numbers as lines
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(numbers[k].number, k + 1);
        const QRect band = lineBand(k);
        EXPECT_GE(numbers[k].baseline, band.top()) << k;
        EXPECT_LE(numbers[k].baseline, band.bottom()) << k;
    }
    EXPECT_EQ(currentNumbers(), std::vector<int>{3});

    // Drawn: only the band of line 3 holds text in the window-text colour.
    const QImage image = gutter.grab().toImage();
    const int grey = gutter.palette().color(QPalette::Dark).lightness();
    for (int k = 0; k < 5; ++k) {
        // The two columns at the right edge are left out: the separating line drawn there is no
        // number.
        const QRect band = QRect(0, lineBand(k).top(), image.width() - 2, lineBand(k).height())
                               .intersected(image.rect());
        bool dark = false;
        // Text in the grey of the other numbers must not count as dark, so a pixel has to be more
        // than 20 below that grey in lightness.
        for (int y = band.top(); y <= band.bottom(); ++y)
            for (int x = band.left(); x <= band.right(); ++x)
                dark = dark || QColor(image.pixel(x, y)).lightness() < grey - 20;
        EXPECT_EQ(dark, k == 2) << "line " << k + 1;
    }
    // The gutter is 40 wide, so x = 39 is its last column, where the separating line runs.
    EXPECT_EQ(QColor(image.pixel(39, 100)).rgb(), gutter.palette().color(QPalette::Dark).rgb());
}

TEST_F(View, TheSelectedLinesStandOut)
{
    setLines(8);
    crlf::select(editor, startOfLine(1) + 2, startOfLine(4) + 1 - startOfLine(1) - 2); // 2 to 5
    EXPECT_EQ(currentNumbers(), (std::vector<int>{2, 3, 4, 5}));
    crlf::select(editor, startOfLine(1), startOfLine(4) - startOfLine(1)); // ends behind a break
    EXPECT_EQ(currentNumbers(), (std::vector<int>{2, 3, 4}));
    crlf::select(editor, startOfLine(3) + 1, 1); // one character
    EXPECT_EQ(currentNumbers(), std::vector<int>{4});
}

TEST_F(View, LinesAsTheEditorLaysThemOutAndScrolls)
{
    setLines(100);
    EXPECT_EQ(editor.LineCount(), 100);
    EXPECT_EQ(editor.LineForCharacterIndex(startOfLine(49)), 49);
    EXPECT_EQ(editor.FirstVisibleLine(), 0);

    editor.verticalScrollBar()->setValue(editor.verticalScrollBar()->maximum() / 2);
    const int first = editor.FirstVisibleLine();
    EXPECT_GT(first, 20);
    const std::vector<LineNumberGutter::Number> numbers = gutter.numbers();
    ASSERT_FALSE(numbers.empty());
    EXPECT_EQ(numbers.front().number, first + 1);
    EXPECT_LT(numbers.size(), 20u);
    // The last number may belong to a line cut off by the lower edge, so its baseline may lie up
    // to one line height below the gutter.
    EXPECT_LE(numbers.back().baseline, gutter.height() + lineBand(0).height());

    // A line broken inside its paragraph is two lines.
    editor.setPlainText("a");
    QTextCursor end(editor.document());
    end.movePosition(QTextCursor::End);
    end.insertText(QString(QChar::LineSeparator) + "b\nc");
    EXPECT_EQ(editor.LineCount(), 3);
    // The line separator counts one and the paragraph break two: "b" is at 2 and "c" at 5.
    EXPECT_EQ(editor.LineForCharacterIndex(2), 1);
    EXPECT_EQ(editor.LineForCharacterIndex(5), 2);
}

TEST_F(View, ARewriteKeepsTheViewAndIsNotPainted)
{
    // The long filler makes the lines wider than the editor, so that there is a horizontal
    // position to keep as well.
    setLines(3000, QString(200, 'x'));
    editor.verticalScrollBar()->setValue(editor.verticalScrollBar()->maximum() / 3);
    editor.horizontalScrollBar()->setValue(150);
    const int first = editor.FirstVisibleLine();

    // Saving with true also switches painting off; the restore below switches it on again, so the
    // two calls belong together.
    const modRTFtxtHighlight::ScrollPoint kept = modRTFtxtHighlight::saveScrollPos(editor, true);
    EXPECT_FALSE(editor.updatesEnabled());
    setLines(3000, QString(200, 'y')); // the whole text replaced
    modRTFtxtHighlight::restoreScrollPos(editor, kept);

    EXPECT_TRUE(editor.updatesEnabled());
    EXPECT_EQ(editor.FirstVisibleLine(), first);
    EXPECT_EQ(editor.horizontalScrollBar()->value(), 150);

    // Without a preceding save only the position is set.
    modRTFtxtHighlight::restoreScrollPos(editor, {0, 0});
    EXPECT_EQ(editor.FirstVisibleLine(), 0);
    EXPECT_TRUE(editor.updatesEnabled());
}

TEST_F(View, EnterDoesNotMoveTheView)
{
    setLines(200);
    editor.verticalScrollBar()->setValue(editor.verticalScrollBar()->maximum() / 2);
    const int first = editor.FirstVisibleLine();
    const int line = startOfLine(first + 2);
    // The 2 taken off is the line break: only the content of the line is selected, and typing over
    // it leaves the following lines where they are.
    crlf::select(editor, line, startOfLine(first + 3) - 2 - line);
    type("2*4");
    enter();
    EXPECT_EQ(editor.document()->findBlockByNumber(first + 3).text(), " 8"); // below the line
    EXPECT_EQ(editor.FirstVisibleLine(), first);
}

// A matrix of many rows, each of the same cells.
class RowsText : public MatrixTextForm {
public:
    RowsText(int rows, int cells) : rows_(rows), cells_(cells) {}
    // The cells of the matrix are ignored; only its name is used. The result is one line with the
    // name and then rows_ equal rows, so a test sets the size of the text without a matrix of that
    // size.
    QString matrixToText(const MatrixField& m, const QString&, bool, bool, bool, bool, int,
                         const QString&) override
    {
        QStringList rows(rows_, QStringList(cells_, QStringLiteral(" 0.12345678")).join(" \t"));
        return m.name + " := \r\n" + rows.join("\r\n");
    }

private:
    int rows_;
    int cells_;
};

// The caret below a matrix result of long rows stands where it stands below short ones, at the
// foot of the view, and the rows that scrolled past are not laid out for it.
TEST_F(View, AMatrixOfLongRowsLeavesTheViewAsShortRowsDo)
{
    MatrixField m;
    m.columns.push_back({QString(), {1, 2, 3}});
    state.matrices.storeMatrix(state.matrices.getFreeDataSlot(0), m, true, "M");
    for (const int below : {0, 3}) { // the formula on the last line, and with lines below it
        int view[2] = {};
        int caretAt[2] = {};
        for (const int cells : {20, 1200}) {
            RowsText form(120, cells);
            editor.setMatrixTextForm(&form);
            QStringList lines(5, QStringLiteral("x"));
            lines << QStringLiteral("M");
            for (int k = 0; k < below; ++k)
                lines << QStringLiteral("y");
            editor.setPlainText(lines.join('\n'));
            // The five "x" lines are blocks 0 to 4, so this is the end of "M" in block 5.
            crlf::placeCaret(editor, startOfLine(5) + 1);
            enter();
            const int k = cells == 20 ? 0 : 1;
            view[k] = editor.FirstVisibleLine();
            caretAt[k] = editor.textCursor().blockNumber();
            const QRect caret = editor.cursorRect();
            EXPECT_TRUE(editor.viewport()->rect().contains(caret)) << cells << " " << below;
            // Less than one more caret height fits below the caret: it stands at the foot of the
            // view.
            EXPECT_GT(caret.bottom() + caret.height(), editor.viewport()->height()) << cells;
            if (cells > 1000) {
                // Block 10 is one of the upper matrix rows. A line count of 0 shows that its
                // layout was never made, which is what keeps long rows cheap.
                EXPECT_EQ(editor.document()->findBlockByNumber(10).layout()->lineCount(), 0)
                    << below;
            }
            // The form lives only for this pass, so the editor must let go of it before it is
            // destroyed.
            editor.setMatrixTextForm(nullptr);
        }
        EXPECT_EQ(caretAt[0], 128) << below; // the line below the result
        EXPECT_EQ(caretAt[1], caretAt[0]) << below;
        EXPECT_GT(view[0], 100) << below;
        EXPECT_EQ(view[1], view[0]) << below;
    }
}

} // namespace
