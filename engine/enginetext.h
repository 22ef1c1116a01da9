#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// A text of the numbered table in the current language, placeholders filled in order.
QString engineText(int id, const QStringList& values = {});

// Formula text (as the user wrote it, or in the engine's internal notation) made ready to fill
// a placeholder of a message: internal operator characters written as the user writes them,
// rich-text characters escaped, characters that cannot be seen named ("<U+00A0>"), and an
// empty or blank text shown between quotes. A long text shows its start and its end only.
QString shownFormulaText(QStringView text);
// Text as the user typed it (a line of the worksheet) made ready for a placeholder in the same
// way, its characters all as they stand.
QString shownTypedText(QStringView text);

// An operator character as the user types it: "<=" for the internal "¹", "e" for the exponent
// mark; any other character as it is.
QString typedOperator(QChar op);
