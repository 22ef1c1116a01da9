#pragma once

#include <QByteArrayView>
#include <QStringView>

#include <functional>

class QTextDocument;

// Reading rich text (RTF) into a QTextDocument.
//
// Both readers replace the document's content. They take the header, font and colour tables,
// paragraphs, line breaks, tabs and tab stops, alignment, bold, italic, underline, strike-out,
// colours, highlight, font and size, super- and subscript, \'hh and \uN characters and the
// Symbol font's characters; they skip ignorable destinations, pictures, field instructions and
// document information, and keep the visible result of fields and objects. Control words are
// case-sensitive, and unknown ones are ignored. A \par that ends the document opens no further
// paragraph.
//
// Bad input (unbalanced braces, a cut-off file, huge numbers, deep nesting, binary data) gives
// whatever could be read, with complete false; nesting is capped, numbers are clamped, and
// memory grows with the input only.
namespace rtf {

struct ReadResult {
    bool isRtf = false;    // the input began with "{\rtf"; otherwise the document is left empty
    bool complete = false; // groups balanced and nothing cut off or flattened
    bool stopped = false;  // goOn said no: the document holds a part
};

// Asked now and then while a long input is read: (bytes read, bytes in all); false stops.
using GoOn = std::function<bool(qint64 done, qint64 total)>;

// Rich text held as Unicode (the text table's fragments and frames): a character that is not
// part of a control word stands for itself.
ReadResult readText(QStringView rtf, QTextDocument& out);

// A rich-text file: bytes above 127 are in the code page of \ansicpgN (default Windows-1252)
// or of the font's \fcharsetN.
ReadResult readBytes(QByteArrayView rtf, QTextDocument& out, const GoOn& goOn = {});

} // namespace rtf
