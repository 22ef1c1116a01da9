/*
 * Merges a character format into a whole document, but first scans its fragments and empty lines
 * for one that lacks it. The scan stops at the first such piece, and a document that passes is
 * left untouched.
 */
#include "worksheet/documentformat.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <vector>

bool documentHasFormat(const QTextDocument& doc, const QTextCharFormat& format)
{
    // The text refers to the document's formats by index: each one is compared once.
    const QMap<int, QVariant> wanted = format.properties();
    const QList<QTextFormat> formats = doc.allFormats();
    // One entry per format: -1 is not compared yet, 0 lacks a wanted property, 1 has them all.
    std::vector<signed char> verdicts(std::size_t(formats.size()), -1);
    const auto has = [&](int index) {
        if (index < 0 || index >= formats.size())
            return false;
        signed char& verdict = verdicts[std::size_t(index)];
        if (verdict < 0) {
            verdict = 1;
            for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
                if (formats[index].property(it.key()) != it.value())
                    verdict = 0;
        }
        return verdict == 1;
    };
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        // An empty line holds only its separator (length 1) and yields no fragment, so the block's
        // own format is checked.
        if (block.length() == 1 && !has(block.charFormatIndex()))
            return false;
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
            if (!has(it.fragment().charFormatIndex()))
                return false;
    }
    return true;
}

void mergeIntoDocument(QTextDocument& doc, const QTextCharFormat& format)
{
    if (documentHasFormat(doc, format))
        return;
    QTextCursor all(&doc);
    all.select(QTextCursor::Document);
    all.mergeCharFormat(format);
}
