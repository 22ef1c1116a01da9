#include "worksheet/crlfpositions.h"

#include <QAbstractScrollArea>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextEdit>

#include <algorithm>

namespace crlf {
namespace {

// Worksheet position of the first character of a block: the separator of every block before
// it counts twice.
int startOf(const QTextBlock& block)
{
    return block.position() + block.blockNumber();
}

int lastCursorPos(const QTextDocument& doc)
{
    return doc.characterCount() - 1;
}

} // namespace

int fromCursor(const QTextDocument& doc, int cursorPos)
{
    cursorPos = std::clamp(cursorPos, 0, lastCursorPos(doc));
    return cursorPos + doc.findBlock(cursorPos).blockNumber();
}

int toCursor(const QTextDocument& doc, int pos)
{
    if (pos <= 0)
        return 0;
    // The last block that starts at or before pos.
    int low = 0;
    int high = doc.blockCount() - 1;
    while (low < high) {
        const int mid = (low + high + 1) / 2;
        if (startOf(doc.findBlockByNumber(mid)) <= pos)
            low = mid;
        else
            high = mid - 1;
    }
    const QTextBlock block = doc.findBlockByNumber(low);
    const int textLength = block.length() - 1;
    return block.position() + std::min(pos - startOf(block), textLength);
}

QString withCrLf(QStringView text)
{
    QString all;
    all.reserve(text.size() + text.size() / 16);
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        all.append(text.sliced(from, i - from)).append(lineBreak);
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        from = i + 1;
    }
    return all.append(text.sliced(from));
}

QString text(const QTextDocument& doc)
{
    // The raw text holds the lines with a paragraph separator between them, unless frames (a
    // table) add their marks: then line by line.
    if (doc.rootFrame()->childFrames().isEmpty()) {
        const QString raw = doc.toRawText();
        QString all;
        all.reserve(raw.size() + doc.blockCount() - 1);
        qsizetype from = 0;
        for (qsizetype at; (at = raw.indexOf(QChar::ParagraphSeparator, from)) >= 0; from = at + 1)
            all.append(QStringView(raw).sliced(from, at - from)).append(lineBreak);
        return all.append(QStringView(raw).sliced(from));
    }
    QString all;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (block != doc.begin())
            all += lineBreak;
        all += block.text();
    }
    return all;
}

int length(const QTextDocument& doc)
{
    return lastCursorPos(doc) + doc.blockCount() - 1;
}

Selection selection(TextView editor)
{
    const QTextCursor cursor = editor.textCursor();
    const QTextDocument& doc = *editor.document();
    const int start = fromCursor(doc, cursor.selectionStart());
    return {start, fromCursor(doc, cursor.selectionEnd()) - start};
}

void select(TextView editor, int start, int length)
{
    const QTextDocument& doc = *editor.document();
    QTextCursor cursor = editor.textCursor();
    cursor.setPosition(toCursor(doc, start));
    cursor.setPosition(toCursor(doc, start + std::max(length, 0)), QTextCursor::KeepAnchor);
    editor.setTextCursor(cursor);
}

void placeCaret(TextView editor, int pos)
{
    select(editor, pos, 0);
}

void insert(QTextCursor& cursor, const QString& text, const QTextCharFormat& format)
{
    // The cursor makes a block of each line break (CR LF, a lone CR or LF) in one pass.
    cursor.beginEditBlock();
    cursor.insertText(text, format);
    cursor.endEditBlock();
}

} // namespace crlf
