#include "worksheet/longlinelayout.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

LongLineLayout::LongLineLayout(QTextDocument* document) : QPlainTextDocumentLayout(document)
{
}

QRectF LongLineLayout::blockBoundingRect(const QTextBlock& block) const
{
    if (held_ && block.isValid() && block.length() > kLongLine && block.layout()->lineCount() == 0)
        return {};
    return QPlainTextDocumentLayout::blockBoundingRect(block);
}

void LongLineLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    QTextDocument* doc = document();
    const QTextBlock first = doc->findBlock(from);
    const QTextBlock last = doc->findBlock(std::max(0, from + charsRemoved + charsAdded - 1));
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        if (block.length() > kLongLine)
            block.layout()->setCacheEnabled(true);
        if (block == last)
            break;
    }
    // The base class lays out a line changed on its own at once; a long one waits until it
    // is asked for (painted, the caret placed), which lays it out then.
    if (first == last && first.isValid() && first.length() > kLongLine &&
        doc->blockCount() == blockCount_) {
        QTextBlock(first).clearLayout();
        requestUpdate();
        return;
    }
    blockCount_ = doc->blockCount();
    QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
}
