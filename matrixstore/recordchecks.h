#pragma once

#include "platform/core/checked.h"

#include <QLatin1StringView>
#include <QStringView>

// Helpers shared by the routines on matrix records.
namespace modMathMatrix {

// An operation word as the matrix code compares it: ignoring case, and whole.
inline bool isWord(QStringView text, QLatin1StringView word)
{
    return text.compare(word, Qt::CaseInsensitive) == 0;
}

// A record or an index that does not fit: the platform's subscript failure.
[[noreturn]] inline void outOfRange()
{
    throw checked::ArithmeticError(checked::ArithmeticError::Kind::SubscriptOutOfRange);
}

} // namespace modMathMatrix
