#pragma once

#include "matrixstore/dataexchange.h"

#include <QPointer>
#include <QString>

#include <optional>
#include <vector>

class EditorHost;
class frmEditor;
struct EvalState;

// Opening the plain-text editor windows, their text files, and a window's text made a matrix.
namespace modTextEditor {

// The program's editor windows as their owner keeps them: the slots (a slot holds a window or
// nothing), the slot used last, and what the windows need of the main window.
struct EditorWindows {
    std::vector<QPointer<frmEditor>>& forms;
    int& curEditor;
    EditorHost& host;
};

// index -1: a new window in the first slot without a loaded window (a slot is added when all
// hold one); any other index: the window in slot curEditor, created there when that slot is
// empty. The window shows text (a non-empty text is its first undo state) and carries tag,
// which its caption names, and the labels of the matrix the text shows.
frmEditor* showTextEditor(const EditorWindows& windows, int index, const QString& text,
                          const QString& tag, const ColumnLabels& labels = {});

// The line break a text uses first (CR LF, LF or CR); CR LF for a text without one.
QString lineBreakOf(const QString& text);

// The whole file decoded as plain text; nullopt when the read was given up after a failure
// that the user was told about (Retry reads again).
std::optional<QString> readTextFile(const QString& path);
// Replaces the file by the text as plain text; false when the write was given up after a
// failure that the user was told about (Retry writes again). The old file stays whole then.
bool writeTextFile(const QString& path, const QString& text);

// Stores the text as a matrix under name, read as load("#") reads the clipboard, without
// touching the clipboard. An empty or blank name gives "ans"; a name the worksheet's
// assignment refuses is refused with that assignment's text. Failures are shown to the user;
// true when the matrix was stored. The labels of the matrix the text was shown for go to the new
// one when it has as many columns.
bool variableFromText(EvalState& state, const QString& text, const QString& name,
                      const ColumnLabels& labels = {});

} // namespace modTextEditor
