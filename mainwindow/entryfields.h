#pragma once

#include <QString>
#include <QStringView>

// Reading and writing single fields of settings entries as the main window uses them.
namespace mainwindow {

// The number of text read with the system's decimal separator; fallback when it is none.
double numberOf(const QString& text, double fallback);

// Field field of entry entry as a number (ComBas::recField in numeric mode with the default).
double entryNumber(int entry, int field, double defaultValue);
// The same, on when the number is not 0.
bool entryFlag(int entry, int field, double defaultValue);
// Whether the whole entry equals value, letter case ignored.
bool entryIs(int entry, QStringView value);

// Reads the entry, replaces one field and writes the entry back.
void writeEntryField(int entry, int field, const QString& value);

// Entry 8 follows the language in use ("E" English, "D" German): written as soon as the choice
// changes, so that it holds even when the program does not end normally.
void writeLanguage();

} // namespace mainwindow
