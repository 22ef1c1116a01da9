#pragma once

#include <QString>

class QPagedPaintDevice;
class QTextDocument;

// The printed pages of a worksheet. Each line of the document prints as the window shows it,
// one worksheet line after another; a line wider than the page goes on in further printed
// lines, each indented behind a continuation mark, so that a matrix row stays one row on
// paper. A line is broken only after a blank or a separator, never inside a number or a name;
// only a word longer than a whole printed line is cut where the line ends.
namespace printlines {

// The mark in front of each continuation of a printed line.
inline const QString continuationMark = QStringLiteral("\u00BB");

// True when a printed line may end in front of text[pos] (0 < pos < text.size()).
bool breakAllowed(const QString& text, int pos);

// Prints the document's lines with its character formats on the device: 2 cm margins inside
// the device's page (which gets 2 mm margins when it has none), the page number at the bottom
// right, and only the pages of the device's page ranges when it has any.
void print(const QTextDocument& document, QPagedPaintDevice& device);

} // namespace printlines
