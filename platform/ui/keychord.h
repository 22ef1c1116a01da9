#pragma once

#include <QHash>
#include <QKeyEvent>

// Shortcuts act on a key's release, but a quick chord often lets go of Ctrl before the letter,
// so the release alone no longer carries the modifier. A window records the modifiers held when
// each key went down and judges the release by those.
class KeyChord {
public:
    void pressed(const QKeyEvent& press);
    // The modifiers held when the released key went down; the release's own when its press was
    // not seen here.
    Qt::KeyboardModifiers released(const QKeyEvent& release);

private:
    QHash<int, Qt::KeyboardModifiers> held_;
};
