#pragma once

#include <QString>

#include "worksheet/textview.h"

class QTextBlock;
class QTextDocument;

// The caret line of a text in which a line break is CR LF. PreviousCrlf and NextCrlf take and
// give 1-based positions; selection starts are 0-based.

// The CR of the last CR LF whose LF lies at or before pos; 0 when there is none.
int PreviousCrlf(const QString& text, int pos);

// The CR of the first CR LF at or after pos (pos 0 and below count as 1); 0 when there is none.
int NextCrlf(const QString& text, int pos);

// The line that holds the selection start selStart.
struct CaretLine {
    QString text;        // without its line break
    int relPos = 0;      // 1-based position in the line of the character behind the caret
    int selStart = 0;    // 0-based first character of the line
    int selLength = 0;   // the line's text and one character more
};
CaretLine caretLine(const QString& text, int selStart);
// The same from the document, without making its whole text: the cost follows the line.
CaretLine caretLine(const QTextDocument& doc, int selStart);

// The text of the editor's caret line; relPos as in CaretLine. With doSelect the line's text
// and the character after it are selected (a selection reaching into the line break ends at
// the end of the line's text).
QString SelectLline(TextView txt, int& relPos, bool doSelect = true);

// True when the text holds something but blanks (character 32): a second line counts, since a
// line break is text. The text is not copied for it.
bool hasContent(const QTextDocument& doc);

// Where the next formula goes: the line directly below `above` (the evaluated line, the last line
// of its result, or the last text of a loaded sheet) and below the result lines that already
// follow it (an earlier result of the same line), never between a line and its results. A blank
// line there is taken; otherwise, and always with newLine (directly below `above` then), a line
// break is inserted. The caret goes to the start of that line, so that what is typed next never
// joins a line above it.
void caretToLineBelow(TextView editor, const QTextBlock& above, bool newLine = false);

// The caret goes where the next formula of a loaded sheet goes: the line below its last text
// (the start of a blank sheet).
void caretBehindText(TextView editor);
