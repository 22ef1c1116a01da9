#pragma once

#include <QPointer>
#include <QTextEdit>
#include <QWidget>

// The worksheet editor txtF as the main window's frame drives it, until the formula editor takes
// its place: a rich-text editor with the frame's handlers. Keys travel as key codes (F1 = 112,
// Enter = 13, letters as capitals) with a shift state (1 Shift, 2 Ctrl, 4 Alt), passed by
// reference so that a handler can swallow a key by setting it to 0.
class PlainWorksheet : public QTextEdit {
    Q_OBJECT
public:
    explicit PlainWorksheet(QWidget* parent = nullptr);

    void keyDown(int& keyCode, int& shift);
    // Types the character; 13 starts a new line.
    void keyPress(int& keyAscii);
    void keyUp(int& keyCode, int& shift);
    // The caret moved: reports the caret's line and column (from 1).
    void selChange();
    // The content changed. This editor keeps no undo lists of its own.
    void change() {}
    // Bytes held by the undo and redo lists.
    qint32 undoMemorySize() const { return 0; }
    // The whole text in one font; keepView keeps the visible part of the text in place.
    void highlightRTF(const QString& fontName, int fontSize, bool keepView);

    // Key codes of the frame: Qt's key to the code (0 for keys without one), modifiers to the
    // shift state.
    static int keyCode(int qtKey);
    static int shiftState(Qt::KeyboardModifiers modifiers);

signals:
    void caretMoved(int line, int column);
    // A key went up that the frame may handle (F6, F12 ...).
    void keyReleased(int keyCode, int shift);
    // The last key came with Shift, Ctrl or Alt, or without.
    void modifierChanged(bool held);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
};

// The line-number gutter picLines beside the editor: the numbers of the visible lines in the
// editor's font, the lines of the selection in the text colour and the others greyed, and a
// line at its right edge.
class LineGutter : public QWidget {
public:
    explicit LineGutter(QTextEdit* editor, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QTextEdit> editor_;
};
