#include "worksheet/undostack.h"

#include "worksheet/crlfpositions.h"

#include <QAbstractScrollArea>
#include <QTextCursor>

#include <algorithm>
#include <utility>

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
    const qint32 caret = crlf::selection(editor).start;
    const qint32 before = std::exchange(caretSeen_, caret);
    textPending_ = false;
    if (!undoList_.empty() && undoList_.back().Text == text)
        return false;
    undoBusy = true;
    redoList_.clear();
    undoList_.push_back({caret, qint32(text.size()), text, before});
    trimUndoLists();
    undoBusy = false;
    return true;
}

void UndoHistory::caretMoved(TextView editor)
{
    // A caret that a change moved (its report may come before the change's) is not one the
    // user put there.
    if (textPending_ || !undoEnabled || undoBusy
        || (!undoList_.empty() && crlf::length(*editor.document()) != undoList_.back().TextLen))
        return;
    caretSeen_ = crlf::selection(editor).start;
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
    return span;
}

// Text that is only put back goes in as it was taken: a word selected, a character or a line
// break with the caret behind it. Otherwise the caret goes to caret (-1: not known): for an undo
// where the undone step began, for a redo where it left the caret; a word that an undo puts back
// where that step typed over it is selected.
void UndoHistory::placeAfterStep(TextView editor, const TextSpan& span, int caret, int length,
                                 bool undo)
{
    const int inserted = int(span.inserted.size());
    const bool word = inserted > 1 && !span.inserted.contains(crlf::lineBreak);
    const bool atTheSpan = caret >= span.start && caret <= span.start + inserted;
    if (word && (span.removed == 0 || (undo && (caret < 0 || atTheSpan))))
        crlf::select(editor, span.start, inserted);
    else if ((span.removed > 0 || !undo) && caret >= 0)
        crlf::placeCaret(editor, std::clamp(caret, 0, length));
    else
        crlf::placeCaret(editor, span.start + inserted);
    caretSeen_ = crlf::selection(editor).start;
    textPending_ = false;
}

bool UndoHistory::undoStep(TextView editor)
{
    const bool run = undoEnabled && undoList_.size() >= 2;
    if (run) {
        undoEnabled = false;
        UndoElement cur = std::move(undoList_.back());
        undoList_.pop_back();
        const UndoElement& prev = undoList_.back();
        const TextSpan span = replay(editor, crlf::text(*editor.document()), prev.Text);
        placeAfterStep(editor, span, cur.CaretBefore, prev.TextLen, true);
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
        placeAfterStep(editor, span, top.SelStart, top.TextLen, false);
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
