/*
 * Keeps the modifiers of a key's press until its real release.
 */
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
    // Auto-repeat may send releases while the key is still down; the entry stays.
    if (!release.isAutoRepeat())
        held_.erase(it);
    return held;
}
