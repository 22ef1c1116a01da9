#include "worksheet/worksheeteditor.h"

#include <utility>

#include "worksheet/documentformat.h"

#include "worksheet/crlfpositions.h"
#include "worksheet/highlighter.h"
#include "worksheet/lineevaluation.h"
#include "worksheet/linehelpers.h"
#include "worksheet/longlinelayout.h"
#include "worksheet/scrollpos.h"
#include "worksheet/textcommands.h"

#include "platform/ui/escapepoller.h"
#include "services/numberformat.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

using editorKeys::EditorCommand;

namespace {

// Text that a key types: printable characters without Ctrl or Alt (those combinations are
// commands and menu mnemonics).
bool typesText(const QKeyEvent& event)
{
    const QString text = event.text();
    if (text.isEmpty() || (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
}

bool isAltLetter(const QKeyEvent& event)
{
    return (event.modifiers() & Qt::AltModifier) && !event.text().isEmpty() &&
           event.text().front().isPrint();
}

// Keys whose standard meaning in a text editor the worksheet replaces by its own: undo and
// redo go to the main window, select all comes with the key release.
bool isReplacedShortcut(QKeyEvent& event)
{
    return event.matches(QKeySequence::Undo) || event.matches(QKeySequence::Redo)
           || event.matches(QKeySequence::SelectAll);
}

// The laid-out line of the block that holds the position in it (0 for a block not laid out).
int lineInBlock(const QTextBlock& block, int positionInBlock)
{
    const QTextLayout* layout = block.layout();
    if (!layout || layout->lineCount() == 0)
        return 0;
    const QTextLine line = layout->lineForTextPosition(positionInBlock);
    return line.isValid() ? line.lineNumber() : 0;
}

} // namespace

WorksheetEditor::WorksheetEditor(EvalState& state, QWidget* parent)
    : QPlainTextEdit(parent), state_(state)
{
    setObjectName(QStringLiteral("txtF"));
    // Formulas read from left to right, whatever script a comment is in: the direction is
    // not looked for in each line again (a long line of digits and signs has none to find).
    auto* doc = new QTextDocument(this);
    doc->setDocumentLayout(new LongLineLayout(doc));
    QTextOption option = doc->defaultTextOption();
    option.setTextDirection(Qt::LeftToRight);
    doc->setDefaultTextOption(option);
    setDocument(doc);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setUndoRedoEnabled(false);
    for (QObject* child : children()) {
        if (child->inherits("QWidgetTextControl")) {
            caretBlinker_ = child;
            child->installEventFilter(this);
        }
    }
    setContextMenuPolicy(Qt::PreventContextMenu);
    viewport()->setMouseTracking(true);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &WorksheetEditor::selChange);
    connect(this, &QPlainTextEdit::selectionChanged, this, &WorksheetEditor::selChange);
}

WorksheetEditor::~WorksheetEditor() = default;

void WorksheetEditor::keyDown(int& keyCode, int& shift)
{
    modifierHeld_ = shift != 0;
    if (shift == editorKeys::kCtrl && (keyCode == 'Z' || keyCode == 'Y')) {
        const EditorCommand command = keyCode == 'Z' ? EditorCommand::Undo : EditorCommand::Redo;
        keyCode = 0;
        emit commandRequested(command);
    }
}

void WorksheetEditor::keyPress(int& keyAscii)
{
    // A key that reaches the editor while its line is evaluated (the keypad, a dialog's
    // event loop) would change the text the evaluation writes into.
    if (evalRunning_) {
        keyAscii = 0;
        return;
    }
    ComBas::NumberDisplay& display = ComBas::numberDisplay();
    const bool comma = display.decimalMode == 1;
    display.displayDecimal = comma ? u',' : u'.';
    display.otherDecimal = comma ? u'.' : u',';

    if (keyAscii == editorKeys::kEnter && !modifierHeld_ && hasContent(*document())) {
        if (EvaluationGuard::busy()) {
            keyAscii = 0; // one evaluation at a time
        } else {
            emit evaluationStarts();
            evalRunning_ = true;
            {
                EvaluationGuard guard;
                LineEvaluation(*this).run(keyAscii);
            }
            evalRunning_ = false;
            selChange(); // the caret moves of the evaluation went unreported
        }
    }
    finishKey(keyAscii);
    if (keyAscii != 0)
        typeCharacter(keyAscii);
}

void WorksheetEditor::typeUnevaluated(const QString& text)
{
    if (text.isEmpty() || evalRunning_)
        return;
    if (openPendingLine() && text.front() == QChar(editorKeys::kEnter))
        typeUnevaluated(text.mid(1)); // the Enter asked for the new line, which is there now
    else
        for (const QChar c : text) {
            int keyAscii = c.unicode();
            finishKey(keyAscii);
            if (keyAscii != 0)
                typeCharacter(keyAscii);
        }
}

// The key filter that every character passes, after an evaluation as well.
void WorksheetEditor::finishKey(int& keyAscii)
{
    setUpdatesEnabled(true);
    const bool asTyped = (keyAscii == '.' || keyAscii == ',' || keyAscii == '*') &&
                         editorKeys::keepsTyped(linePrefix(), linePrefix().size());
    const int typed = keyAscii;
    keyAscii = editorKeys::filterKey(keyAscii, ComBas::numberDisplay().decimalMode, asTyped);
    typedMark_ = (typed == '.' || typed == ',') && keyAscii != typed ? QChar(typed) : QChar();
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    evalRunning_ = false;
    viewport()->update();
}

QString WorksheetEditor::linePrefix() const
{
    const QTextCursor caret = textCursor();
    return caret.block().text().left(caret.selectionStart() - caret.block().position());
}

void WorksheetEditor::typeCharacter(int keyAscii)
{
    QTextCursor cursor = textCursor();
    if (keyAscii == editorKeys::kEnter) {
        cursor.insertBlock();
    } else if (keyAscii >= 32) {
        // The character takes the format before it, but not a typed mark kept there.
        QTextCharFormat format = cursor.charFormat();
        format.clearProperty(editorKeys::kTypedMarkProperty);
        if (!typedMark_.isNull())
            format.setProperty(editorKeys::kTypedMarkProperty, QString(typedMark_));
        cursor.insertText(QString(QChar(keyAscii)), format);
    } else
        return;
    setTextCursor(cursor);
    ensureCursorVisible();
}

void WorksheetEditor::keyUp(int& keyCode, int& shift)
{
    if (const std::optional<EditorCommand> command = editorKeys::keyUpCommand(keyCode, shift))
        emit commandRequested(*command);
    emit linesChanged();
}

void WorksheetEditor::selChange()
{
    if (evalRunning_)
        return;
    const QTextCursor caret = textCursor();
    emit caretMoved(caret.blockNumber() + 1, caret.positionInBlock() + 1);
    emit linesChanged();
}

void WorksheetEditor::holdLongLines()
{
    if (auto* layout = qobject_cast<LongLineLayout*>(document()->documentLayout()))
        layout->setHeld(true);
}

void WorksheetEditor::setCaretShownForMessage(bool shown)
{
    if (shown == caretShownForMessage_)
        return;
    caretShownForMessage_ = shown;
    if (shown) {
        updatesBeforeMessage_ = updatesEnabled();
        setUpdatesEnabled(true);
        const QTextCursor caret = textCursor();
        emit caretMoved(caret.blockNumber() + 1, caret.positionInBlock() + 1);
    } else {
        setUpdatesEnabled(updatesBeforeMessage_);
    }
    viewport()->update();
}

void WorksheetEditor::highlightRTF(const QString& fontName, int fontSize, bool keepView)
{
    const modRTFtxtHighlight::ScrollPoint view = modRTFtxtHighlight::saveScrollPos(*this, true);
    const QTextCursor caret = textCursor();
    QFont base = document()->defaultFont();
    QTextCharFormat format;
    if (!fontName.isEmpty()) {
        base.setFamily(fontName);
        format.setFontFamilies({fontName});
    }
    if (fontSize > 0) {
        base.setPointSize(fontSize);
        format.setFontPointSize(fontSize);
    }
    mergeIntoDocument(*document(), format);
    if (base != document()->defaultFont()) // a new default font lays out every line again
        document()->setDefaultFont(base);
    setTextCursor(caret);
    if (keepView)
        modRTFtxtHighlight::restoreScrollPos(*this, view);
    else
        setUpdatesEnabled(true);
}

int WorksheetEditor::LineCount() const
{
    return document()->lineCount();
}

int WorksheetEditor::LineForCharacterIndex(int lIndex) const
{
    const int pos = crlf::toCursor(*document(), lIndex);
    const QTextBlock block = document()->findBlock(pos);
    blockBoundingRect(block); // lays out this block alone
    return block.firstLineNumber() + lineInBlock(block, pos - block.position());
}

int WorksheetEditor::FirstVisibleLine() const
{
    const std::vector<VisibleLine> lines = visibleLines();
    return lines.empty() ? 0 : lines.front().number;
}

std::vector<WorksheetEditor::VisibleLine> WorksheetEditor::visibleLines() const
{
    // Only the blocks from the first one in view down to the bottom of the view are laid out.
    const int viewHeight = viewport()->height();
    const QPointF offset = contentOffset();
    std::vector<VisibleLine> lines;
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        if (!block.isVisible())
            continue;
        const QRectF box = blockBoundingGeometry(block).translated(offset);
        if (box.top() >= viewHeight)
            break;
        const QTextLayout* layout = block.layout();
        const int count = std::max(layout->lineCount(), 1);
        for (int i = 0; i < count; ++i) {
            const QTextLine line = layout->lineCount() > i ? layout->lineAt(i) : QTextLine();
            const double top = box.top() + (line.isValid() ? line.y() : 0.0);
            const double height = line.isValid() ? line.height() : box.height();
            if (top + height <= 0)
                continue;
            if (top >= viewHeight)
                return lines;
            lines.push_back({block.firstLineNumber() + i, int(std::lround(top)),
                             int(std::lround(line.isValid() ? line.ascent() : height)),
                             int(std::lround(height))});
        }
    }
    return lines;
}

