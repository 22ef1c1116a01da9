#include "worksheet/textcommands.h"

#include "worksheet/crlfpositions.h"
#include "worksheet/scrollpos.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTextCursor>
#include <QTextEdit>

namespace textcommands {

void pasteTxt(QTextEdit& editor, const QString& text)
{
    const auto point = modRTFtxtHighlight::saveScrollPos(editor, true);
    QTextCursor cursor = editor.textCursor();
    cursor.beginEditBlock();
    const QTextCharFormat format = cursor.charFormat();
    cursor.removeSelectedText();
    crlf::insert(cursor, text, format);
    cursor.endEditBlock();
    editor.setTextCursor(cursor); // the caret behind the inserted text
    modRTFtxtHighlight::restoreScrollPos(editor, point);
}

QString takeSelText(QTextEdit& editor, bool remove)
{
    const auto point = modRTFtxtHighlight::saveScrollPos(editor, true);
    const crlf::Selection sel = crlf::selection(editor);
    const QString selected = crlf::text(*editor.document()).mid(sel.start, sel.length);
    if (remove && sel.length > 0)
        editor.textCursor().removeSelectedText();
    crlf::placeCaret(editor, sel.start);
    modRTFtxtHighlight::restoreScrollPos(editor, point);
    return selected;
}

void selectAllText(QTextEdit& editor, bool all)
{
    if (all)
        crlf::select(editor, 0, crlf::length(*editor.document()));
    else
        crlf::placeCaret(editor, crlf::selection(editor).start);
}

void pasteFromClipboard(QTextEdit& editor)
{
    pasteTxt(editor, QGuiApplication::clipboard()->text());
}

void copyToClipboard(QTextEdit& editor)
{
    QGuiApplication::clipboard()->setText(takeSelText(editor, false));
}

void cutToClipboard(QTextEdit& editor)
{
    QGuiApplication::clipboard()->setText(takeSelText(editor, true));
}

} // namespace textcommands
