#pragma once

#include <QPointer>
#include <QString>

#include <deque>
#include <memory>
#include <vector>

class QEvent;
class QObject;

// The keys typed while the program could not take them (an evaluation ran, a box held them back,
// the program started), in order, each for the widget it was meant for, until they are handed
// on. Which of them an Escape drops, which stand as typed, and what they write when the program
// ends before they are handed on, is decided here.
class KeptKeys {
public:
    struct Key {
        QPointer<QObject> target;
        std::unique_ptr<QEvent> event;
        // Typed while the program started, or while those keys were still handed on: it stands
        // as typed; no Escape drops it, and an Escape among them stops nothing.
        bool asTyped = false;
        // Where it came among the window system's keys (windowsystem::keyOrder); 0: unknown.
        quint64 order = 0;
    };

    bool empty() const { return keys_.empty(); }
    qsizetype size() const { return qsizetype(keys_.size()); }

    // A copy of event, for target (none: where the keyboard is when it is handed on), in the
    // order typed: a key that came (order) before keys kept already goes before them. Qt may
    // deliver keys out of that order: an input method sends the text it composed at once, while
    // the keys read before the key that completed it still wait in Qt's queue.
    void keep(QObject* target, const QEvent& event, bool asTyped, quint64 order = 0);
    bool anyAsTyped() const;
    // Whether a key among them writes text (see writesText).
    bool anyWrites() const;

    // Escape (or a stop) drops the keys typed before it, but those that stand as typed; how many
    // went.
    qsizetype dropForEscape();
    // The last kept Escape that does not stand as typed, with its release where that is kept: it
    // leaves the queue, and so do the keys kept before it that do not stand as typed (it drops
    // them). Empty when there is none.
    std::vector<Key> takeLastEscape();
    // The oldest key; the queue must not be empty.
    Key takeFirst();
    // Every key is for to now.
    void retarget(QObject* to);
    void clear() { keys_.clear(); }

    // The text of the keys for to (or for no widget yet) as typed, all keys leaving the queue:
    // each Enter as "\r", a Backspace taking the character before it back; keys that do not write
    // (commands, Escape, moves) are left out.
    QString takeText(const QObject* to);

private:
    std::deque<Key> keys_;
};

// A key press that writes text (not a command, not Enter or Backspace, not a release), or the text
// of an input method: typing on.
bool writesText(const QEvent& event);
