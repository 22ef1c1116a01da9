#pragma once

#include <QString>
#include <QStringList>

namespace checked {
class ArithmeticError;
}

// The numbered texts in the chosen language, and the frame that makes a rich-text fragment of
// the table a complete document.
namespace ComBas {

// Added to every German text number: 0 for German, 3000 for English.
inline int langOffset = 0;

// The text with the German number id in the current language (empty when there is none), with
// "\super0" turned into "\nosupersub" and the placeholders "%1#&!", "%2#&!", ... filled:
// value i fills placeholder i + 1, in ascending order. A value that is empty or only blanks
// leaves its placeholder; other values go in as they stand, untrimmed and unescaped.
// Raw text from the user or a file (formula text, names, file names, user-constant descriptions)
// must pass through ComBas::rtfEscape (services/rtfescape.h) before it fills a placeholder;
// values that are rich text on purpose (a bold caption, an error text) go in as they are.
QString resText(int id);
QString resText(int id, const QString& value);
QString resText(int id, const QStringList& values);

// The description of a failure of the checked arithmetic: its kind's short text, or its own text
// filled with its values.
QString resText(const checked::ArithmeticError& failure);

// What resText does to a loaded text: "\super0" made "\nosupersub", placeholders filled.
QString fillText(QString text, const QStringList& values);

// head: the document head (font table, colour table, default paragraph), ending with a blank;
// otherwise the tail " \par }". A fragment becomes a document as head + fragment + tail.
QString rtfFrame(bool head);

} // namespace ComBas
