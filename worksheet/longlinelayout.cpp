#include "worksheet/longlinelayout.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace {

constexpr std::size_t kMeasuredKinds = 8;

} // namespace

LongLineLayout::LongLineLayout(QTextDocument* document) : QPlainTextDocumentLayout(document)
{
}

std::optional<LongLineLayout::LineKind> LongLineLayout::kindOf(const QTextBlock& block) const
{
    LineKind kind;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (kind.format >= 0 && fragment.charFormatIndex() != kind.format)
            return std::nullopt;
        kind.format = fragment.charFormatIndex();
        for (const QChar c : fragment.text()) {
            if (c.unicode() >= 256)
                return std::nullopt;
            kind.characters.set(c.unicode());
        }
    }
    if (kind.format < 0)
        return std::nullopt;
    return kind;
}

bool LongLineLayout::measurable(const QTextBlock& block) const
{
    // The last line holds the document's margin below it; a wrapped line's height follows its
    // text.
    return block.isValid() && block.length() > longLine_ && block.next().isValid() &&
           document()->defaultTextOption().wrapMode() == QTextOption::NoWrap;
}

void LongLineLayout::remember(const QTextBlock& block, const QRectF& rect) const
{
    if (measured_.size() >= kMeasuredKinds || block.layout()->lineCount() != 1)
        return;
    const std::optional<LineKind> kind = kindOf(block);
    if (kind && std::none_of(measured_.begin(), measured_.end(),
                             [&](const Measured& m) { return m.kind == *kind; }))
        measured_.push_back({*kind, rect});
}

QRectF LongLineLayout::blockBoundingRect(const QTextBlock& block) const
{
    const bool notLaidOut =
        block.isValid() && block.length() > longLine_ && block.layout()->lineCount() == 0;
    if (held_ && notLaidOut)
        return {};
    const bool measure = measuring_ && measurable(block);
    if (measure && notLaidOut) {
        if (const std::optional<LineKind> kind = kindOf(block)) {
            for (const Measured& m : measured_)
                if (m.kind == *kind)
                    return m.rect;
        }
    }
    if (notLaidOut && block.length() > kShownCharacters)
        layoutHead(block);
    const QRectF rect = QPlainTextDocumentLayout::blockBoundingRect(block);
    if (measure)
        remember(block, rect);
    return rect;
}

void LongLineLayout::layoutHead(const QTextBlock& block) const
{
    QTextLayout* layout = block.layout();
    // Unwrapped, a line takes the whole text whatever its columns; wrapped anywhere, the first
    // line ends after them, and no other is made.
    QTextOption option = document()->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAnywhere);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    const qreal margin = document()->documentMargin();
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (line.isValid()) {
        line.setLeadingIncluded(true);
        line.setNumColumns(kShownCharacters);
        line.setPosition(QPointF(margin, 0));
    }
    layout->endLayout();
    QTextBlock(block).setLineCount(block.isVisible() ? 1 : 0);
    const qreal width = line.isValid() ? line.naturalTextWidth() + 2 * margin : 0;
    if (width > widestHeadWidth_ || widestHead_ == block.blockNumber()) {
        const QSizeF before = documentSize();
        widestHead_ = block.blockNumber();
        widestHeadWidth_ = width;
        if (documentSize() != before)
            emit const_cast<LongLineLayout*>(this)->documentSizeChanged(documentSize());
    }
}

QSizeF LongLineLayout::documentSize() const
{
    QSizeF size = QPlainTextDocumentLayout::documentSize();
    if (widestHead_ < 0)
        return size;
    const QTextBlock block = document()->findBlockByNumber(widestHead_);
    if (!block.isValid() || block.length() <= kShownCharacters || block.layout()->lineCount() == 0) {
        widestHead_ = -1;
        widestHeadWidth_ = 0;
        return size;
    }
    size.setWidth(std::max(size.width(), widestHeadWidth_));
    return size;
}

void LongLineLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    // A change of formats (a line coloured again) comes as so many characters removed and
    // added: the base class would take their sum for the end of the change and lay out the
    // line after it again too, a long one below a recoloured line among them.
    if (charsRemoved == charsAdded && charsAdded > 0)
        charsRemoved = 0;
    QTextDocument* doc = document();
    const QTextBlock first = doc->findBlock(from);
    const QTextBlock last = doc->findBlock(std::max(0, from + charsRemoved + charsAdded - 1));
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        if (block.length() > longLine_)
            block.layout()->setCacheEnabled(true);
        if (block == last)
            break;
    }
    // The base class lays out a line changed on its own at once; a long one waits until it
    // is asked for (painted, the caret placed), which lays it out then.
    if (first == last && first.isValid() && first.length() > longLine_ &&
        doc->blockCount() == blockCount_) {
        QTextBlock(first).clearLayout();
        requestUpdate();
        return;
    }
    blockCount_ = doc->blockCount();
    // Lines inserted right behind a long line (the caret put on a new line below it) leave its
    // text and its layout as they were: the change begins with the line after it.
    if (charsRemoved == 0 && charsAdded > 0 && first.isValid() && first.length() > longLine_ &&
        from == first.position() + first.length() - 1 && first.layout()->lineCount() > 0) {
        QPlainTextDocumentLayout::documentChanged(from + 1, 0, charsAdded);
        return;
    }
    QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
}

LongLinesHeld::LongLinesHeld(QPlainTextEdit& editor)
    : layout_(qobject_cast<LongLineLayout*>(editor.document()->documentLayout()))
{
    if (!layout_)
        return;
    before_ = layout_->held_;
    layout_->held_ = true;
}

LongLinesHeld::~LongLinesHeld()
{
    if (layout_)
        layout_->held_ = before_;
}

LongLineMeasure::LongLineMeasure(QPlainTextEdit& editor, const QTextBlock& shown)
    : layout_(qobject_cast<LongLineLayout*>(editor.document()->documentLayout()))
{
    if (!layout_ || layout_->held_ || layout_->measuring_ || !shown.isValid()) {
        layout_ = nullptr;
        return;
    }
    // The lines that the view shows when the caret stands below shown, laid out.
    const qreal view = editor.viewport()->height();
    qreal height = 0;
    for (QTextBlock block = shown; block.isValid() && height <= view; block = block.previous()) {
        const QRectF rect = layout_->blockBoundingRect(block);
        height += rect.height();
        if (layout_->measurable(block))
            layout_->remember(block, rect);
    }
    layout_->measuring_ = true;
}

LongLineMeasure::~LongLineMeasure()
{
    if (!layout_)
        return;
    layout_->measuring_ = false;
    layout_->measured_.clear();
}
