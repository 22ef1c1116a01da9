#pragma once

#include <QString>

#include <deque>

#include "worksheet/textview.h"

// One state of an editor's text: the caret after the change, the length and the whole text
// (lines joined by CR LF), and where the caret stood when the change began (-1: not known).
class UndoElement {
public:
    qint32 SelStart = 0;
    qint32 TextLen = 0;
    QString Text;
    qint32 CaretBefore = -1;
};

// The span by which two texts differ, found from their common start and common end: in the
// first text the characters [start, start + removed) are replaced by inserted in the second.
struct TextSpan {
    int start = 0;
    int removed = 0;
    QString inserted;
};
TextSpan changedSpan(const QString& from, const QString& to);

// The undo and redo lists of one editor. The editor calls change() on every change of its
// content; undoStep() and redoStep() replay only the span that differs between two states, so
// the rest of the text keeps its formatting and the view does not jump.
class UndoHistory {
public:
    // memoryLimit by undoMemorySize(); 0 keeps every snapshot (the editor windows).
    explicit UndoHistory(qint64 memoryLimit = 5'000'000) : limit_(memoryLimit) {}

    // Snapshot after a change: ends the redo chain and appends the current state. Nothing while
    // undo is disabled or busy, nor when the text is that of the last snapshot (a change of
    // formatting only). A text too large for the memory limit empties both lists. True when a
    // snapshot was taken.
    bool change(TextView editor);

    // One step back or forward; false when there was nothing to do. The editor gets the focus.
    // An undo puts the caret where it stood when the undone change began, a redo where the
    // change left it; a word that a step puts back is selected.
    bool undoStep(TextView editor);
    bool redoStep(TextView editor);

    // The editor calls these on every change of its text and every move of its caret: a caret
    // move between two changes is where the next change begins. Moves while the text differs
    // from the last snapshot (an evaluation writing its result) are not.
    void textChanged() { textPending_ = true; }
    void caretMoved(TextView editor);

    // Sum over both lists of twice the text length plus one.
    qint64 undoMemorySize() const;
    // Drops the oldest snapshots of both lists while the size exceeds the limit.
    void trimUndoLists();

    // The last change found the text too large for the memory limit: no steps are kept.
    bool overLimit() const { return overLimit_; }
    bool canUndo() const { return undoList_.size() > 1; }
    bool canRedo() const { return !redoList_.empty(); }
    const std::deque<UndoElement>& undoList() const { return undoList_; }
    const std::deque<UndoElement>& redoList() const { return redoList_; }
    void clear();

    // Off while a step changes the text; set again at the end of every step.
    bool undoEnabled = true;
    // Set by the caller while its own handlers change the editor (the selection handler); the
    // change handler ignores changes meanwhile.
    bool undoBusy = false;

private:
    static TextSpan replay(TextView editor, const QString& current, const QString& target);
    void placeAfterStep(TextView editor, const TextSpan& span, int caret, int length, bool undo);

    std::deque<UndoElement> undoList_;
    std::deque<UndoElement> redoList_;
    qint64 limit_;
    bool overLimit_ = false;
    qint32 caretSeen_ = -1;   // where the caret stands in the last snapshot's text
    bool textPending_ = false; // the text changed since the last snapshot
};
