#include "worksheet/scrollpos.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextEdit>

namespace modRTFtxtHighlight {

ScrollPoint saveScrollPos(QTextEdit& editor, bool lock)
{
    if (lock)
        editor.setUpdatesEnabled(false);
    return {editor.horizontalScrollBar()->value(), editor.verticalScrollBar()->value()};
}

void restoreScrollPos(QTextEdit& editor, ScrollPoint point)
{
    // The document lays itself out lazily; the scroll ranges must fit the new text first.
    editor.document()->documentLayout()->documentSize();
    editor.horizontalScrollBar()->setValue(point.x);
    editor.verticalScrollBar()->setValue(point.y);
    editor.setUpdatesEnabled(true);
}

} // namespace modRTFtxtHighlight