void WorksheetEditor::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    if (evalRunning_)
        return;
    chord_.pressed(*event);
    const int code = editorKeys::keyCode(event->key());
    int keyCode = code;
    int shift = editorKeys::shiftState(event->modifiers());
    keyDown(keyCode, shift);
    if (code != 0 && keyCode == 0)
        return;
    const bool enter = keyCode == editorKeys::kEnter;
    if ((enter || typesText(*event)) && openPendingLine() && enter)
        return; // Enter asked for the new line, which is there now
    if (enter) {
        int keyAscii = editorKeys::kEnter;
        keyPress(keyAscii);
    } else if (typesText(*event)) {
        const QString text = event->text();
        if (text.size() == 1) {
            int keyAscii = text.front().unicode();
            keyPress(keyAscii);
        } else {
            insertPlainText(editorKeys::filterText(text, ComBas::numberDisplay().decimalMode,
                                                   linePrefix()));
        }
    } else if (isAltLetter(*event)) {
        event->ignore(); // a menu mnemonic, never text
    } else if (!isReplacedShortcut(*event)) {
        QPlainTextEdit::keyPressEvent(event);
    }
}

void WorksheetEditor::openLineOnTyping()
{
    openLineAt_ = textCursor().position();
    openLineLength_ = document()->characterCount(); // colouring leaves it, typing does not
}

