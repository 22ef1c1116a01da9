/*
 * Stores copies of key events in one queue and settles which of them are dropped, handed on or
 * turned into text. Keys enter through keep(), which places them by their order number. The Escape
 * methods then remove entries by their asTyped flag, and takeFirst() and takeText() drain what
 * remains, as events or as a string.
 */
#include "platform/ui/keptkeys.h"

#include <QEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

bool isEscape(const QEvent& event, QEvent::Type type)
{
    return event.type() == type && static_cast<const QKeyEvent&>(event).key() == Qt::Key_Escape;
}

} // namespace

bool writesText(const QEvent& event)
{
    if (event.type() == QEvent::InputMethod)
        return !static_cast<const QInputMethodEvent&>(event).commitString().isEmpty();
    if (event.type() != QEvent::KeyPress)
        return false;
    const auto& key = static_cast<const QKeyEvent&>(event);
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = key.text();
    // Enter, Tab and Backspace carry control characters as their text, so being non-empty is not
    // enough: "\r" fails isPrint().
    return !text.isEmpty() && text.front().isPrint();
}

void KeptKeys::keep(QObject* target, const QEvent& event, bool asTyped, quint64 order)
{
    auto at = keys_.end();
    // Walks back past later keys only: with 5 and 9 kept, 7 goes between them. Equal numbers keep
    // their arrival order, and a kept key of order 0 stops the walk.
    if (order != 0)
        while (at != keys_.begin() && std::prev(at)->order > order)
            --at;
    keys_.insert(at, {target, std::unique_ptr<QEvent>(event.clone()), asTyped, order});
}

bool KeptKeys::anyAsTyped() const
{
    return std::any_of(keys_.begin(), keys_.end(), [](const Key& key) { return key.asTyped; });
}

bool KeptKeys::anyWrites() const
{
    return std::any_of(keys_.begin(), keys_.end(),
                       [](const Key& key) { return writesText(*key.event); });
}

qsizetype KeptKeys::dropForEscape()
{
    return qsizetype(std::erase_if(keys_, [](const Key& key) { return !key.asTyped; }));
}

std::vector<KeptKeys::Key> KeptKeys::takeLastEscape()
{
    std::vector<Key> escape;
    const auto pressed = std::find_if(keys_.rbegin(), keys_.rend(), [](const Key& key) {
        return !key.asTyped && isEscape(*key.event, QEvent::KeyPress);
    });
    if (pressed == keys_.rend())
        return escape;
    escape.push_back(std::move(*pressed));
    // base() points one past the Escape, so its moved-out entry goes too; the test reads only
    // asTyped because that entry's event is now null. The erase must precede the next search,
    // which dereferences every event it checks.
    const auto before = std::remove_if(keys_.begin(), pressed.base(),
                                       [](const Key& key) { return !key.asTyped; });
    keys_.erase(before, pressed.base());
    // Droppable keys before the Escape are gone, so a release found here came after it.
    const auto released = std::find_if(keys_.begin(), keys_.end(), [](const Key& key) {
        return !key.asTyped && isEscape(*key.event, QEvent::KeyRelease);
    });
    if (released != keys_.end()) {
        escape.push_back(std::move(*released));
        keys_.erase(released);
    }
    return escape;
}

KeptKeys::Key KeptKeys::takeFirst()
{
    Key key = std::move(keys_.front());
    keys_.pop_front();
    return key;
}

void KeptKeys::retarget(QObject* to)
{
    for (Key& key : keys_)
        key.target = to;
}

QString KeptKeys::takeText(const QObject* to)
{
    QString text;
    for (const Key& key : std::exchange(keys_, {})) {
        // A target whose widget was deleted reads as null, so its keys count as meant for no
        // widget.
        if (key.target && key.target != to)
            continue;
        if (key.event->type() == QEvent::InputMethod) {
            text += static_cast<const QInputMethodEvent&>(*key.event).commitString();
            continue;
        }
        if (key.event->type() != QEvent::KeyPress)
            continue;
        const auto& press = static_cast<const QKeyEvent&>(*key.event);
        if (press.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            continue;
        if (press.key() == Qt::Key_Return || press.key() == Qt::Key_Enter)
            text += u'\r';
        else if (press.key() == Qt::Key_Backspace) {
            // A Backspace never crosses an Enter: "ab", Enter, Backspace, "c" gives "ab\rc".
            if (!text.isEmpty() && text.back() != u'\r')
                text.chop(1);
        } else if (writesText(press))
            text += press.text();
    }
    return text;
}
