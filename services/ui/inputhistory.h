#pragma once

#include <QString>

// Lists of earlier inputs, newest first, kept as one text in a field of settings entry 40.
namespace ComBas {

inline constexpr QStringView historySep = u"_%$_";
inline constexpr int historyMaxOld = 100; // a list keeps the newest entry and 100 older ones

// Puts the trimmed text at the head of the list; equal entries (letter case ignored) and empty
// ones go, and at most 100 older entries stay.
void pushHistory(QString& list, const QString& newText);

// Asks for one line of text in the input box, offering the history: "#n" is history list n
// (field n of settings entry 40), any other text is a list given directly. True with the
// entered text in result (and the history updated), false when the user cancelled.
bool inputWithHistory(const QString& prompt, const QString& title, const QString& text,
                      const QString& historySpec, QString& result);

} // namespace ComBas