bool WorksheetEditor::openPendingLine()
{
    const int at = std::exchange(openLineAt_, -1);
    QTextCursor caret = textCursor();
    if (at < 0 || caret.hasSelection() || caret.position() != at
        || document()->characterCount() != openLineLength_)
        return false;
    caret.insertBlock();
    setTextCursor(caret);
    return true;
}

void WorksheetEditor::keyReleaseEvent(QKeyEvent* event)
{
    if (!evalRunning_ && !event->isAutoRepeat()) {
        int keyCode = editorKeys::keyCode(event->key());
        int shift = editorKeys::shiftState(chord_.released(*event));
        const bool shortcut = editorKeys::keyUpCommand(keyCode, shift).has_value();
        keyUp(keyCode, shift);
        if (shortcut) {
            event->accept(); // handled here, not again by the window
            return;
        }
    }
    QPlainTextEdit::keyReleaseEvent(event);
}

// Text from input methods and dead keys passes the same filter as typed keys.
void WorksheetEditor::inputMethodEvent(QInputMethodEvent* event)
{
    if (evalRunning_) {
        event->accept();
        return;
    }
    const QString filtered =
        editorKeys::filterText(event->commitString(), ComBas::numberDisplay().decimalMode,
                               linePrefix());
    if (filtered == event->commitString()) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent kept(event->preeditString(), event->attributes());
    kept.setCommitString(filtered, event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&kept);
}

