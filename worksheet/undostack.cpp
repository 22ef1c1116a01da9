#include "worksheet/undostack.h"

#include "worksheet/crlfpositions.h"

#include <QAbstractScrollArea>
#include <QTextCursor>

#include <algorithm>

TextSpan changedSpan(const QString& from, const QString& to)
{
    const int shorter = int(std::min(from.size(), to.size()));
    int head = 0;
    while (head < shorter && from[head] == to[head])
        ++head;
    int tail = 0;
    while (tail < shorter - head && from[from.size() - 1 - tail] == to[to.size() - 1 - tail])
        ++tail;
    // A span never starts or ends inside a CR LF pair.
    if (head > 0 && from[head - 1] == u'\r')
        --head;
    if (tail > 0 && from[from.size() - tail] == u'\n')
        --tail;
    return {head, int(from.size()) - tail - head, to.mid(head, to.size() - tail - head)};
}

bool UndoHistory::change(TextView editor)
{
    if (!undoEnabled || undoBusy)
        return false;
    // A text above the limit is no snapshot that could be kept, and it would drop all the
    // others: they go without the text being made (a large worksheet stays quick to type in).
    overLimit_ = limit_ > 0 && 2 * qint64(crlf::length(*editor.document())) + 1 > limit_;
    if (overLimit_) {
        clear();
        return false;
    }
    const QString text = crlf::text(*editor.document());
    if (!undoList_.empty() && undoList_.back().Text == text)
        return false;
    undoBusy = true;
    redoList_.clear();
    undoList_.push_back({crlf::selection(editor).start, qint32(text.size()), text});
    trimUndoLists();
    undoBusy = false;
    return true;
}

TextSpan UndoHistory::replay(TextView editor, const QString& current, const QString& target)
{
    const TextSpan span = changedSpan(current, target);
    QTextCursor cursor = editor.textCursor();
    cursor.beginEditBlock();
    cursor.setPosition(crlf::toCursor(*editor.document(), span.start));
    cursor.setPosition(crlf::toCursor(*editor.document(), span.start + span.removed),
                       QTextCursor::KeepAnchor);
    const QTextCharFormat format = cursor.charFormat();
    cursor.removeSelectedText();
    crlf::insert(cursor, span.inserted, format);
    cursor.endEditBlock();
    // A restored word is selected; a single character or a line break leaves the caret behind.
    if (span.inserted.size() > 1 && span.inserted != crlf::lineBreak)
        crlf::select(editor, span.start, int(span.inserted.size()));
    else
        crlf::placeCaret(editor, span.start + int(span.inserted.size()));
    return span;
}

bool UndoHistory::undoStep(TextView editor)
{
    const bool run = undoEnabled && undoList_.size() >= 2;
    if (run) {
        undoEnabled = false;
        UndoElement cur = std::move(undoList_.back());
        undoList_.pop_back();
        replay(editor, crlf::text(*editor.document()), undoList_.back().Text);
        redoList_.push_back(std::move(cur));
    }
    undoEnabled = true;
    editor.widget()->setFocus();
    return run;
}

bool UndoHistory::redoStep(TextView editor)
{
    const bool run = undoEnabled && !redoList_.empty();
    if (run) {
        undoEnabled = false;
        UndoElement top = std::move(redoList_.back());
        redoList_.pop_back();
        const TextSpan span = replay(editor, crlf::text(*editor.document()), top.Text);
        // Lines written again (the result of an Enter, a pasted block) are not selected: the
        // caret goes back where the change left it, so the next key neither replaces them nor
        // joins the line above.
        if (span.inserted.contains(crlf::lineBreak))
            crlf::placeCaret(editor, std::clamp(top.SelStart, 0, top.TextLen));
        undoList_.push_back(std::move(top));
    }
    undoEnabled = true;
    editor.widget()->setFocus();
    return run;
}

qint64 UndoHistory::undoMemorySize() const
{
    qint64 size = 0;
    for (const auto* list : {&undoList_, &redoList_})
        for (const UndoElement& e : *list)
            size += 2 * qint64(e.Text.size()) + 1;
    return size;
}

void UndoHistory::trimUndoLists()
{
    if (limit_ <= 0)
        return;
    while (undoMemorySize() > limit_ && !(undoList_.empty() && redoList_.empty())) {
        if (!undoList_.empty())
            undoList_.pop_front();
        if (!redoList_.empty())
            redoList_.pop_front();
    }
}

void UndoHistory::clear()
{
    undoList_.clear();
    redoList_.clear();
}
