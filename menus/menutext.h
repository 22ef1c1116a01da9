#pragma once

#include <QString>

// A text in proper case: the first letter of each word capital, the other letters small
// ("ANZEIGE:" gives "Anzeige:").
QString properCase(const QString& text);