void WorksheetEditor::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    if (isVisible())
        emit popupRefresh(true);
}

void WorksheetEditor::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    emit popupRefresh(false);
}

void WorksheetEditor::mousePressEvent(QMouseEvent* event)
{
    QPlainTextEdit::mousePressEvent(event);
    if (event->button() == Qt::RightButton) {
        if (isVisible())
            emit popupRefresh(true);
        emit commandRequested(EditorCommand::EditorPopup);
    }
}

void WorksheetEditor::mouseMoveEvent(QMouseEvent* event)
{
    QPlainTextEdit::mouseMoveEvent(event);
    emit mouseMovedOver();
}

void WorksheetEditor::mouseDoubleClickEvent(QMouseEvent* event)
{
    QPlainTextEdit::mouseDoubleClickEvent(event);
    lastDoubleClick_.start();
}

void WorksheetEditor::mouseReleaseEvent(QMouseEvent* event)
{
    QPlainTextEdit::mouseReleaseEvent(event);
    emit linesChanged();
}

void WorksheetEditor::paintEvent(QPaintEvent* event)
{
    // The lines in view that a change of names left to be coloured when shown.
    if (auto* colouring = document()->findChild<WorksheetHighlighter*>(
            QString(), Qt::FindDirectChildrenOnly)) {
        const QTextBlock first = firstVisibleBlock();
        QTextBlock last = first;
        const double bottom = viewport()->height();
        while (last.next().isValid() &&
               blockBoundingGeometry(last.next()).translated(contentOffset()).top() < bottom)
            last = last.next();
        if (first.isValid())
            colouring->colourRange(first.position(), last.position());
    }
    QPlainTextEdit::paintEvent(event);
    // Without the keys the editor draws no caret of its own.
    if (caretShownForMessage_ && !hasFocus()) {
        const QTextCursor caret = textCursor();
        const QTextBlock block = caret.block();
        if (block.isVisible() && block.layout()) {
            QPainter painter(viewport());
            painter.setPen(palette().text().color());
            block.layout()->drawCursor(
                &painter, blockBoundingGeometry(block).translated(contentOffset()).topLeft(),
                caret.positionInBlock(), cursorWidth());
        }
    }
}

void WorksheetEditor::resizeEvent(QResizeEvent* event)
{
    // A caret line in view stays in view when the editor gets smaller. The viewport has its new
    // size already; before, it was as much taller as the editor was.
    const int shrunk = event->oldSize().isValid()
                           ? event->oldSize().height() - event->size().height()
                           : 0;
    const QRect caret = cursorRect();
    const bool caretWasShown =
        shrunk > 0 && caret.top() >= 0 && caret.bottom() < viewport()->height() + shrunk;
    if (lineWrapMode() != QPlainTextEdit::NoWrap || event->oldSize().width() == event->size().width()) {
        QPlainTextEdit::resizeEvent(event);
    } else {
        // The base class lays out every line again when the width changes.
        QResizeEvent sameWidth(event->size(),
                               QSize(event->size().width(), event->oldSize().height()));
        QPlainTextEdit::resizeEvent(&sameWidth);
    }
    if (caretWasShown && !viewport()->rect().contains(cursorRect()))
        ensureCursorVisible();
}

bool WorksheetEditor::eventFilter(QObject* watched, QEvent* event)
{
    // A caret that moves into a long line starts shown, and stays so. The control's other timer,
    // which ends the time for a triple click, runs only after a double click.
    const bool tripleClickTime =
        lastDoubleClick_.isValid() && lastDoubleClick_.elapsed() <= QApplication::doubleClickInterval();
    if (watched == caretBlinker_ && event->type() == QEvent::Timer && !tripleClickTime &&
        textCursor().block().length() > LongLineLayout::kLongLine)
        return true;
    return QPlainTextEdit::eventFilter(watched, event);
}

bool WorksheetEditor::canInsertFromMimeData(const QMimeData* source) const
{
    return source && source->hasText();
}

void WorksheetEditor::insertFromMimeData(const QMimeData* source)
{
    const QString text = source ? source->text() : QString();
    if (!text.isEmpty())
        textcommands::pasteTxt(*this, text);
}
