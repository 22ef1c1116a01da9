#pragma once

#include <QString>

class QTextCharFormat;
class QTextCursor;
class QTextDocument;
#include "worksheet/textview.h"

// Worksheet positions count from 0 and take every line break as the two characters CR LF;
// a QTextDocument has one separator per block. Every conversion between the two goes
// through these functions.
namespace crlf {

inline const QString lineBreak = QStringLiteral("\r\n");

// The worksheet position of a cursor position.
int fromCursor(const QTextDocument& doc, int cursorPos);

// The cursor position of a worksheet position. A position inside a line break (its LF)
// is the end of that line's text; one beyond the text is the end of the document.
int toCursor(const QTextDocument& doc, int pos);

// The text with every line break (CR LF, a lone CR or LF) as CR LF; the cost follows the length
// of the text, however many lines it has.
QString withCrLf(QStringView text);

// The text with its lines joined by CR LF, and its length.
QString text(const QTextDocument& doc);
int length(const QTextDocument& doc);

struct Selection {
    int start = 0;
    int length = 0;
};

Selection selection(TextView editor);
// Selects from start over length characters; the caret goes to the end.
void select(TextView editor, int start, int length);
// An empty selection at pos.
void placeCaret(TextView editor, int pos);

// Inserts worksheet text (lines joined by CR LF, or by lone CR or LF) at the cursor in the
// character format: one block per line break.
void insert(QTextCursor& cursor, const QString& text, const QTextCharFormat& format);

} // namespace crlf
