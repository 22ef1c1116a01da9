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

// A chord that a window manager takes for itself (turning to another window, another desktop,
// its menus): Alt or Meta with Tab, Alt with Escape, Ctrl+Alt with an arrow, anything with Meta.
// It is never typing.
bool isWindowManagerChord(const QKeyEvent& key);
