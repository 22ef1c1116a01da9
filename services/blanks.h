#pragma once

#include <QString>
#include <QStringView>

namespace ComBas {

// text without leading and trailing blanks; tabs and line breaks stay.
inline QString trimBlanks(QStringView text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] == u' ')
        ++first;
    while (last > first && text[last - 1] == u' ')
        --last;
    return text.sliced(first, last - first).toString();
}

} // namespace ComBas
