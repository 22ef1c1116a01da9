#pragma once

#include "platform/ui/keychord.h"
#include "worksheet/editorkeys.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>

#include <vector>

struct EvalState;
class MatrixTextForm;

// The graphical formula display beside the worksheet, as Enter feeds it.
class FormulaDisplay {
public:
    virtual ~FormulaDisplay() = default;
    virtual bool isShown() const = 0;
    virtual void showFormulaImage(const QString& formula, const QString& result) = 0;
};

// The worksheet editor txtF: formulas one per line; Enter evaluates the caret line and writes
// the result as a new line below it. The handlers take key codes and character codes by
// reference, so that a handler can swallow a key by setting it to 0; the keypad drives the
// same handlers through the main window. The text is laid out without wrapping, so every
// line the editor shows is one line of the worksheet; only the lines in view are laid out, and
// a line again only when it changes, so the cost of an edit does not grow with the text.
class WorksheetEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit WorksheetEditor(EvalState& state, QWidget* parent = nullptr);
    ~WorksheetEditor() override;

    EvalState& evalState() const { return state_; }
    // The text form of matrix results; none writes no line for a matrix.
    void setMatrixTextForm(MatrixTextForm* form) { matrixText_ = form; }
    MatrixTextForm* matrixTextForm() const { return matrixText_; }
    void setFormulaDisplay(FormulaDisplay* display) { formulaDisplay_ = display; }
    FormulaDisplay* formulaDisplay() const { return formulaDisplay_; }

    // Key down: remembers the modifiers; Ctrl+Z and Ctrl+Y ask for undo and redo.
    void keyDown(int& keyCode, int& shift);
    // A character: Enter (13) evaluates the caret line unless a modifier was held or the text
    // is blank; every character then passes the key filter and is typed.
    void keyPress(int& keyAscii);
    // Key up: the shortcuts, then the line numbers are redrawn.
    void keyUp(int& keyCode, int& shift);
    // The caret moved: reports the caret's line and column (from 1); nothing while a line is
    // evaluated.
    void selChange();
    // The whole text in one font; keepView keeps the visible part of the text in place.
    void highlightRTF(const QString& fontName, int fontSize, bool keepView);

    // Types text at the caret as its keys would, through the key filter, but evaluates nothing:
    // each "\r" (a typed Enter) ends the line and starts a new one.
    void typeUnevaluated(const QString& text);

    // The next text typed (or Enter) opens a line of its own behind the caret first, as long as
    // the caret and the text stay as they are now; until then the text stays as it came in.
    void openLineOnTyping();

    // The program ends before the worksheet is seen: its long lines are not laid out any more
    // (each takes seconds for a line of megabytes).
    void holdLongLines();

    // While a message about the caret's place is open during an evaluation: the editor paints,
    // draws the caret though the message has the keys, and reports the caret's place.
    void setCaretShownForMessage(bool shown);

    bool modifierHeld() const { return modifierHeld_; }
    void setModifierHeld(bool held) { modifierHeld_ = held; }
    // True while Enter evaluates a line.
    bool evalRunning() const { return evalRunning_; }

    // Lines as the editor lays them out, from 0; lIndex is a worksheet position.
    int LineCount() const;
    int LineForCharacterIndex(int lIndex) const;
    int FirstVisibleLine() const;

    // A laid-out line that shows in the viewport, in viewport coordinates.
    struct VisibleLine {
        int number = 0; // from 0
        int top = 0;
        int ascent = 0;
        int height = 0;
    };
    std::vector<VisibleLine> visibleLines() const;

signals:
    void caretMoved(int line, int column);
    void commandRequested(editorKeys::EditorCommand command);
    // The pop-up menu items are to be set for the editor (true) or for no editor (false).
    void popupRefresh(bool forEditor);
    void mouseMovedOver();
    // The line numbers are to be redrawn.
    void linesChanged();
    // Enter is about to evaluate the line: the sheet stands as the user left it.
    void evaluationStarts();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Lines that are not wrapped do not depend on the width: a new width lays out nothing again.
    void resizeEvent(QResizeEvent* event) override;
    // The caret does not blink in a long line: each blink would draw the whole line again.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Paste, drop and the middle button take the plain text, read once: another program may
    // serve its clipboard only once or not at all.
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void finishKey(int& keyAscii);
    // The caret line's text before the selection: what a typed character follows.
    QString linePrefix() const;
    void typeCharacter(int keyAscii);
    // Opens the line asked for by openLineOnTyping when caret and text are still as they were.
    bool openPendingLine();

    EvalState& state_;
    KeyChord chord_;
    MatrixTextForm* matrixText_ = nullptr;
    FormulaDisplay* formulaDisplay_ = nullptr;
    bool modifierHeld_ = false;
    bool evalRunning_ = false;
    bool caretShownForMessage_ = false;
    bool updatesBeforeMessage_ = true;
    QObject* caretBlinker_ = nullptr; // the text control behind the editor, which blinks the caret
    QElapsedTimer lastDoubleClick_;   // the control's triple-click timer runs after it
    int openLineAt_ = -1;
    int openLineLength_ = -1;
    QChar typedMark_; // the decimal mark typed for the character finishKey gave, when it differs
};
