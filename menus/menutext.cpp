/*
 * Lower-cases the whole text first, then capitalises a letter opening it or following white space.
 */
#include "menus/menutext.h"

QString properCase(const QString& text)
{
    QString out = text.toLower();
    bool start = true;
    for (QChar& c : out) {
        if (start && c.isLetter())
            c = c.toUpper();
        start = c.isSpace();
    }
    return out;
}
