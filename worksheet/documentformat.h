#pragma once

class QTextCharFormat;
class QTextDocument;

// Merges format into the character format of the whole document, unless every character (and
// every empty line) has it already: a merge lays the whole text out again, which takes seconds
// for a large worksheet.
void mergeIntoDocument(QTextDocument& doc, const QTextCharFormat& format);

// Whether every character and every empty line of the document has format's properties.
bool documentHasFormat(const QTextDocument& doc, const QTextCharFormat& format);
