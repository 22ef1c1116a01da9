/*
 * Inserts, reads and removes text in a control through its TextView, with offsets counted in the
 * CR LF form of the text. The clipboard commands add only the clipboard access to pasteTxt and
 * takeSelText. Those two save the scroll position first and restore it last, so caret moves in
 * between leave the view in place.
 */
#include "worksheet/textcommands.h"

#include "worksheet/crlfpositions.h"
#include "worksheet/scrollpos.h"

#include <QAbstractScrollArea>
#include <QClipboard>
#include <QGuiApplication>
#include <QTextCursor>

namespace textcommands {

void pasteTxt(TextView editor, const QString& text)
{
    const auto point = modRTFtxtHighlight::saveScrollPos(editor, true);
    QTextCursor cursor = editor.textCursor();
    cursor.beginEditBlock();
    // Read before the removal, so the new text takes the format found at the selection.
    const QTextCharFormat format = cursor.charFormat();
    cursor.removeSelectedText();
    crlf::insert(cursor, text, format);
    cursor.endEditBlock();
    editor.setTextCursor(cursor); // the caret behind the inserted text
    modRTFtxtHighlight::restoreScrollPos(editor, point);
}

QString takeSelText(TextView editor, bool remove)
{
    const auto point = modRTFtxtHighlight::saveScrollPos(editor, true);
    const crlf::Selection sel = crlf::selection(editor);
    // A line break counts as two characters: with the lines ab and cd, a selected cd has start 4
    // and length 2.
    const QString selected = crlf::text(*editor.document()).mid(sel.start, sel.length);
    if (remove && sel.length > 0)
        editor.textCursor().removeSelectedText();
    crlf::placeCaret(editor, sel.start);
    modRTFtxtHighlight::restoreScrollPos(editor, point);
    return selected;
}

void selectAllText(TextView editor, bool all)
{
    if (all)
        crlf::select(editor, 0, crlf::length(*editor.document()));
    else
        crlf::placeCaret(editor, crlf::selection(editor).start);
}

void pasteFromClipboard(TextView editor)
{
    pasteTxt(editor, QGuiApplication::clipboard()->text());
}

void copyToClipboard(TextView editor)
{
    QGuiApplication::clipboard()->setText(takeSelText(editor, false));
}

void cutToClipboard(TextView editor)
{
    QGuiApplication::clipboard()->setText(takeSelText(editor, true));
}

} // namespace textcommands
