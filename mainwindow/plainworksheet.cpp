/*
 * Provides the text editor of the worksheet and the strip of line numbers beside it. The editor
 * translates Qt's key events into numeric codes, runs them through its handlers and then lets
 * QTextEdit do the editing. Caret moves and key releases go out as signals. The strip holds no
 * copy of the text: it reads the editor's document, selection and scroll position each time it
 * paints.
 */
#include "mainwindow/plainworksheet.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>

PlainWorksheet::PlainWorksheet(QWidget* parent) : QTextEdit(parent)
{
    setObjectName(QStringLiteral("txtF"));
    setAcceptRichText(true);
    setLineWrapMode(QTextEdit::NoWrap);
    connect(this, &QTextEdit::cursorPositionChanged, this, &PlainWorksheet::selChange);
    connect(this, &QTextEdit::textChanged, this, &PlainWorksheet::change);
}

int PlainWorksheet::keyCode(int qtKey)
{
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 112 + (qtKey - Qt::Key_F1);
    // Qt's values for these keys equal their character codes, so A is 65 and needs no table.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey;
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: return 0;
    }
}

int PlainWorksheet::shiftState(Qt::KeyboardModifiers modifiers)
{
    // The bits add up: Ctrl with Shift gives 3.
    return (modifiers.testFlag(Qt::ShiftModifier) ? 1 : 0) |
           (modifiers.testFlag(Qt::ControlModifier) ? 2 : 0) |
           (modifiers.testFlag(Qt::AltModifier) ? 4 : 0);
}

void PlainWorksheet::keyDown(int& keyCode, int& shift)
{
    Q_UNUSED(keyCode);
    emit modifierChanged(shift != 0);
}

void PlainWorksheet::keyPress(int& keyAscii)
{
    // Codes below 32 other than 13 insert nothing.
    if (keyAscii == 13)
        textCursor().insertBlock();
    else if (keyAscii >= 32)
        insertPlainText(QString(QChar(keyAscii)));
}

void PlainWorksheet::keyUp(int& keyCode, int& shift)
{
    emit keyReleased(keyCode, shift);
}

void PlainWorksheet::selChange()
{
    const QTextCursor caret = textCursor();
    // Qt counts blocks and positions from 0, so the start of the text is reported as 1, 1.
    emit caretMoved(caret.blockNumber() + 1, caret.positionInBlock() + 1);
}

void PlainWorksheet::highlightRTF(const QString& fontName, int fontSize, bool keepView)
{
    const int scrollX = horizontalScrollBar()->value();
    const int scrollY = verticalScrollBar()->value();
    const QTextCursor caret = textCursor();
    // Only the properties set here are merged, so an empty name or a size of 0 leaves that part of
    // the existing formatting alone.
    QTextCharFormat format;
    if (!fontName.isEmpty())
        format.setFontFamilies({fontName});
    if (fontSize > 0)
        format.setFontPointSize(fontSize);
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    all.mergeCharFormat(format);
    QFont base = font();
    if (!fontName.isEmpty())
        base.setFamily(fontName);
    if (fontSize > 0)
        base.setPointSize(fontSize);
    // The default font covers text that has no font of its own in its format.
    document()->setDefaultFont(base);
    setTextCursor(caret);
    // Setting the cursor can scroll the view, so the old scroll values are put back last.
    if (keepView) {
        horizontalScrollBar()->setValue(scrollX);
        verticalScrollBar()->setValue(scrollY);
    }
}

void PlainWorksheet::keyPressEvent(QKeyEvent* event)
{
    int code = keyCode(event->key());
    int shift = shiftState(event->modifiers());
    keyDown(code, shift);
    // A code of 0 means swallowed only if the key had a code to begin with. Keys without one also
    // arrive as 0 and must still reach QTextEdit.
    if (code == 0 && keyCode(event->key()) != 0) {
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
    event->accept(); // the editor's keys are its own: they do not reach the window as well
}

void PlainWorksheet::keyReleaseEvent(QKeyEvent* event)
{
    int code = keyCode(event->key());
    int shift = shiftState(event->modifiers());
    // A held key sends repeated releases; only the real one is reported.
    if (code != 0 && !event->isAutoRepeat())
        keyUp(code, shift);
    QTextEdit::keyReleaseEvent(event);
    event->accept();
}

LineGutter::LineGutter(QTextEdit* editor, QWidget* parent) : QWidget(parent), editor_(editor)
{
    setObjectName(QStringLiteral("picLines"));
    setAutoFillBackground(false);
    // Scrolling, caret moves and edits each change what the strip shows, so each asks for a
    // repaint.
    if (editor) {
        connect(editor->verticalScrollBar(), &QScrollBar::valueChanged, this,
                qOverload<>(&QWidget::update));
        connect(editor, &QTextEdit::cursorPositionChanged, this, qOverload<>(&QWidget::update));
        connect(editor, &QTextEdit::textChanged, this, qOverload<>(&QWidget::update));
    }
}

void LineGutter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    const QColor shadow = palette().color(QPalette::Dark);
    if (editor_) {
        painter.setFont(font());
        // Without a selection both ends are the caret, so its line alone gets the text colour.
        const QTextCursor caret = editor_->textCursor();
        const int firstSelected =
            editor_->document()->findBlock(caret.selectionStart()).blockNumber();
        const int lastSelected = editor_->document()->findBlock(caret.selectionEnd()).blockNumber();
        const QAbstractTextDocumentLayout* layout = editor_->document()->documentLayout();
        const int scroll = editor_->verticalScrollBar()->value();
        // Converts from the viewport to the strip, assuming both widgets have the same parent.
        // With the editor and the strip at 30 and the viewport at 1, the offset is 1, and a block
        // at 200 scrolled by 150 is drawn at 51.
        const int offset = editor_->viewport()->y() + editor_->y() - y();
        const int lineHeight = painter.fontMetrics().height();
        for (QTextBlock block = editor_->document()->begin(); block.isValid();
             block = block.next()) {
            const int top = int(layout->blockBoundingRect(block).top()) - scroll + offset;
            // Blocks run from top to bottom, so the first one below the strip ends the loop, while
            // those above it are only skipped.
            if (top > height())
                break;
            if (top + lineHeight < 0)
                continue;
            const int n = block.blockNumber();
            painter.setPen(n >= firstSelected && n <= lastSelected
                               ? palette().color(QPalette::WindowText)
                               : shadow);
            painter.drawText(QRect(0, top, width() - 4, lineHeight),
                             Qt::AlignRight | Qt::AlignVCenter, QString::number(n + 1));
        }
    }
    painter.setPen(shadow);
    painter.drawLine(width() - 1, 0, width() - 1, height());
}
