/*
 * Turns a rich-text fragment into one line of plain text or into a document for display. Both ways
 * put the fragment between the two halves of rtfFrame and let rtf::readText fill a QTextDocument.
 * The plain way joins the text of its blocks; the display way then replaces font families through
 * substituteFamily, which remembers its answers for the whole run.
 */
#include "services/ui/rtfplain.h"

#include "platform/ui/rtfreader.h"
#include "services/texts.h"

#include <QFontDatabase>
#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <vector>

namespace ComBas {
namespace {

QString framed(QStringView fragment) {
    QString document = rtfFrame(true);
    document += fragment;
    document += rtfFrame(false);
    return document;
}

// Look-alikes of the frame's fonts, best first. Symbol and WP MathA text is held as Unicode,
// so a font with Greek and mathematical characters stands in for them.
const QHash<QString, QStringList>& lookAlikes() {
    static const QHash<QString, QStringList> table = {
        {QStringLiteral("MS Sans Serif"),
         {QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"),
          QStringLiteral("DejaVu Sans")}},
        {QStringLiteral("Arial"),
         {QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"),
          QStringLiteral("DejaVu Sans")}},
        {QStringLiteral("Arial Narrow"),
         {QStringLiteral("Liberation Sans Narrow"), QStringLiteral("Nimbus Sans Narrow"),
          QStringLiteral("DejaVu Sans Condensed")}},
        {QStringLiteral("Symbol"),
         {QStringLiteral("DejaVu Sans"), QStringLiteral("Standard Symbols PS")}},
        {QStringLiteral("WP MathA"),
         {QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Math TeX Gyre")}},
    };
    return table;
}

} // namespace

QString substituteFamily(const QString& family) {
    // Kept for the whole run, families without a look-alike included, so the font list is read
    // once per family. A font installed later is not noticed for a family already asked.
    static QHash<QString, QString> chosen;
    auto it = chosen.constFind(family);
    if (it != chosen.constEnd()) return it.value();
    QString result = family;
    const QStringList installed = QFontDatabase::families();
    // A family without a table entry gives an empty list and keeps its own name. The family itself
    // is not looked for: with both Arial and Liberation Sans installed, Arial still becomes
    // Liberation Sans.
    for (const QString& candidate : lookAlikes().value(family)) {
        if (installed.contains(candidate, Qt::CaseInsensitive)) {
            result = candidate;
            break;
        }
    }
    chosen.insert(family, result);
    return result;
}

QString rtfToPlain(QStringView fragment) {
    QTextDocument doc;
    rtf::readText(framed(fragment), doc);
    QStringList lines;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        lines.append(block.text());
    // Dropped before the join: blocks "A", "B" and "" would otherwise give "A - B -" after
    // trimming, not "A - B". A single block stays, even when empty.
    if (lines.size() > 1 && lines.last().trimmed().isEmpty()) lines.removeLast();
    return lines.join(QStringLiteral(" - "))
        .replace(QChar::LineSeparator, QStringLiteral(" - "))
        .trimmed();
}

std::unique_ptr<QTextDocument> fragmentDocument(QStringView fragment) {
    auto doc = std::make_unique<QTextDocument>();
    rtf::readText(framed(fragment), *doc);
    QFont base(substituteFamily(QStringLiteral("Arial")));
    base.setPointSizeF(9);
    doc->setDefaultFont(base);
    // Collected first: changing a format can merge fragments under an iterator.
    struct Change {
        int position;
        int length;
        QString family;
    };
    std::vector<Change> changes;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment part = it.fragment();
            // Only the first family of a run counts; a run that names none gives an empty string
            // and keeps the default font.
            const QString family =
                part.charFormat().property(QTextFormat::FontFamilies).toStringList().value(0);
            const QString substitute = substituteFamily(family);
            if (!family.isEmpty() && substitute != family)
                changes.push_back({part.position(), part.length(), substitute});
        }
    }
    QTextCursor cursor(doc.get());
    // The stored positions stay valid throughout, because merging a format changes no text. Only
    // the family is set, so size, weight and colour remain.
    for (const Change& change : changes) {
        cursor.setPosition(change.position);
        cursor.setPosition(change.position + change.length, QTextCursor::KeepAnchor);
        QTextCharFormat format;
        format.setFontFamilies({change.family});
        cursor.mergeCharFormat(format);
    }
    doc->clearUndoRedoStacks();
    return doc;
}

} // namespace ComBas
