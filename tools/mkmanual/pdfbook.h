#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A book as an A4 PDF: a title page, a contents page with the page of every level-1 and
// level-2 heading after it, each level-1 heading on a new page, and the page number under
// every page but the title page.
namespace manual {

struct Part {
    enum class Kind { Markdown, Html, Contents };
    Kind kind;
    QString text; // Markdown or HTML; nothing for the contents
};

// The parts in order; the contents goes where its part stands, and the headings before it
// are not listed.
QByteArray renderPdf(const QString& title, const QList<Part>& parts);

// The fonts the book is set in that this system does not have (a book without them would
// break its lines and pages elsewhere).
QStringList missingFonts();

} // namespace manual
