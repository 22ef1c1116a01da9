#include "worksheet/documentformat.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

bool hasProperties(const QTextCharFormat& have, const QTextCharFormat& wanted)
{
    const QMap<int, QVariant> properties = wanted.properties();
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        if (have.property(it.key()) != it.value())
            return false;
    return true;
}

} // namespace

bool documentHasFormat(const QTextDocument& doc, const QTextCharFormat& format)
{
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (block.length() == 1 && !hasProperties(block.charFormat(), format))
            return false;
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
            if (!hasProperties(it.fragment().charFormat(), format))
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
