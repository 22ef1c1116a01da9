#include "worksheet/linehelpers.h"

#include "worksheet/crlfpositions.h"

#include <QAbstractScrollArea>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

int PreviousCrlf(const QString& text, int pos)
{
    // The LF (1-based) at or before pos means a CR (0-based) at or before pos - 2.
    const int from = std::min<qsizetype>(pos, text.size()) - 2;
    if (from < 0)
        return 0;
    return int(text.lastIndexOf(crlf::lineBreak, from)) + 1;
}

int NextCrlf(const QString& text, int pos)
{
    const int from = std::max(pos, 1) - 1;
    if (from >= text.size())
        return 0;
    return int(text.indexOf(crlf::lineBreak, from)) + 1;
}

CaretLine caretLine(const QString& text, int selStart)
{
    const int previous = PreviousCrlf(text, selStart);
    const int start = previous == 0 ? 1 : previous + 2;
    const int next = NextCrlf(text, selStart);
    const int end = next == 0 ? int(text.size()) + 1 : next;

    CaretLine line;
    line.relPos = selStart - start + 2;
    if (start < end)
        line.text = text.mid(start - 1, end - start);
    line.selStart = start - 1;
    line.selLength = end - start + 1;
    return line;
}

CaretLine caretLine(const QTextDocument& doc, int selStart)
{
    // A line of the text is a block of the document.
    const QTextBlock block = doc.findBlock(crlf::toCursor(doc, selStart));
    CaretLine line;
    line.text = block.text();
    line.selStart = crlf::fromCursor(doc, block.position());
    line.relPos = selStart - line.selStart + 1;
    line.selLength = int(line.text.size()) + 1;
    return line;
}

QString SelectLline(TextView txt, int& relPos, bool doSelect)
{
    const CaretLine line = caretLine(*txt.document(), crlf::selection(txt).start);
    relPos = line.relPos;
    if (doSelect)
        crlf::select(txt, line.selStart, line.selLength);
    return line.text;
}

bool hasContent(const QTextDocument& doc)
{
    if (doc.blockCount() > 1)
        return true;
    const QString line = doc.firstBlock().text();
    return std::any_of(line.begin(), line.end(), [](QChar c) { return c != u' '; });
}

namespace {

bool isBlank(const QTextBlock& block)
{
    const QString text = block.text();
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

// A result line: it begins with a blank and holds more than blanks.
bool isResultLine(const QTextBlock& block)
{
    const QString text = block.text();
    return text.startsWith(u' ') && !isBlank(block);
}

// The first line of a matrix result: " M := ", its rows follow up to an empty line.
bool isMatrixHead(const QTextBlock& block)
{
    return isResultLine(block) && block.text().contains(QStringLiteral(" := "));
}

// A comment line: the notes and comments that a result writes below its value.
bool isCommentLine(const QTextBlock& block)
{
    return block.text().startsWith(u'\'');
}

// The last line of the results that stand directly below `line` (results of an earlier
// evaluation of it, below the new one), each with the comment lines below it; `line` itself
// when none do.
QTextBlock behindResults(const QTextBlock& line)
{
    QTextBlock last = line;
    for (QTextBlock b = line.next();
         b.isValid() && (isResultLine(b) || (last != line && isCommentLine(b))); b = b.next()) {
        last = b;
        if (isMatrixHead(b)) {
            // Its rows (a negative cell begins with "-"), up to the empty line that ends it.
            while (last.next().isValid() && !isBlank(last.next()))
                last = last.next();
            break;
        }
    }
    return last;
}

} // namespace

void caretToLineBelow(TextView editor, const QTextBlock& above, bool newLine)
{
    const QTextBlock last = newLine ? above : behindResults(above);
    const QTextBlock below = last.next();
    QTextCursor cursor(editor.document());
    if (below.isValid() && !newLine && isBlank(below)) {
        cursor.setPosition(below.position());
    } else {
        cursor.setPosition(last.position() + last.length() - 1);
        cursor.insertBlock();
    }
    editor.setTextCursor(cursor);
}

void caretBehindText(TextView editor)
{
    QTextBlock last = editor.document()->lastBlock();
    while (last.isValid() && isBlank(last))
        last = last.previous();
    if (last.isValid()) {
        caretToLineBelow(editor, last);
    } else {
        QTextCursor cursor(editor.document());
        editor.setTextCursor(cursor);
    }
}
