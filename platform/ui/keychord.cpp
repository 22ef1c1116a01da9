#include "platform/ui/keychord.h"

void KeyChord::pressed(const QKeyEvent& press)
{
    if (!press.isAutoRepeat())
        held_.insert(press.key(), press.modifiers());
}

Qt::KeyboardModifiers KeyChord::released(const QKeyEvent& release)
{
    const auto it = held_.constFind(release.key());
    if (it == held_.cend())
        return release.modifiers();
    const Qt::KeyboardModifiers held = *it;
    if (!release.isAutoRepeat())
        held_.erase(it);
    return held;
}

bool isWindowManagerChord(const QKeyEvent& key)
{
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    switch (key.key()) {
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Alt:
    case Qt::Key_Control:
    case Qt::Key_Shift:
        return false; // a modifier alone chooses nothing
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return (mods & (Qt::AltModifier | Qt::MetaModifier)) != 0;
    case Qt::Key_Escape:
        return (mods & Qt::AltModifier) != 0;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        if ((mods & (Qt::ControlModifier | Qt::AltModifier))
            == (Qt::ControlModifier | Qt::AltModifier))
            return true;
        break;
    default: break;
    }
    return (mods & Qt::MetaModifier) != 0;
}
