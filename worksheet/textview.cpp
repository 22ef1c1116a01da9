/*
 * Forwards calls to the Qt text control that the view holds, since QTextEdit and QPlainTextEdit
 * have these methods in common but no shared base that declares them. The constructors set plain_
 * to match the control, and rich() and plain() rely on it to cast area_ back. The forwarding
 * methods test isNull() first, because area_ clears itself when the control is deleted while
 * plain_ keeps its value.
 */
#include "worksheet/textview.h"

#include <QPlainTextEdit>

TextView::TextView(const QTextEdit& editor) : area_(const_cast<QTextEdit*>(&editor)) {}

TextView::TextView(const QPlainTextEdit& editor)
    : area_(const_cast<QPlainTextEdit*>(&editor)), plain_(true) {}

TextView TextView::of(QWidget* widget) {
    // A null widget fails both casts and so gives a null view.
    if (auto* p = qobject_cast<QPlainTextEdit*>(widget)) return *p;
    if (auto* r = qobject_cast<QTextEdit*>(widget)) return *r;
    return {};
}

QTextEdit* TextView::rich() const {
    return plain_ ? nullptr : static_cast<QTextEdit*>(area_.data());
}

QPlainTextEdit* TextView::plain() const {
    return plain_ ? static_cast<QPlainTextEdit*>(area_.data()) : nullptr;
}

QTextDocument* TextView::document() const {
    if (isNull()) return nullptr;
    return plain_ ? plain()->document() : rich()->document();
}

QTextCursor TextView::textCursor() const {
    if (isNull()) return {};
    return plain_ ? plain()->textCursor() : rich()->textCursor();
}

void TextView::setTextCursor(const QTextCursor& cursor) const {
    if (isNull()) return;
    if (plain_)
        plain()->setTextCursor(cursor);
    else
        rich()->setTextCursor(cursor);
}

void TextView::setDocument(QTextDocument* document) const {
    if (isNull()) return;
    if (plain_)
        plain()->setDocument(document);
    else
        rich()->setDocument(document);
}

void TextView::ensureCursorVisible() const {
    if (isNull()) return;
    if (plain_)
        plain()->ensureCursorVisible();
    else
        rich()->ensureCursorVisible();
}

bool TextView::isReadOnly() const {
    // A null view counts as read-only, so a caller that asks first does not try to edit it.
    if (isNull()) return true;
    return plain_ ? plain()->isReadOnly() : rich()->isReadOnly();
}

void TextView::setExtraSelections(const QList<QTextEdit::ExtraSelection>& selections) const {
    if (isNull()) return;
    if (plain_)
        plain()->setExtraSelections(selections);
    else
        rich()->setExtraSelections(selections);
}
