#pragma once

// Qt's own dialogs (file, print, colour, font) speak the program's language: German loads Qt's
// German translation, English removes it. True when the language is in effect (English always;
// German when Qt's translation is installed).
namespace ComBas {
bool followLanguageInQtDialogs(bool german);
} // namespace ComBas
