#pragma once

#include <QString>

#include "worksheet/textview.h"

// The text primitives every insertion into a text control and every read of a selection goes
// through, and the clipboard commands built on them. Texts join lines with CR LF.
namespace textcommands {

// Replaces the selection by text, or inserts it at the caret; the caret ends behind it and the
// view does not scroll.
void pasteTxt(TextView editor, const QString& text);

// The selected text; with remove it is taken out of the text. The selection ends empty with
// the caret at its start.
QString takeSelText(TextView editor, bool remove);

// all: select the whole text; otherwise an empty selection at the selection start.
void selectAllText(TextView editor, bool all);

// The clipboard's plain text pasted over the selection (nothing but the removal when the
// clipboard is empty); the selection copied or cut to the clipboard as plain text.
void pasteFromClipboard(TextView editor);
void copyToClipboard(TextView editor);
void cutToClipboard(TextView editor);

} // namespace textcommands
