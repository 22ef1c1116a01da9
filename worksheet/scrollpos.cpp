#include "worksheet/scrollpos.h"

#include <QAbstractScrollArea>
#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextDocument>

namespace modRTFtxtHighlight {

ScrollPoint saveScrollPos(TextView editor, bool lock)
{
    QAbstractScrollArea& area = *editor.widget();
    if (lock)
        area.setUpdatesEnabled(false);
    return {area.horizontalScrollBar()->value(), area.verticalScrollBar()->value()};
}

void restoreScrollPos(TextView editor, ScrollPoint point)
{
    // A rich-text document lays itself out lazily; the scroll ranges must fit the new text
    // first. A plain-text layout keeps its size as it goes.
    editor.document()->documentLayout()->documentSize();
    QAbstractScrollArea& area = *editor.widget();
    area.horizontalScrollBar()->setValue(point.x);
    area.verticalScrollBar()->setValue(point.y);
    area.setUpdatesEnabled(true);
}

} // namespace modRTFtxtHighlight
