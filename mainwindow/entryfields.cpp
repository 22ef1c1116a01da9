/*
 * Gives typed access to settings entries: ComBas cuts a field out of the entry's text, and
 * numberOf turns it into a number.
 */
#include "mainwindow/entryfields.h"

#include "engine/startsettings.h"
#include "services/settings.h"
#include "services/texts.h"

namespace mainwindow {

double numberOf(const QString& text, double fallback)
{
    return startsettings::numberOf(text, fallback);
}

double entryNumber(int entry, int field, double defaultValue)
{
    // defaultValue goes in twice, as recField's default and as the fallback for text that is no
    // number.
    const QString text = ComBas::recField(field, ComBas::readSetting(entry), true, false, {},
                                          ComBas::fieldSep, defaultValue);
    return numberOf(text, defaultValue);
}

bool entryFlag(int entry, int field, double defaultValue)
{
    return entryNumber(entry, field, defaultValue) != 0.0;
}

bool entryIs(int entry, QStringView value)
{
    return ComBas::readSetting(entry).compare(value, Qt::CaseInsensitive) == 0;
}

void writeEntryField(int entry, int field, const QString& value)
{
    const QString record = ComBas::readSetting(entry);
    ComBas::writeSetting(entry, ComBas::recField(field, record, false, true, value));
}

void writeLanguage()
{
    const bool english = ComBas::langOffset != 0;
    // Writes on a difference alone; an entry other than "E", even an empty one, already passes for
    // German.
    if (entryIs(8, u"E") != english)
        ComBas::writeSetting(8, english ? QStringLiteral("E") : QStringLiteral("D"));
}

} // namespace mainwindow
