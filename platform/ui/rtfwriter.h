#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>
#include <optional>

class QTextDocument;

namespace rtf {

// The document as rich text in the form the text frame uses: a font table, a colour table
// whose first entry is automatic, "\viewkind4\uc1\pard\plain", then the paragraphs, each ending
// with \par. Written: text, tabs and line breaks, tab stops and alignment, font family and
// size, bold, italic, underline, strike-out, colours, super- and subscript and baseline
// offsets. Characters outside ASCII are written as \'hh in Windows-1252 and as \uN? beyond it.
QByteArray write(const QTextDocument& doc);
// The same, asking goOn after every few hundred kilobytes written: nothing once it says no.
std::optional<QByteArray> write(const QTextDocument& doc, const std::function<bool()>& goOn);

// The formats of a document without its text: taken on the document's thread (in time
// proportional to its lines and format changes), written with the text on any thread.
struct TakenFormats {
    struct Data;
    std::shared_ptr<const Data> data; // null: none taken
};
TakenFormats takeFormats(const QTextDocument& doc);
// What write() gives for the document the formats were taken from, its text being text (as
// QTextDocument::toRawText gives it). Any thread may call it.
QByteArray writeTaken(QStringView text, const TakenFormats& formats);

// The look of a text written in one format.
struct PlainLook {
    QString family;
    double points = 12.0;
    QColor colour; // invalid: automatic
    int tabTwips = 720;
};

// Text of one format as the text frame writes it (paragraphs parted by U+2029, as
// QTextDocument::toRawText gives them): what write() gives for a document of that text and
// format. Any thread may call it.
QByteArray writePlain(QStringView text, const PlainLook& look);

} // namespace rtf
